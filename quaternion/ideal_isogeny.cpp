#include <iso254/quaternion/ideal_isogeny.hpp>

#include <cstdint>

#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/endomorphisms_ibz.hpp>
#include <iso254/ec/matrix.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/quaternion/lattice.hpp>

#include "quaternion/quat_internal.hpp"

namespace iso254 {
namespace {

using ibz_matrix_2 = ibz_t[2][2];

// The exponent E of the shipped basis of E0[l^E].
int torsion_exponent(int ell) { return ell == 2 ? ISOGENY_CHAIN_2_MAX_E : ISOGENY_CHAIN_3_MAX_E; }

bool prime_power_in_range(int ell, int e) {
  return (ell == 2 || ell == 3) && e >= 1 && e <= torsion_exponent(ell);
}

// 2 x 2 integer matrices, initialised and released with the record.
struct matrix_2 {
  ibz_matrix_2 m;
  matrix_2() {
    for (auto& row : m)
      for (auto& x : row) ibz_init(x);
  }
  ~matrix_2() {
    for (auto& row : m)
      for (auto& x : row) ibz_finalize(x);
  }
  matrix_2(const matrix_2&) = delete;
  matrix_2& operator=(const matrix_2&) = delete;
};

// m = the entries of M (four-word scalars) as integers.
void matrix_to_ibz(ibz_matrix_2& m, const ec_matrix_t& M) {
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 2; c++) ibz_copy_digits(m[r][c], M.m[r][c], 4);
}

// (l, e) and N = l^e = nrd(I) with (l, e) in range; false (N untouched) when the norm has no
// such form.
bool prime_power_norm(ibz_t& N, int& ell, int& e, const quat_left_ideal_t& I) {
  ibz_scratch<2> t;  // t[0] = the norm, t[1] = l^n
  if (!ibq_to_ibz(t[0], I.norm)) return false;  // vartime: public ideal
  for (int l = 2; l <= 3; l++) {
    ibz_set(t[1], 1);
    for (int n = 1; n <= torsion_exponent(l); n++) {
      mpz_mul_ui(t[1], t[1], static_cast<unsigned long>(l));
      if (ibz_cmp(t[1], t[0]) == 0) {  // vartime: public norm
        ibz_copy(N, t[0]);
        ell = l;
        e = n;
        return true;
      }
    }
  }
  return false;
}

// alpha = an element of I with nrd(alpha)/N prime to l and alpha not in l O0, so that
// I = O0 alpha + O0 N: a basis vector of I or the sum of two (the norm form nrd/N of I takes a
// value prime to l on one of them, unless it vanishes modulo l, which the norm N excludes). False
// when I is not integral, when none fits (the record's norm is not I's), or when alpha lies in
// l O0 (then all of I does: I is not cyclic).
bool cyclic_generator(quat_elem_t& alpha, const quat_left_ideal_t& I, const ibz_t& N, int ell) {
  quat_elem_t b[4], x;
  for (auto& v : b) quat_elem_init(v);
  quat_elem_init(x);
  ibq_t n;
  ibq_init(n);
  ibz_scratch<2> t;
  bool integral = true;
  for (int c = 0; c < 4; c++) {
    quat_lattice_basis_elem(b[c], I.lattice, c);
    integral = integral && quat_elem_is_in_O0(b[c]);
  }
  bool found = false;
  for (int s = 0; integral && !found && s < 4; s++) {
    for (int u = s; !found && u < 4; u++) {
      if (u == s)
        quat_elem_copy(x, b[s]);
      else
        quat_elem_add(x, b[s], b[u]);
      quat_elem_norm(n, x);
      if (!ibq_to_ibz(t[0], n)) continue;  // cannot happen in O0
      ibz_div(t[0], t[1], t[0], N);
      found = ibz_is_zero(t[1]) && ibz_mod_ui(t[0], static_cast<unsigned long>(ell)) != 0;
    }
  }
  bool ok = false;
  if (found) {
    ibz_set(t[0], ell);
    ibz_set(t[1], 1);
    ibq_t inv;
    ibq_init(inv);
    ok = ibq_set(inv, t[1], t[0]);
    quat_elem_t y;
    quat_elem_init(y);
    quat_elem_scalar_mul(y, inv, x);
    ok = ok && !quat_elem_is_in_O0(y);
    quat_elem_finalize(y);
    ibq_finalize(inv);
  }
  if (ok) quat_elem_copy(alpha, x);
  ibq_finalize(n);
  quat_elem_finalize(x);
  for (auto& v : b) quat_elem_finalize(v);
  return ok;
}

// M = the matrix of alpha in O0 on the shipped basis of E0[l^E].
bool endo_matrix(ec_matrix_t& M, const quat_elem_t& alpha, int ell) {
  ibz_scratch<4> two_c;  // 2 alpha = a + b i + c j + d k
  for (int r = 0; r < 4; r++) {
    ibz_mul_2exp(two_c[r], alpha.coord[r], 1);
    if (!ibz_divides(two_c[r], alpha.denom)) return false;
    mpz_divexact(two_c[r], two_c[r], alpha.denom);
  }
  ec_endo_t endo;
  ec_endo_from_ibz(endo, two_c[0], two_c[1], two_c[2], two_c[3]);
  return ell == 2 ? ec_endo_matrix_2(M, endo) : ec_endo_matrix_3(M, endo);
}

// The ideal's data shared by its kernel and its isogeny: (l, e), N = l^e, a generator alpha and
// its matrix M.
struct ideal_data {
  int ell = 0, e = 0;
  ibz_t N;
  quat_elem_t alpha;
  ec_matrix_t M;
  ideal_data() {
    ibz_init(N);
    quat_elem_init(alpha);
  }
  ~ideal_data() {
    quat_elem_finalize(alpha);
    ibz_finalize(N);
  }
  ideal_data(const ideal_data&) = delete;
  ideal_data& operator=(const ideal_data&) = delete;
  bool read(const quat_left_ideal_t& I) {
    return prime_power_norm(N, ell, e, I) && cyclic_generator(alpha, I, N, ell) &&
           endo_matrix(M, alpha, ell);
  }
};

// (a, b) = the canonical pair of the group (x, y) of order N = l^e: (1, y/x) if l does not
// divide x, else (x/y, 1), reduced into [0, N). False if l divides both.
bool canonical_pair(ibz_t& a, ibz_t& b, const ibz_t& x, const ibz_t& y, const ibz_t& N, int ell) {
  ibz_scratch<2> t;
  const bool x_unit = ibz_mod_ui(x, static_cast<unsigned long>(ell)) != 0;
  if (!ibz_invmod(t[0], x_unit ? x : y, N)) return false;  // vartime: public kernel
  ibz_mul(t[1], t[0], x_unit ? y : x);
  ibz_mod(t[1], t[1], N);
  ibz_set(x_unit ? a : b, 1);
  ibz_swap(x_unit ? b : a, t[1]);
  return true;
}

// x = T^-1 v modulo N = l^e, for T (rows 0..3, column 4 = v) invertible modulo l: Gauss-Jordan
// elimination with pivots that are units modulo l. T is overwritten.
bool solve_mod(ibz_t (&x)[4], ibz_t (&T)[4][5], const ibz_t& N, int ell) {
  ibz_scratch<2> t;
  for (int c = 0; c < 4; c++) {
    int piv = c;
    while (piv < 4 && ibz_mod_ui(T[piv][c], static_cast<unsigned long>(ell)) == 0) piv++;
    if (piv == 4) return false;
    for (int k = 0; k < 5; k++) ibz_swap(T[c][k], T[piv][k]);
    if (!ibz_invmod(t[0], T[c][c], N)) return false;
    for (int k = 0; k < 5; k++) {
      ibz_mul(T[c][k], T[c][k], t[0]);
      ibz_mod(T[c][k], T[c][k], N);
    }
    for (int r = 0; r < 4; r++) {
      if (r == c) continue;
      ibz_copy(t[1], T[r][c]);
      for (int k = 0; k < 5; k++) {
        ibz_mul(t[0], t[1], T[c][k]);
        ibz_sub(T[r][k], T[r][k], t[0]);
        ibz_mod(T[r][k], T[r][k], N);
      }
    }
  }
  for (int r = 0; r < 4; r++) ibz_copy(x[r], T[r][4]);
  return true;
}

// The 2-isogeny 1 + i of E0, whose kernel is {O, (0, 0)}: x(R + i(R)) = -i (x^2 + 1) / (2x),
// projectively (-i (X^2 + Z^2) : 2XZ), for each point.
void push_one_plus_i(ec_point_t* pts, int n) {
  for (int m = 0; m < n; m++) {
    ec_point_t& R = pts[m];
    fp2_t s, t;
    fp2_sqr(s, R.x);
    fp2_sqr(t, R.z);
    fp2_add(s, s, t);  // X^2 + Z^2
    fp2_mul(t, R.x, R.z);
    fp2_add(R.z, t, t);
    fp_copy(R.x.re, s.im);  // -i (u + i v) = v - i u
    fp_neg(R.x.im, s.re);
  }
}

}  // namespace

