// Fixed-size little-endian encodings of elements and left O0-ideals.
#include <cstring>

#include <iso254/quaternion/encoding.hpp>

#include "quaternion/quat_internal.hpp"

namespace iso254 {
namespace {

constexpr unsigned long FIELD_BITS = 8 * QUAT_ENCODING_FIELD_BYTES;

// Writes v into one field: unsigned fields take [0, 2^512), signed ones [-2^511, 2^511) in two's
// complement. False, the field untouched, if v is out of range.
bool put_field(std::uint8_t* out, const ibz_t& v, bool is_signed) {
  const unsigned long bits = is_signed ? FIELD_BITS - 1 : FIELD_BITS;
  if (mpz_sgn(v) < 0 && !is_signed) return false;
  // v >= 0 fits when v < 2^bits, v < 0 when -v - 1 < 2^bits.
  ibz_t u;
  ibz_init(u);
  if (mpz_sgn(v) < 0) {
    mpz_add_ui(u, v, 1);
    mpz_neg(u, u);
  } else {
    mpz_set(u, v);
  }
  const bool fits = mpz_sizeinbase(u, 2) <= bits;
  if (fits) {
    mpz_fdiv_r_2exp(u, v, FIELD_BITS);  // two's complement of a negative v
    std::memset(out, 0, QUAT_ENCODING_FIELD_BYTES);
    mpz_export(out, nullptr, -1, 1, 0, 0, u);
  }
  ibz_finalize(u);
  return fits;
}

void get_field(ibz_t& v, const std::uint8_t* in, bool is_signed) {
  mpz_import(v, QUAT_ENCODING_FIELD_BYTES, -1, 1, 0, 0, in);
  if (is_signed && mpz_tstbit(v, FIELD_BITS - 1)) {
    ibz_t t;
    ibz_init(t);
    mpz_setbit(t, FIELD_BITS);
    ibz_sub(v, v, t);
    ibz_finalize(t);
  }
}

// The upper triangle of a 4 x 4 basis, row by row: (0,0) .. (0,3), (1,1) .. (3,3).
constexpr int TRIANGLE[10][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1},
                                 {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};

}  // namespace

bool quat_elem_encode(std::uint8_t (&out)[QUAT_ELEM_ENCODED_BYTES], const quat_elem_t& x) {
  quat_elem_t n;
  quat_elem_init(n);
  quat_elem_copy(n, x);
  bool ok = quat_elem_normalize(n) && put_field(out, n.denom, false);
  for (int i = 0; i < 4 && ok; i++)
    ok = put_field(out + (i + 1) * QUAT_ENCODING_FIELD_BYTES, n.coord[i], true);
  if (!ok) std::memset(out, 0, sizeof out);
  quat_elem_finalize(n);
  return ok;
}

bool quat_elem_decode(quat_elem_t& x, const std::uint8_t (&in)[QUAT_ELEM_ENCODED_BYTES]) {
  quat_elem_t n;
  quat_elem_init(n);
  get_field(n.denom, in, false);
  for (int i = 0; i < 4; i++) get_field(n.coord[i], in + (i + 1) * QUAT_ENCODING_FIELD_BYTES, true);
  // Canonical: denom > 0 and no common factor (quat_elem_equal with its normal form is not
  // enough: the fields themselves must be the normal form).
  ibz_t g;
  ibz_init(g);
  ibz_copy(g, n.denom);
  for (const auto& c : n.coord) ibz_gcd(g, g, c);
  const bool ok = !ibz_is_zero(n.denom) && ibz_is_one(g);
  if (ok)
    quat_elem_copy(x, n);
  else
    (void)quat_elem_set_si(x, 1, 0, 0, 0, 0);
  ibz_finalize(g);
  quat_elem_finalize(n);
  return ok;
}

bool quat_left_ideal_encode(std::uint8_t (&out)[QUAT_LEFT_IDEAL_ENCODED_BYTES],
                            const quat_left_ideal_t& I) {
  bool ok = put_field(out, I.lattice.denom, false);
  for (int n = 0; n < 10 && ok; n++)
    ok = put_field(out + (n + 1) * QUAT_ENCODING_FIELD_BYTES,
                   I.lattice.basis[TRIANGLE[n][0]][TRIANGLE[n][1]], false);
  if (!ok) std::memset(out, 0, sizeof out);
  return ok;
}

bool quat_left_ideal_decode(quat_left_ideal_t& I,
                            const std::uint8_t (&in)[QUAT_LEFT_IDEAL_ENCODED_BYTES]) {
  quat_lattice_t L;
  quat_lattice_init(L);
  get_field(L.denom, in, false);
  for (int n = 0; n < 10; n++)
    get_field(L.basis[TRIANGLE[n][0]][TRIANGLE[n][1]], in + (n + 1) * QUAT_ENCODING_FIELD_BYTES,
              false);
  for (int r = 1; r < 4; r++)
    for (int c = 0; c < r; c++) ibz_set(L.basis[r][c], 0);
  // The normal form of quat_lattice_t, then an O0-stable lattice with a square norm.
  bool ok = !ibz_is_zero(L.denom);
  ibz_t g;
  ibz_init(g);
  ibz_copy(g, L.denom);
  for (int r = 0; r < 4 && ok; r++) {
    ok = !ibz_is_zero(L.basis[r][r]);
    for (int c = r; c < 4 && ok; c++) {
      ok = c == r || ibz_cmp(L.basis[r][c], L.basis[r][r]) < 0;
      ibz_gcd(g, g, L.basis[r][c]);
    }
  }
  ok = ok && ibz_is_one(g) && quat_left_ideal_from_lattice(I, L);
  if (!ok) {
    quat_lattice_O0(I.lattice);
    mpq_set_ui(I.norm, 1, 1);
  }
  ibz_finalize(g);
  quat_lattice_finalize(L);
  return ok;
}

}  // namespace iso254
