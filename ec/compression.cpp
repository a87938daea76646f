// Points and bases as coefficients on the canonical basis (compression by discrete logarithms,
// decompression by the double-scalar ladder), and their byte forms.
#include <iso254/ec/compression.hpp>

#include <cstring>

#include "gf/shared/ct.hpp"
#include <iso254/ec/basis.hpp>
#include <iso254/ec/dlog.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

namespace {

// Turns a torsion point into a scalar pair (a, b) with point = [a]P + [b]Q, and a basis into two
// such pairs, then back again. The public functions only choose kTwo or kThree, and the shared
// templates of work take group order, logarithm and basis routines from that table. Without a
// supplied basis, compression searches for one and stores its hint, and decompression rebuilds the
// basis from that hint. Compression branches on public data and clears its output on failure.
// Decompression and the byte codecs gather range checks in a mask and clear the result with it.
__extension__ typedef unsigned __int128 u128;

using gf_detail::ct_mask;

// What the two torsions differ in.
struct torsion_t {
  // Order of the torsion group and exclusive bound of every coefficient. It must be a power of l
  // and below 2^127, because below_mask and sub_mod use bit 127 as the borrow.
  u128 n;
  // The prime under n; a determinant is invertible mod n exactly when it is non-zero mod l.
  int l;
  // Writes the two coefficients of the point on the basis; a false return makes the whole
  // compression fail.
  bool (*dlog)(std::uint64_t*, std::uint64_t*, const ec_basis_t&, const ec_point_t&,
               const ec_curve_t&);
  // Finds a basis for the curve together with the hint from which from_hint can rebuild it.
  bool (*search)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_t&);
  bool (*from_hint)(ec_basis_t&, const ec_curve_t&, const ec_basis_hint_t&);
};

// Exact for e up to 80, since 3^81 no longer fits in 128 bits; the exponent 78 used here gives a
// value below 2^124.
constexpr u128 pow3(int e) {
  u128 r = 1;
  for (int i = 0; i < e; ++i) r *= 3;
  return r;
}

const torsion_t kTwo = {
    u128(1) << 126, 2, ec_dlog_2,
    [](ec_basis_t& B, ec_basis_hint_t& h, const ec_curve_t& E) { return ec_basis_2_vartime(B, h, E); },
    [](ec_basis_t& B, const ec_curve_t& E, const ec_basis_hint_t& h) {
      return ec_basis_2_from_hint_vartime(B, E, h);
    }};
const torsion_t kThree = {
    pow3(78), 3, ec_dlog_3,
    [](ec_basis_t& B, ec_basis_hint_t& h, const ec_curve_t& E) { return ec_basis_3_vartime(B, h, E); },
    [](ec_basis_t& B, const ec_curve_t& E, const ec_basis_hint_t& h) {
      return ec_basis_3_from_hint_vartime(B, E, h);
    }};

// Drops w[2] and w[3], so the result equals the input only if those words are zero; below_mask
// tests them separately.
u128 to_u128(const std::uint64_t w[4]) { return u128(w[1]) << 64 | w[0]; }

// Clearing the top words keeps the result a valid four-word scalar that below_mask can accept.
void from_u128(std::uint64_t w[4], u128 v) {
  w[0] = static_cast<std::uint64_t>(v);
  w[1] = static_cast<std::uint64_t>(v >> 64);
  w[2] = w[3] = 0;
}

// All ones iff w < n (n < 2^127): the top words are zero, and x - n borrows, with x < 2^127.
std::uint64_t below_mask(const std::uint64_t w[4], u128 n) {
  // For w = n, x - n is 0 and bit 127 stays clear; for w = n - 1 the difference wraps to 2^128 - 1
  // and sets it. The factor ~x rejects x >= 2^127, where the top bit of the difference proves
  // nothing.
  const u128 x = to_u128(w);
  const std::uint64_t top_zero = gf_detail::words_zero_mask(w + 2, 2);
  return top_zero & ct_mask(static_cast<std::uint64_t>((~x & (x - n)) >> 127));
}