bool quat_left_ideal_kernel(ibz_t& a, ibz_t& b, int& ell, int& e, const quat_left_ideal_t& I) {
  ideal_data D;
  if (!D.read(I)) return false;
  matrix_2 m;
  matrix_to_ibz(m.m, D.M);
  // A row of M that is not 0 modulo l, (u, v), has the kernel <(v, -u)> modulo N; the other row
  // kills it too, as det M = 0 (mod N) (file comment of ideal_isogeny.hpp).
  const unsigned long l = static_cast<unsigned long>(D.ell);
  const int row = (ibz_mod_ui(m.m[0][0], l) != 0 || ibz_mod_ui(m.m[0][1], l) != 0) ? 0 : 1;
  ibz_scratch<2> w;
  ibz_copy(w[0], m.m[row][1]);
  ibz_neg(w[1], m.m[row][0]);
  ibz_mod(w[1], w[1], D.N);
  ibz_scratch<2> out;
  if (!canonical_pair(out[0], out[1], w[0], w[1], D.N, D.ell)) return false;
  ibz_swap(a, out[0]);
  ibz_swap(b, out[1]);
  ell = D.ell;
  e = D.e;
  return true;
}

bool quat_left_ideal_from_kernel(quat_left_ideal_t& I, const ibz_t& a, const ibz_t& b, int ell,
                                 int e) {
  if (!prime_power_in_range(ell, e)) return false;
  const unsigned long l = static_cast<unsigned long>(ell);
  if (ibz_mod_ui(a, l) == 0 && ibz_mod_ui(b, l) == 0) return false;
  ibz_scratch<1> N;
  ibz_set(N[0], ell);
  ibz_pow(N[0], N[0], static_cast<unsigned long>(e));

  // Column t of T: the entries (m00, m01, m10, m11) of the matrix of the t-th element of O0's
  // basis 1, i, (i + j)/2, (1 + k)/2; column 4: those of [[-b, a], [0, 0]].
  const ec_endo_basis_matrices_t& E = ell == 2 ? EC_ENDO_E0_2 : EC_ENDO_E0_3;
  const ec_matrix_t* gens[3] = {&E.i, &E.i_plus_j_half, &E.one_plus_k_half};
  ibz_t T[4][5];
  for (auto& row : T)
    for (auto& x : row) ibz_init(x);
  ibz_set(T[0][0], 1);
  ibz_set(T[3][0], 1);
  for (int t = 0; t < 3; t++)
    for (int r = 0; r < 2; r++)
      for (int c = 0; c < 2; c++) ibz_copy_digits(T[2 * r + c][t + 1], gens[t]->m[r][c], 4);
  ibz_neg(T[0][4], b);
  ibz_copy(T[1][4], a);
  for (auto& row : T)
    for (auto& x : row) ibz_mod(x, x, N[0]);

  ibz_t x[4];
  for (auto& v : x) ibz_init(v);
  quat_elem_t beta;
  quat_elem_init(beta);
  bool ok = solve_mod(x, T, N[0], ell);
  if (ok) {
    quat_elem_from_O0(beta, x);
    ok = quat_left_ideal_create(I, beta, N[0]);
  }
  quat_elem_finalize(beta);
  for (auto& v : x) ibz_finalize(v);
  for (auto& row : T)
    for (auto& v : row) ibz_finalize(v);
  return ok;
}

bool quat_left_ideal_isogeny(ec_curve_t& codomain, ec_point_t& K, ec_point_t* pts, int n,
                             const quat_left_ideal_t& I) {
  if (n < 0) return false;
  ideal_data D;
  if (!D.read(I)) return false;
  ec_point_t ker;
  if (!(D.ell == 2 ? ec_endo_kernel_2(ker, D.M, D.e) : ec_endo_kernel_3(ker, D.M, D.e)))
    return false;
  if (D.ell == 2 && D.e == 1 && fp2_is_zero(ker.x)) {  // vartime: public ideal
    push_one_plus_i(pts, n);
    ec_curve_set_start(codomain);
    K = ker;
    return true;
  }
  ec_curve_a24_t A24, B;
  ec_curve_set_start_a24(A24);
  const bool ok = D.ell == 2 ? isogeny_chain_2(B, pts, n, A24, ker, D.e)
                             : isogeny_chain_3(B, pts, n, A24, ker, D.e);
  if (!ok) return false;
  ec_curve_from_A24(codomain, B);
  K = ker;
  return true;
}

}  // namespace iso254
