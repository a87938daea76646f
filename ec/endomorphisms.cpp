// The endomorphisms of E0 on its torsion bases: matrices of O0's elements, images, kernels.
#include <iso254/ec/endomorphisms.hpp>

#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>

#include "ec/endo_modular.hpp"
#include "ec/ladders_internal.hpp"
#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"

namespace iso254 {

using ec_detail::u128;
using ec_detail::u128_from_words;
using ec_detail::u128_select;
using ec_detail::u128_to_words;

void ec_endo_iota(ec_point_t& R, const ec_point_t& P) {
  fp2_neg(R.x, P.x);
  fp2_copy(R.z, P.z);
}

void ec_endo_frob(ec_point_t& R, const ec_point_t& P) {
  fp2_frob(R.x, P.x);
  fp2_frob(R.z, P.z);
}

namespace {

// A matrix as residues: e[r][c].
struct matrix_t {
  u128 e[2][2];
};

matrix_t load(const ec_matrix_t& M) {
  matrix_t r;
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) r.e[i][j] = u128_from_words(M.m[i][j]);
  return r;
}

void store(ec_matrix_t& M, const matrix_t& r) {
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) u128_to_words(M.m[i][j], r.e[i][j]);
}

// acc += s X.
template <class Z>
void add_multiple(matrix_t& acc, u128 s, const ec_matrix_t& X) {
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      acc.e[i][j] = Z::add(acc.e[i][j], Z::mul(s, u128_from_words(X.m[i][j])));
}

// All ones if alpha lies in O0: a = d and b = c mod 2 (the low bits of two's complement words).
std::uint64_t in_O0_mask(const ec_endo_t& alpha) {
  return gf_detail::ct_mask(1 ^ ((alpha.a[0] ^ alpha.d[0]) & 1)) &
         gf_detail::ct_mask(1 ^ ((alpha.b[0] ^ alpha.c[0]) & 1));
}

// alpha = x1 + x2 i + c (i + j)/2 + d (1 + k)/2 with x1 = (a - d)/2 and x2 = (b - c)/2.
template <class Z>
bool endo_matrix(ec_matrix_t& M, const ec_endo_t& alpha, const ec_endo_basis_matrices_t& G) {
  constexpr int n = EC_ENDO_WORDS;
  const u128 x1 = Z::half_difference(alpha.a, alpha.d, n);
  const u128 x2 = Z::half_difference(alpha.b, alpha.c, n);
  matrix_t r = {{{x1, 0}, {0, x1}}};
  add_multiple<Z>(r, x2, G.i);
  add_multiple<Z>(r, Z::reduce_signed(alpha.c, n), G.i_plus_j_half);
  add_multiple<Z>(r, Z::reduce_signed(alpha.d, n), G.one_plus_k_half);
  const std::uint64_t ok = in_O0_mask(alpha);
  ec_matrix_t out;
  store(out, r);
  select_ct(&M.m[0][0][0], &M.m[0][0][0], &out.m[0][0][0], ok, 16);
  return ok != 0;
}

// (u, v) = M (x, y).
template <class Z>
void apply(u128& u, u128& v, const ec_matrix_t& M, u128 x, u128 y) {
  const matrix_t m = load(M);
  u = Z::add(Z::mul(m.e[0][0], x), Z::mul(m.e[0][1], y));
  v = Z::add(Z::mul(m.e[1][0], x), Z::mul(m.e[1][1], y));
}

template <class Z>
void apply_words(std::uint64_t u[4], std::uint64_t v[4], const ec_matrix_t& M,
                 const std::uint64_t x[4], const std::uint64_t y[4]) {
  u128 ur, vr;
  apply<Z>(ur, vr, M, Z::reduce_words(x, 4), Z::reduce_words(y, 4));
  u128_to_words(u, ur);
  u128_to_words(v, vr);
}

// S = x([u]P + [v]Q) on E0 for the basis B, u and v below 2^Z::BITS: the double-scalar ladder over
// those bits only (exact for every u and v, zero included).
template <class Z>
void biscalar_on_E0(ec_point_t& S, u128 u, u128 v, const ec_basis_t& B) {
  ec_curve_t E0;
  ec_curve_set_start(E0);
  std::uint64_t k[4], l[4];
  u128_to_words(k, u);
  u128_to_words(l, v);
  ec_detail::dblmul(S, B.P, k, B.Q, l, B.PQ, E0, true, Z::BITS);
}