// (a - b) mod n for a, b < n < 2^127, constant time.
u128 sub_mod(u128 a, u128 b, u128 n) {
  // With a = 1 and b = 3, d wraps to 2^128 - 2, its top bit is set, and adding n gives n - 2.
  // Without a borrow d is below n, so the top bit is clear.
  const u128 d = a - b;
  const u128 borrow = u128(0) - (d >> 127);  // all ones iff a < b
  return d + (n & borrow);
}

// x mod l for l = 2, 3 (2^64 = 1 mod 3), by constant divisors only.
unsigned mod_small(u128 x, int l) {
  const std::uint64_t lo = static_cast<std::uint64_t>(x), hi = static_cast<std::uint64_t>(x >> 64);
  if (l == 2) return static_cast<unsigned>(lo & 1);  // l is public
  // The high word counts with weight 1: for x = 2^64 + 2 the sum is 2 + 1 = 3, so the residue is
  // 0.
  return static_cast<unsigned>((lo % 3 + hi % 3) % 3);
}

// All ones iff a1 b2 - a2 b1 is a unit mod l, i.e. mod n.
std::uint64_t invertible_mask(u128 a1, u128 b1, u128 a2, u128 b2, int l) {
  const unsigned m = static_cast<unsigned>(l);
  // Adding m * m keeps the unsigned difference from wrapping, as each product is at most (m -
  // 1)^2. For l = 3 and residues a1 = b2 = 0, a2 = b1 = 2 this is 0 + 9 - 4 = 5, so det = 2, which
  // is -4 mod 3.
  const unsigned det = (mod_small(a1, l) * mod_small(b2, l) + m * m -
                        mod_small(a2, l) * mod_small(b1, l)) % m;
  // det is at most 2, so its negation has bit 63 set exactly when det is non-zero.
  return ct_mask((0 - static_cast<std::uint64_t>(det)) >> 63);
}

void zero_point(ec_point_t& R) { std::memset(&R, 0, sizeof R); }

template <class T>
bool fail(T& out) {
  // Clears the whole record, including coefficients that a logarithm has already written before a
  // later step failed.
  std::memset(&out, 0, sizeof out);
  return false;
}

// R = [a]P + [b]Q on B, or (0 : 0) unless mask; the ladder runs either way.
void ladder_or_zero(ec_point_t& R, const ec_curve_t& E, u128 a, u128 b, const ec_basis_t& B,
                    std::uint64_t mask) {
  // The scalars are local copies with zero top words, so even an out-of-range coefficient reaches
  // the ladder as a number below 2^128.
  std::uint64_t k[4], m[4];
  from_u128(k, a);
  from_u128(m, b);
  ec_point_t S, Z;
  ec_biscalar_mul(S, E, k, m, B);
  zero_point(Z);
  // The choice comes after the ladder, by mask and not by branch, so the work done does not show
  // whether the input was valid.
  gf_detail::fp2_select(R.x, Z.x, S.x, mask);
  gf_detail::fp2_select(R.z, Z.z, S.z, mask);
}

// The hint must belong to B. Nothing here compares them, and a wrong hint would make decompression
// rebuild another basis and return another point.
bool compress_point(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E,
                    const ec_basis_t& B, const ec_basis_hint_t& hint, const torsion_t& t) {
  if (!t.dlog(c.a, c.b, B, R, E)) return fail(c);  // vartime: public point
  c.hint = hint;
  return true;
}

bool compress_point(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E,
                    const torsion_t& t) {
  ec_basis_t B;
  ec_basis_hint_t hint;
  if (!t.search(B, hint, E)) return fail(c);  // vartime: public curve
  return compress_point(c, R, E, B, hint, t);
}

// Does not read c.hint: the caller must pass the same basis that the coefficients were computed
// on.
bool decompress_point(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E,
                      const ec_basis_t& B, const torsion_t& t) {
  const std::uint64_t ok = below_mask(c.a, t.n) & below_mask(c.b, t.n);
  ladder_or_zero(R, E, to_u128(c.a), to_u128(c.b), B, ok);
  return ok != 0;
}

bool decompress_point(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E,
                      const torsion_t& t) {
  ec_basis_t B;
  if (!t.from_hint(B, E, c.hint)) return fail(R);  // vartime: public curve and hint
  return decompress_point(R, c, E, B, t);
}

// True iff the points are the same x-only point (variable time).
bool same_x(const ec_point_t& U, const ec_point_t& V) {
  fp2_t l, r;
  // Cross-multiplying compares X/Z without an inversion and also lets two points at infinity
  // match.
  fp2_mul(l, U.x, V.z);
  fp2_mul(r, V.x, U.z);
  // A (0 : 0) operand makes both products zero and would match everything, so each side must have
  // a non-zero coordinate.
  return fp2_is_equal(l, r) && (!fp2_is_zero(U.z) || !fp2_is_zero(U.x)) &&
         (!fp2_is_zero(V.z) || !fp2_is_zero(V.x));
}

bool compress_basis(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E,
                    const ec_basis_t& B, const ec_basis_hint_t& hint, const torsion_t& t) {
  // Each logarithm sees only an x-coordinate, so the signs of R and S are each open. The common
  // sign has no effect on x-only results; the relative one is settled below.
  if (!t.dlog(c.a1, c.b1, B, X.P, E) || !t.dlog(c.a2, c.b2, B, X.Q, E)) return fail(c);  // vartime
  const u128 a1 = to_u128(c.a1), b1 = to_u128(c.b1);
  u128 a2 = to_u128(c.a2), b2 = to_u128(c.b2);
  // For l = 3 the pairs (1, 2) and (2, 1) give 1 - 4 = -3, which is 0 mod 3: no basis, and
  // decompress_basis would refuse it too. Negating S later only negates the determinant, so one
  // test is enough.
  if (invertible_mask(a1, b1, a2, b2, t.l) == 0) return fail(c);  // vartime: R, S dependent
  // The sign of S: R - S must have the given x-coordinate, with R of the canonical pair.
  ec_point_t D;
  ladder_or_zero(D, E, sub_mod(a1, a2, t.n), sub_mod(b1, b2, t.n), B, ~0ULL);
  if (!same_x(D, X.PQ)) {  // vartime: public basis
    // Replaces S by -S, which has the same x-coordinate, so the second trial compares R + S. With
    // a1 = 5 and a2 = 3 the first trial uses 2; then a2 = n - 3 and the difference becomes 8. A
    // zero coefficient stays 0 and not n, as the range check requires.
    a2 = sub_mod(0, a2, t.n);
    b2 = sub_mod(0, b2, t.n);
    ladder_or_zero(D, E, sub_mod(a1, a2, t.n), sub_mod(b1, b2, t.n), B, ~0ULL);
    if (!same_x(D, X.PQ)) return fail(c);  // vartime: X.PQ is no x(R -+ S)
  }
  // R keeps its pair; only S may have changed sign, so only its words are written back.
  from_u128(c.a2, a2);
  from_u128(c.b2, b2);
  c.hint = hint;
  return true;
}

bool compress_basis(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E,
                    const torsion_t& t) {
  ec_basis_t B;
  ec_basis_hint_t hint;
  if (!t.search(B, hint, E)) return fail(c);  // vartime: public curve
  return compress_basis(c, X, E, B, hint, t);
}

// X must not be the same object as B, because X.P is written before B is read for the next two
// ladders.
bool decompress_basis(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E,
                      const ec_basis_t& B, const torsion_t& t) {
  // These values may be meaningless for out-of-range input, but the same input clears ok, and all
  // three points then become (0 : 0).
  const u128 a1 = to_u128(c.a1), b1 = to_u128(c.b1), a2 = to_u128(c.a2), b2 = to_u128(c.b2);
  const std::uint64_t ok = below_mask(c.a1, t.n) & below_mask(c.b1, t.n) &
                           below_mask(c.a2, t.n) & below_mask(c.b2, t.n) &
                           invertible_mask(a1, b1, a2, b2, t.l);
  ladder_or_zero(X.P, E, a1, b1, B, ok);
  ladder_or_zero(X.Q, E, a2, b2, B, ok);
  // The third point is R - S, the difference whose x-coordinate fixed the sign in compress_basis.
  ladder_or_zero(X.PQ, E, sub_mod(a1, a2, t.n), sub_mod(b1, b2, t.n), B, ok);
  return ok != 0;
}

bool decompress_basis(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E,
                      const torsion_t& t) {
  ec_basis_t B;
  if (!t.from_hint(B, E, c.hint)) return fail(X);  // vartime: public curve and hint
  return decompress_basis(X, c, E, B, t);
}