template <class Z>
void eval(ec_point_t& R, const ec_matrix_t& M, const std::uint64_t x[4],
          const std::uint64_t y[4], const ec_basis_t& B) {
  u128 u, v;
  apply<Z>(u, v, M, Z::reduce_words(x, 4), Z::reduce_words(y, 4));
  biscalar_on_E0<Z>(R, u, v, B);
}

// The columns of M and their difference: the images of P, Q and P - Q.
template <class Z>
void image_basis(ec_basis_t& out, const ec_matrix_t& M, const ec_basis_t& B) {
  const matrix_t m = load(M);
  ec_basis_t r;
  biscalar_on_E0<Z>(r.P, m.e[0][0], m.e[1][0], B);
  biscalar_on_E0<Z>(r.Q, m.e[0][1], m.e[1][1], B);
  biscalar_on_E0<Z>(r.PQ, Z::sub(m.e[0][0], m.e[0][1]), Z::sub(m.e[1][0], m.e[1][1]), B);
  out = r;
}

// The affine x([2^i]P) and x([2^i]Q) for i < Z::BITS, for the fixed-base ladder of the kernels.
struct doubling_table_t {
  fp2_t P[126], Q[126];
};

template <class Z>
doubling_table_t make_doubling_table(const ec_basis_t& B) {
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  ec_point_t T[2][Z::BITS];
  T[0][0] = B.P;
  T[1][0] = B.Q;
  for (int i = 1; i < Z::BITS; i++)
    for (int j = 0; j < 2; j++) xDBLv2(T[j][i], T[j][i - 1], A24);
  fp2_t z[2 * Z::BITS], zinv[2 * Z::BITS];
  for (int i = 0; i < Z::BITS; i++) {
    z[i] = T[0][i].z;
    z[Z::BITS + i] = T[1][i].z;
  }
  fp2_inv_batch(zinv, z, 2 * Z::BITS);
  doubling_table_t t;
  for (int i = 0; i < Z::BITS; i++) {
    fp2_mul(t.P[i], T[0][i].x, zinv[i]);
    fp2_mul(t.Q[i], T[1][i].x, zinv[Z::BITS + i]);
  }
  return t;
}

// R = P' + [k]Q' (k below 2^Z::BITS) for (P', Q') = (Q, P) under swap, else (P, Q): the three-point
// ladder right to left with the multiples [2^i]Q' read from the table, so each bit costs one
// differential addition and no doubling. After i bits R1 = P' + [k mod 2^i]Q' and R2 = R1 - [2^i]Q';
// a 1 bit adds [2^i]Q' to R1 (difference R2), a 0 bit to R2 (R2 - [2^i]Q', difference R1), the two
// exchanged around the step as in ec_ladder3pt. The differences have P' coefficient 1, so for a
// basis they are never O or (0, 0) and the plain addition is exact.
template <class Z>
void fixed_base_ladder3pt(ec_point_t& R, u128 k, std::uint64_t swap, const ec_basis_t& B,
                          const doubling_table_t& t) {
  ec_point_t R1 = B.P, R2 = B.PQ, T;
  ec_detail::point_select(R1, B.P, B.Q, swap);
  fp2_set_one(T.z);
  std::uint64_t prev = 0;
  for (int i = 0; i < Z::BITS; i++) {
    const std::uint64_t zero_bit = gf_detail::ct_mask(1 ^ static_cast<std::uint64_t>((k >> i) & 1));
    ec_detail::point_swap(R1, R2, zero_bit ^ prev);
    gf_detail::fp2_select(T.x, t.Q[i], t.P[i], swap);
    ec_add(R1, R1, T, R2);
    prev = zero_bit;
  }
  ec_detail::point_swap(R1, R2, prev);
  R = R1;
}