// ---- Bytes: the hint, then 16 bytes little-endian per coefficient. ----

void put16(std::uint8_t* out, const std::uint64_t w[4], std::uint64_t mask) {
  // Only w[0] and w[1] are written, so the caller's mask must already cover non-zero top words.
  // Byte 9, for example, is bits 8 to 15 of w[1].
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>((w[i / 8] >> (8 * (i % 8))) & mask);
}

void get16(std::uint64_t w[4], const std::uint8_t* in) {
  // The bytes are ORed in, so old contents must go first; the zero top words are also what
  // below_mask expects.
  w[0] = w[1] = w[2] = w[3] = 0;
  for (int i = 0; i < 16; ++i) w[i / 8] |= static_cast<std::uint64_t>(in[i]) << (8 * (i % 8));
}

// The encoding of a record with count coefficients; zero bytes unless all are below n.
bool encode(std::uint8_t* out, const ec_basis_hint_t& hint, const std::uint64_t* const* w,
            int count, u128 n) {
  std::uint64_t ok = ~0ULL;
  // All coefficients are checked before the first byte is written, so a bad last one also blanks
  // the hint and the earlier ones.
  for (int k = 0; k < count; ++k) ok &= below_mask(w[k], n);
  out[0] = static_cast<std::uint8_t>(hint.P & ok);
  out[1] = static_cast<std::uint8_t>(hint.Q & ok);
  // Two hint bytes come first, so coefficient k starts at 2 + 16k: a point takes 34 bytes and a
  // basis 66.
  for (int k = 0; k < count; ++k) put16(out + 2 + 16 * k, w[k], ok);
  return ok != 0;
}

// The record from its encoding; every word and the hint cleared unless all are below n.
bool decode(ec_basis_hint_t& hint, std::uint64_t* const* w, int count, const std::uint8_t* in,
            u128 n) {
  std::uint64_t ok = ~0ULL;
  for (int k = 0; k < count; ++k) {
    get16(w[k], in + 2 + 16 * k);
    ok &= below_mask(w[k], n);
  }
  // A second pass is needed because ok is final only after the last coefficient has been read.
  for (int k = 0; k < count; ++k) {
    for (int i = 0; i < 4; ++i) w[k][i] &= ok;
  }
  // The hint bytes are taken as they come, without a check of their own; from_hint can still
  // refuse them during decompression.
  hint.P = static_cast<std::uint8_t>(in[0] & ok);
  hint.Q = static_cast<std::uint8_t>(in[1] & ok);
  return ok != 0;
}

bool encode_point(std::uint8_t* out, const ec_point_coeffs_t& c, u128 n) {
  // This order fixes the byte layout and must match decode_point.
  const std::uint64_t* const w[2] = {c.a, c.b};
  return encode(out, c.hint, w, 2, n);
}

bool decode_point(ec_point_coeffs_t& c, const std::uint8_t* in, u128 n) {
  std::uint64_t* const w[2] = {c.a, c.b};
  return decode(c.hint, w, 2, in, n);
}

bool encode_basis(std::uint8_t* out, const ec_basis_coeffs_t& c, u128 n) {
  const std::uint64_t* const w[4] = {c.a1, c.b1, c.a2, c.b2};
  return encode(out, c.hint, w, 4, n);
}

// Checks ranges only. Two dependent pairs decode successfully and are refused later by
// decompress_basis.
bool decode_basis(ec_basis_coeffs_t& c, const std::uint8_t* in, u128 n) {
  std::uint64_t* const w[4] = {c.a1, c.b1, c.a2, c.b2};
  return decode(c.hint, w, 4, in, n);
}

}  // namespace

bool ec_point_compress_2_vartime(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E) {
  return compress_point(c, R, E, kTwo);
}
// Skips the basis search, which helps when several points on one curve share a basis.
bool ec_point_compress_2_vartime(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E,
                                 const ec_basis_t& B, const ec_basis_hint_t& hint) {
  return compress_point(c, R, E, B, hint, kTwo);
}
bool ec_point_compress_3_vartime(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E) {
  return compress_point(c, R, E, kThree);
}
bool ec_point_compress_3_vartime(ec_point_coeffs_t& c, const ec_point_t& R, const ec_curve_t& E,
                                 const ec_basis_t& B, const ec_basis_hint_t& hint) {
  return compress_point(c, R, E, B, hint, kThree);
}

bool ec_point_decompress_2(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E) {
  return decompress_point(R, c, E, kTwo);
}
// Fails only on a coefficient outside [0, 2^126), since no basis has to be rebuilt.
bool ec_point_decompress_2(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E,
                           const ec_basis_t& B) {
  return decompress_point(R, c, E, B, kTwo);
}
bool ec_point_decompress_3(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E) {
  return decompress_point(R, c, E, kThree);
}
bool ec_point_decompress_3(ec_point_t& R, const ec_point_coeffs_t& c, const ec_curve_t& E,
                           const ec_basis_t& B) {
  return decompress_point(R, c, E, B, kThree);
}

bool ec_basis_compress_2_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E) {
  return compress_basis(c, X, E, kTwo);
}
bool ec_basis_compress_2_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E,
                                 const ec_basis_t& B, const ec_basis_hint_t& hint) {
  return compress_basis(c, X, E, B, hint, kTwo);
}
bool ec_basis_compress_3_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E) {
  return compress_basis(c, X, E, kThree);
}
bool ec_basis_compress_3_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X, const ec_curve_t& E,
                                 const ec_basis_t& B, const ec_basis_hint_t& hint) {
  return compress_basis(c, X, E, B, hint, kThree);
}

// Returns false with X cleared if the hint gives no basis, a coefficient is out of range, or the
// pairs are dependent.
bool ec_basis_decompress_2(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E) {
  return decompress_basis(X, c, E, kTwo);
}
bool ec_basis_decompress_2(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E,
                           const ec_basis_t& B) {
  return decompress_basis(X, c, E, B, kTwo);
}
bool ec_basis_decompress_3(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E) {
  return decompress_basis(X, c, E, kThree);
}
bool ec_basis_decompress_3(ec_basis_t& X, const ec_basis_coeffs_t& c, const ec_curve_t& E,
                           const ec_basis_t& B) {
  return decompress_basis(X, c, E, B, kThree);
}

// Nothing in the bytes tells which torsion they belong to, so the decoder for the same torsion
// must be used.
bool ec_point_coeffs_encode_2(std::uint8_t out[EC_POINT_COEFFS_ENCODED_BYTES],
                              const ec_point_coeffs_t& c) {
  return encode_point(out, c, kTwo.n);
}
bool ec_point_coeffs_encode_3(std::uint8_t out[EC_POINT_COEFFS_ENCODED_BYTES],
                              const ec_point_coeffs_t& c) {
  return encode_point(out, c, kThree.n);
}
bool ec_point_coeffs_decode_2(ec_point_coeffs_t& c,
                              const std::uint8_t in[EC_POINT_COEFFS_ENCODED_BYTES]) {
  return decode_point(c, in, kTwo.n);
}
// The bound is 3^78, so some encodings that the 2-power decoder accepts are rejected here.
bool ec_point_coeffs_decode_3(ec_point_coeffs_t& c,
                              const std::uint8_t in[EC_POINT_COEFFS_ENCODED_BYTES]) {
  return decode_point(c, in, kThree.n);
}
bool ec_basis_coeffs_encode_2(std::uint8_t out[EC_BASIS_COEFFS_ENCODED_BYTES],
                              const ec_basis_coeffs_t& c) {
  return encode_basis(out, c, kTwo.n);
}
bool ec_basis_coeffs_encode_3(std::uint8_t out[EC_BASIS_COEFFS_ENCODED_BYTES],
                              const ec_basis_coeffs_t& c) {
  return encode_basis(out, c, kThree.n);
}
bool ec_basis_coeffs_decode_2(ec_basis_coeffs_t& c,
                              const std::uint8_t in[EC_BASIS_COEFFS_ENCODED_BYTES]) {
  return decode_basis(c, in, kTwo.n);
}
// On failure c is all zero in its coefficients and hint, so the return value must be checked
// before c is used.
bool ec_basis_coeffs_decode_3(ec_basis_coeffs_t& c,
                              const std::uint8_t in[EC_BASIS_COEFFS_ENCODED_BYTES]) {
  return decode_basis(c, in, kThree.n);
}

}  // namespace iso254