// ker(M mod ell^e) is cyclic of order ell^e exactly when M is not 0 mod ell and ell^e divides
// det M. It is then generated by (s, t) = (m01, -m00), or by (m11, -m10) when the first row is 0
// mod ell: M (m01, -m00) = (0, -det M). A generator with a unit coefficient is normalised to
// P + [t/s]Q (s a unit) or Q + [s/t]P.
template <class Z>
bool kernel(ec_point_t& K, const ec_matrix_t& M, int e, const ec_basis_t& B) {
  if (e < 1 || e > Z::POWER) return false;  // vartime: e is public
  static const doubling_table_t table = make_doubling_table<Z>(B);
  const matrix_t m = load(M);
  const u128 det = Z::sub(Z::mul(m.e[0][0], m.e[1][1]), Z::mul(m.e[0][1], m.e[1][0]));
  const std::uint64_t row0_zero = Z::divisible_mask(m.e[0][0], 1) & Z::divisible_mask(m.e[0][1], 1);
  const std::uint64_t row1_zero = Z::divisible_mask(m.e[1][0], 1) & Z::divisible_mask(m.e[1][1], 1);
  const std::uint64_t ok = ~(row0_zero & row1_zero) & Z::divisible_mask(det, e);
  const u128 s = u128_select(m.e[0][1], m.e[1][1], row0_zero);
  const u128 t = Z::sub(0, u128_select(m.e[0][0], m.e[1][0], row0_zero));
  const std::uint64_t s_is_unit = ~Z::divisible_mask(s, 1);
  const u128 unit = u128_select(t, s, s_is_unit), other = u128_select(s, t, s_is_unit);

  ec_point_t R;
  fixed_base_ladder3pt<Z>(R, Z::mul(other, Z::inv(unit)), ~s_is_unit, B, table);
  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  ec_detail::multiply_by_ell_power(R, Z::ELL, Z::POWER - e, E0);
  ec_detail::point_select(K, K, R, ok);
  return ok != 0;
}

ec_basis_t basis_2() {
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  return B;
}

ec_basis_t basis_3() {
  ec_basis_t B;
  ec_basis_load_3_torsion(B);
  return B;
}

}  // namespace

using ec_detail::zn2;
using ec_detail::zn3;

bool ec_endo_matrix_2(ec_matrix_t& M, const ec_endo_t& alpha) {
  return endo_matrix<zn2>(M, alpha, EC_ENDO_E0_2);
}

bool ec_endo_matrix_3(ec_matrix_t& M, const ec_endo_t& alpha) {
  return endo_matrix<zn3>(M, alpha, EC_ENDO_E0_3);
}

void ec_endo_apply_2(std::uint64_t u[4], std::uint64_t v[4], const ec_matrix_t& M,
                     const std::uint64_t x[4], const std::uint64_t y[4]) {
  apply_words<zn2>(u, v, M, x, y);
}

void ec_endo_apply_3(std::uint64_t u[4], std::uint64_t v[4], const ec_matrix_t& M,
                     const std::uint64_t x[4], const std::uint64_t y[4]) {
  apply_words<zn3>(u, v, M, x, y);
}

void ec_endo_eval_2(ec_point_t& R, const ec_matrix_t& M, const std::uint64_t x[4],
                    const std::uint64_t y[4]) {
  eval<zn2>(R, M, x, y, basis_2());
}

void ec_endo_eval_3(ec_point_t& R, const ec_matrix_t& M, const std::uint64_t x[4],
                    const std::uint64_t y[4]) {
  eval<zn3>(R, M, x, y, basis_3());
}

void ec_endo_image_basis_2(ec_basis_t& B, const ec_matrix_t& M) {
  image_basis<zn2>(B, M, basis_2());
}

void ec_endo_image_basis_3(ec_basis_t& B, const ec_matrix_t& M) {
  image_basis<zn3>(B, M, basis_3());
}

bool ec_endo_kernel_2(ec_point_t& K, const ec_matrix_t& M, int e) {
  return kernel<zn2>(K, M, e, basis_2());
}

bool ec_endo_kernel_3(ec_point_t& K, const ec_matrix_t& M, int e) {
  return kernel<zn3>(K, M, e, basis_3());
}

}  // namespace iso254
