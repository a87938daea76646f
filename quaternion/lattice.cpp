// Full-rank lattices of B in column Hermite normal form over a reduced denominator.
#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/lattice.hpp>

#include <algorithm>
#include <vector>

#include "quaternion/quat_internal.hpp"

namespace iso254 {

void quat_lattice_init(quat_lattice_t& L) {
  ibz_init(L.denom);
  ibz_set(L.denom, 1);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      ibz_init(L.basis[r][c]);
      if (r == c) ibz_set(L.basis[r][c], 1);
    }
}

void quat_lattice_finalize(quat_lattice_t& L) {
  ibz_finalize(L.denom);
  for (auto& row : L.basis)
    for (auto& x : row) ibz_finalize(x);
}

void quat_lattice_copy(quat_lattice_t& r, const quat_lattice_t& L) {
  ibz_copy(r.denom, L.denom);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) ibz_copy(r.basis[i][c], L.basis[i][c]);
}

void quat_lattice_O0(quat_lattice_t& r) {
  // 1, i, (i + j)/2, (1 + k)/2 over 2: columns (2,0,0,0), (0,2,0,0), (0,1,1,0), (1,0,0,1).
  static constexpr int O0[4][4] = {{2, 0, 0, 1}, {0, 2, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ibz_set(r.denom, 2);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) ibz_set(r.basis[i][c], O0[i][c]);
}

// ---- Hermite normal form ------------------------------------------------------------------------

// |det| of the first 4 linearly independent columns of m met in the given list of columns, by
// fraction-free elimination (Bareiss) on those columns only, and those columns; 0 if they have
// rank below 4.
static void rank4_minor(ibz_t& det, std::vector<int>& chosen, const ibz_mat& m,
                        const std::vector<int>& order) {
  const int n = m.cols();
  ibz_mat a(4, n);
  for (int r = 0; r < 4; r++)
    for (int c : order) ibz_copy(a(r, c), m(r, c));
  std::vector<bool> used(n, false);
  ibz_scratch<3> s;
  ibz_t& prev = s[0];
  ibz_set(prev, 1);
  for (int r = 0; r < 4; r++) {
    int p = -1;
    for (int c : order)
      if (p < 0 && !used[c] && !ibz_is_zero(a(r, c))) p = c;
    if (p < 0) {  // row r depends on the rows above it
      ibz_set(det, 0);
      return;
    }
    used[p] = true;
    chosen.push_back(p);
    // Column c <- (a_rp col_c - a_rc col_p) / prev on the rows below r, exact (Bareiss).
    for (int c : order) {
      if (used[c]) continue;
      for (int i = r + 1; i < 4; i++) {
        ibz_mul(s[1], a(r, p), a(i, c));
        ibz_mul(s[2], a(r, c), a(i, p));
        ibz_sub(s[1], s[1], s[2]);
        mpz_divexact(a(i, c), s[1], prev);
      }
      ibz_set(a(r, c), 0);
    }
    ibz_copy(prev, a(r, p));
  }
  ibz_abs(det, prev);
}

static void lattice_exponent(ibz_t& e, const quat_lattice_t& L);

// g = the gcd of the entries of the columns cols of m (0 if they are all 0), and sub = those
// columns divided by g (when g != 0).
static void columns_content(ibz_t& g, ibz_mat& sub, const ibz_mat& m, const std::vector<int>& cols) {
  ibz_set(g, 0);
  for (int c : cols)
    for (int r = 0; r < 4; r++) ibz_gcd(g, g, m(r, c));
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++) {
      if (ibz_is_zero(g))
        ibz_set(sub(r, c), 0);
      else
        mpz_divexact(sub(r, c), m(r, cols[c]), g);
    }
}

// D with D Z^4 inside the lattice of the columns of m; false if their rank is below 4. The columns
// of a non-zero maximal minor (the four smallest columns when independent, as they mostly are;
// else pivots from the smallest columns first) span a sublattice S = g S' (g the content of those
// columns), whose exponent D = g e (e that of S', the least e with e Z^4 in S', read off its
// Hermite form modulo det S') is usually far below det S. The content keeps the entries of that
// side computation small when S is a multiple of a small lattice, as the N O0 part of O0 alpha +
// O0 N is. (The gcd of two minors, a multiple of the determinant, was measured slower as the
// modulus: the Hermite form modulo it costs more.)
static bool columns_modulus(ibz_t& D, const ibz_mat& m) {
  const int n = m.cols();
  std::vector<int> order(n), chosen;
  std::vector<std::size_t> size(n, 0);
  for (int c = 0; c < n; c++) {
    order[c] = c;
    for (int r = 0; r < 4; r++) size[c] += mpz_size(m(r, c));
  }
  std::stable_sort(order.begin(), order.end(), [&size](int x, int y) { return size[x] < size[y]; });
  // D = det S' for S' = S / g.
  ibz_mat sub(4, 4);
  ibz_scratch<2> s;
  ibz_t &g = s[0], &t = s[1];
  chosen.assign(order.begin(), order.begin() + 4);
  columns_content(g, sub, m, chosen);
  std::vector<int> unused;
  if (!ibz_is_zero(g)) rank4_minor(D, unused, sub, {0, 1, 2, 3});
  if (ibz_is_zero(g) || ibz_is_zero(D)) {  // the four smallest columns are dependent
    if (n == 4) return false;
    chosen.clear();
    rank4_minor(D, chosen, m, order);
    if (ibz_is_zero(D)) return false;
    columns_content(g, sub, m, chosen);
    ibz_pow(t, g, 4);
    mpz_divexact(D, D, t);
  }
  quat_lattice_t S;
  quat_lattice_init(S);
  quat_lattice_hnf_mod(S, ibz_const_one, sub, D, true);
  lattice_exponent(D, S);
  ibz_mul(D, D, g);
  quat_lattice_finalize(S);
  return true;
}

// Reduce the row entries of column c of m modulo R into [0, R), rows 0..last.
static void mat_col_mod(ibz_mat& m, int c, int last, const ibz_t& R) {
  for (int i = 0; i <= last; i++) ibz_mod(m(i, c), m(i, c), R);
}

// The Hermite form of the columns of a over denom modulo D. Cohen, A Course in Computational
// Algebraic Number Theory, Algorithm 2.4.8: the columns of a together with R Z^4 (R = D) span the
// lattice; row by row from the last, the pivot column k collects the gcd of the row (Euclidean
// column steps modulo R), and the Hermite column is W = u A_k mod R with diagonal d = gcd(a_ik, R).
// A_k and R e_i span W and V = (R / d) A_k - (a_ik / d) R e_i, which is 0 in row i. When D is a
// multiple of the determinant, the part of the lattice in the first i coordinates contains
// (R / d) Z^i, so V is superfluous and R shrinks by each diagonal; otherwise R stays and V is kept
// in column i, one of four leading zero columns the caller provides (a zero column until row i).
static void hnf_mod_core(quat_lattice_t& r, const ibz_t& denom, ibz_mat& a, const ibz_t& D,
                         bool det_multiple) {
  const int n = a.cols();
  ibz_scratch<8> s;
  ibz_t &R = s[0], &d = s[1], &u = s[2], &v = s[3], &x = s[4], &y = s[5], &t = s[6], &q = s[7];
  ibz_copy(R, D);
  ibz_mat w(4, 4);
  int k = n - 1;
  for (int i = 3; i >= 0; i--, k--) {
    // Entries are reduced modulo R lazily, each representative being as good as another (R Z^4
    // lies in the lattice): row i when it is reached, the pivot column when it is chosen; the
    // column steps of the pivot's multiples leave their entries unreduced.
    for (int c = 0; c <= k; c++)
      if (!ibz_is_zero(a(i, c))) ibz_mod(a(i, c), a(i, c), R);
    // The pivot: the column of the least non-zero entry of row i, which most often divides the
    // others (a column step is then one product a row instead of four).
    int best = k;
    for (int c = 0; c < k; c++)
      if (!ibz_is_zero(a(i, c)) && (ibz_is_zero(a(i, best)) || mpz_cmpabs(a(i, c), a(i, best)) < 0))
        best = c;
    for (int l = 0; l <= i && best != k; l++) ibz_swap(a(l, best), a(l, k));
    mat_col_mod(a, k, i - 1, R);
    if (ibz_is_zero(a(i, k))) ibz_copy(a(i, k), R);
    for (int j = k - 1; j >= 0; j--) {
      if (ibz_is_zero(a(i, j))) continue;
      if (mpz_divisible_p(a(i, j), a(i, k))) {
        // The pivot already divides the entry: A_j <- A_j - (a_ij / a_ik) A_k.
        mpz_divexact(q, a(i, j), a(i, k));
        ibz_set(a(i, j), 0);
        for (int l = 0; l < i; l++) quat_submul(a(l, j), q, a(l, k));
        continue;
      }
      ibz_xgcd(d, u, v, a(i, k), a(i, j));
      mpz_divexact(x, a(i, k), d);
      mpz_divexact(y, a(i, j), d);
      for (int l = 0; l <= i; l++) {
        // (A_k, A_j) <- (u A_k + v A_j, x A_j - y A_k) mod R
        ibz_mul(t, u, a(l, k));
        ibz_mul(q, v, a(l, j));
        ibz_add(t, t, q);
        ibz_mul(q, x, a(l, j));
        quat_submul(q, y, a(l, k));
        ibz_mod(a(l, j), q, R);
        ibz_mod(a(l, k), t, R);
      }
    }
    ibz_xgcd(d, u, v, a(i, k), R);
    for (int l = 0; l <= i; l++) {
      ibz_mul(t, u, a(l, k));
      ibz_mod(w(l, i), t, R);
    }
    if (!det_multiple && !ibz_is_one(d)) {
      mpz_divexact(q, R, d);
      for (int l = 0; l < i; l++) {
        ibz_mul(t, q, a(l, k));
        ibz_mod(a(l, i), t, R);
      }
    }
    if (ibz_is_zero(w(i, i))) ibz_copy(w(i, i), R);
    for (int j = i + 1; j < 4; j++) {
      mpz_fdiv_q(q, w(i, j), w(i, i));
      for (int l = 0; l <= i; l++) quat_submul(w(l, j), q, w(l, i));
    }
    if (det_multiple) mpz_divexact(R, R, d);
  }
  // The denominator reduced against every entry.
  ibz_t& g = s[1];
  ibz_abs(g, denom);
  for (int i = 0; i < 4; i++)
    for (int c = i; c < 4; c++) ibz_gcd(g, g, w(i, c));
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) mpz_divexact(r.basis[i][c], w(i, c), g);
  ibz_abs(r.denom, denom);
  mpz_divexact(r.denom, r.denom, g);
}

void quat_lattice_hnf_mod(quat_lattice_t& r, const ibz_t& denom, ibz_mat& m, const ibz_t& D,
                          bool det_multiple) {
  if (det_multiple) {
    hnf_mod_core(r, denom, m, D, true);
    return;
  }
  ibz_mat padded(4, m.cols() + 4);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < m.cols(); c++) ibz_swap(padded(i, c + 4), m(i, c));
  hnf_mod_core(r, denom, padded, D, false);
}

bool quat_lattice_from_matrix(quat_lattice_t& r, const ibz_t& denom, const ibz_t* m,
                              std::size_t n) {
  if (n < 4 || ibz_is_zero(denom)) return false;
  ibz_mat a(4, static_cast<int>(n));
  for (int i = 0; i < 4; i++)
    for (std::size_t c = 0; c < n; c++) ibz_copy(a(i, static_cast<int>(c)), m[i * n + c]);
  ibz_t D;
  ibz_init(D);
  const bool full = columns_modulus(D, a);
  if (full) quat_lattice_hnf_mod(r, denom, a, D, false);
  ibz_finalize(D);
  return full;
}

void quat_mat_from_elems(ibz_mat& m, ibz_t& denom, const quat_elem_t* gens, int n) {
  ibz_set(denom, 1);
  for (int c = 0; c < n; c++) mpz_lcm(denom, denom, gens[c].denom);
  ibz_t f;
  ibz_init(f);
  for (int c = 0; c < n; c++) {
    mpz_divexact(f, denom, gens[c].denom);
    for (int i = 0; i < 4; i++) ibz_mul(m(i, c), gens[c].coord[i], f);
  }
  ibz_finalize(f);
}

bool quat_lattice_from_generators(quat_lattice_t& r, const quat_elem_t* gens, std::size_t n) {
  if (n < 4) return false;
  ibz_mat a(4, static_cast<int>(n));
  ibz_scratch<2> s;
  quat_mat_from_elems(a, s[0], gens, static_cast<int>(n));
  if (!columns_modulus(s[1], a)) return false;
  quat_lattice_hnf_mod(r, s[0], a, s[1], false);
  return true;
}

void quat_lattice_basis_elem(quat_elem_t& x, const quat_lattice_t& L, int c) {
  ISO254_VERIFY_CHECK(c >= 0 && c < 4, "quat_lattice_basis_elem: c outside 0..3");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_basis_elem: a lattice not in normal form");
  ibz_copy(x.denom, L.denom);
  for (int i = 0; i < 4; i++) ibz_copy(x.coord[i], L.basis[i][c]);
  (void)quat_elem_normalize(x);
}

// ---- Operations ---------------------------------------------------------------------------------

// det of the integer basis: the product of the diagonal.
static void lattice_det(ibz_t& det, const quat_lattice_t& L) {
  ibz_copy(det, L.basis[0][0]);
  for (int i = 1; i < 4; i++) ibz_mul(det, det, L.basis[i][i]);
}

void quat_lattice_add(quat_lattice_t& r, const quat_lattice_t& a, const quat_lattice_t& b) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(a), "quat_lattice_add: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(b), "quat_lattice_add: a lattice not in normal form");
  // Both bases over lcm(da, db); each integer lattice contains its det Z^4, so the sum contains
  // gcd of the two dets times Z^4.
  ibz_scratch<5> s;
  ibz_t &den = s[0], &fa = s[1], &fb = s[2], &D = s[3], &t = s[4];
  mpz_lcm(den, a.denom, b.denom);
  mpz_divexact(fa, den, a.denom);
  mpz_divexact(fb, den, b.denom);
  ibz_mat m(4, 8);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) {
      ibz_mul(m(i, c), a.basis[i][c], fa);
      ibz_mul(m(i, c + 4), b.basis[i][c], fb);
    }
  lattice_det(D, a);
  ibz_pow(t, fa, 4);
  ibz_mul(D, D, t);
  lattice_det(t, b);
  ibz_pow(fa, fb, 4);
  ibz_mul(t, t, fa);
  ibz_gcd(D, D, t);
  quat_lattice_hnf_mod(r, den, m, D, true);
}

// x = det M^-1 = adj(M) for the integer basis M of L, det = det(M): back-substitution on the upper
// triangular M, column c of x solving M x = det e_c, every division exact.
static void lattice_adjugate(ibz_mat& x, ibz_t& det, const quat_lattice_t& L) {
  ibz_t acc;
  ibz_init(acc);
  lattice_det(det, L);
  for (int c = 0; c < 4; c++)
    for (int i = 3; i >= 0; i--) {
      ibz_set(acc, 0);
      if (i == c) ibz_copy(acc, det);
      for (int l = i + 1; l < 4; l++) quat_submul(acc, L.basis[i][l], x(l, c));
      mpz_divexact(x(i, c), acc, L.basis[i][i]);
    }
  ibz_finalize(acc);
}

// e = the exponent of Z^4 / M, the least e with e Z^4 inside the integer lattice M of L: the lcm of
// the orders of the unit vectors. k e_c lies in M when k = h_cc m (h the upper triangular basis)
// and m w lies in the lattice of the first c columns, w the part of column c above the diagonal;
// coordinate j of that condition asks for a multiple of f = h_jj / gcd(w_j, h_jj), after which
// f w less a multiple of column j is 0 in coordinate j, and the condition moves down a coordinate.
static void lattice_exponent(ibz_t& e, const quat_lattice_t& L) {
  ibz_scratch<4> s;
  ibz_t &order = s[0], &f = s[1], &q = s[2], &g = s[3];
  quat_coords w;
  const ibz_t(&h)[4][4] = L.basis;
  ibz_set(e, 1);
  for (int c = 0; c < 4; c++) {
    ibz_copy(order, h[c][c]);
    for (int l = 0; l < c; l++) ibz_copy(w[l], h[l][c]);
    for (int j = c - 1; j >= 0; j--) {
      ibz_gcd(g, w[j], h[j][j]);
      mpz_divexact(f, h[j][j], g);
      ibz_mul(order, order, f);
      if (!ibz_is_one(f))
        for (int l = 0; l <= j; l++) ibz_mul(w[l], w[l], f);
      mpz_divexact(q, w[j], h[j][j]);
      for (int l = 0; l < j; l++) quat_submul(w[l], q, h[l][j]);
    }
    mpz_lcm(e, e, order);
  }
}

// r = the dual lattice {y : y . x in Z for all x in L} (dot product of coordinates on 1, i, j, k):
// for L = M / d it is d M^-T Z^4 = (d adj(M)^T) / det(M). M^T Z^4 lies in Z^4, so M^-T Z^4
// holds Z^4 and the integer lattice d adj(M)^T Z^4 holds d det Z^4: the Hermite modulus.
static void lattice_dual(quat_lattice_t& r, const quat_lattice_t& L) {
  ibz_scratch<2> s;
  ibz_t &det = s[0], &D = s[1];
  ibz_mat x(4, 4);
  lattice_adjugate(x, det, L);
  ibz_mat m(4, 4);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) ibz_mul(m(i, c), x(c, i), L.denom);
  ibz_mul(D, det, L.denom);
  quat_lattice_hnf_mod(r, det, m, D, false);
}

void quat_lattice_intersect(quat_lattice_t& r, const quat_lattice_t& a, const quat_lattice_t& b) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(a), "quat_lattice_intersect: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(b), "quat_lattice_intersect: a lattice not in normal form");
  // a ∩ b = (a* + b*)*.
  quat_lattice_t da, db;
  quat_lattice_init(da);
  quat_lattice_init(db);
  lattice_dual(da, a);
  lattice_dual(db, b);
  quat_lattice_add(da, da, db);
  lattice_dual(r, da);
  quat_lattice_finalize(db);
  quat_lattice_finalize(da);
}

// The product of basis vectors x = column ca of a and y = column cb of b, into column col of m:
// the sum of x_s y_t times the product of the units s, t of 1, i, j, k (a sign, and p for the
// products that pass through j^2 = -p), over the non-zero coordinates only (column c of a Hermite
// basis has c + 1 of them).
static void basis_product(ibz_mat& m, int col, const quat_lattice_t& a, int ca,
                          const quat_lattice_t& b, int cb, ibz_t (&p_terms)[4]) {
  // unit s times unit t = sign * (p if through) * unit[s][t].
  static constexpr int unit[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  static constexpr int sign[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, -1, -1, 1}, {1, 1, -1, -1}};
  static constexpr bool through_p[4][4] = {{false, false, false, false},
                                           {false, false, false, false},
                                           {false, false, true, true},
                                           {false, false, true, true}};
  for (int u = 0; u < 4; u++) {
    ibz_set(m(u, col), 0);
    ibz_set(p_terms[u], 0);
  }
  for (int s = 0; s <= ca; s++)
    for (int t = 0; t <= cb; t++) {
      ibz_t& acc = through_p[s][t] ? p_terms[unit[s][t]] : m(unit[s][t], col);
      if (sign[s][t] > 0)
        mpz_addmul(acc, a.basis[s][ca], b.basis[t][cb]);
      else
        mpz_submul(acc, a.basis[s][ca], b.basis[t][cb]);
    }
  for (int u = 0; u < 4; u++) mpz_addmul(m(u, col), p_terms[u], CHARACTERISTIC);
}

void quat_lattice_mul(quat_lattice_t& r, const quat_lattice_t& a, const quat_lattice_t& b) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(a), "quat_lattice_mul: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(b), "quat_lattice_mul: a lattice not in normal form");
  ibz_mat m(4, 16);
  quat_coords p_terms;
  for (int ca = 0; ca < 4; ca++)
    for (int cb = 0; cb < 4; cb++) basis_product(m, 4 * ca + cb, a, ca, b, cb, p_terms.z);
  // With e_a Z^4 in M_a and e_b Z^4 in M_b, the product M_a M_b holds M_a e_b Z^4, which holds
  // e_a e_b Z^4 (1 lies in Z^4 = Z<1, i, j, k>): the Hermite modulus, far below a maximal minor.
  ibz_scratch<3> s;
  ibz_mul(s[0], a.denom, b.denom);
  lattice_exponent(s[1], a);
  lattice_exponent(s[2], b);
  ibz_mul(s[1], s[1], s[2]);
  quat_lattice_hnf_mod(r, s[0], m, s[1], false);
}

void quat_lattice_conj(quat_lattice_t& r, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_conj: a lattice not in normal form");
  ibz_mat m(4, 4);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) {
      ibz_copy(m(i, c), L.basis[i][c]);
      if (i > 0) ibz_neg(m(i, c), m(i, c));
    }
  ibz_t D;
  ibz_init(D);
  lattice_det(D, L);
  quat_lattice_hnf_mod(r, L.denom, m, D, true);
  ibz_finalize(D);
}

bool quat_lattice_scalar_mul(quat_lattice_t& r, const ibq_t& s, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_scalar_mul: a lattice not in normal form");
  if (ibq_is_zero(s)) return false;
  // |num| M stays in Hermite form; only the denominator needs reducing again.
  ibz_scratch<3> t;
  ibz_t &num = t[0], &den = t[1], &g = t[2];
  mpz_abs(num, mpq_numref(s));
  mpz_mul(den, L.denom, mpq_denref(s));
  ibz_gcd(g, num, den);
  mpz_divexact(num, num, g);
  mpz_divexact(den, den, g);
  // gcd(den, num * entries) = gcd(den, entries) since gcd(num, den) = 1.
  ibz_copy(g, den);
  for (int i = 0; i < 4; i++)
    for (int c = i; c < 4; c++) ibz_gcd(g, g, L.basis[i][c]);
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 4; c++) {
      mpz_divexact(r.basis[i][c], L.basis[i][c], g);
      ibz_mul(r.basis[i][c], r.basis[i][c], num);
    }
  mpz_divexact(r.denom, den, g);
  return true;
}

bool quat_lattice_is_normal(const quat_lattice_t& L) {
  if (mpz_sgn(L.denom) <= 0) return false;
  ibz_t g;
  ibz_init(g);
  ibz_copy(g, L.denom);
  bool normal = true;
  for (int r = 0; r < 4 && normal; r++) {
    normal = mpz_sgn(L.basis[r][r]) > 0;
    for (int c = 0; c < 4 && normal; c++) {
      if (c < r) normal = ibz_is_zero(L.basis[r][c]);
      if (c > r) normal = mpz_sgn(L.basis[r][c]) >= 0 && ibz_cmp(L.basis[r][c], L.basis[r][r]) < 0;
      ibz_gcd(g, g, L.basis[r][c]);
    }
  }
  normal = normal && ibz_is_one(g);
  ibz_finalize(g);
  return normal;
}

// ---- Comparisons --------------------------------------------------------------------------------

bool quat_lattice_equal(const quat_lattice_t& a, const quat_lattice_t& b) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(a), "quat_lattice_equal: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(b), "quat_lattice_equal: a lattice not in normal form");
  if (ibz_cmp(a.denom, b.denom) != 0) return false;
  for (int i = 0; i < 4; i++)
    for (int c = i; c < 4; c++)
      if (ibz_cmp(a.basis[i][c], b.basis[i][c]) != 0) return false;
  return true;
}

// Whether the integer vector v / dv lies in L: L.denom v = dv M y for an integer y, solved by
// back-substitution on the upper triangular M.
static bool lattice_contains_vector(const quat_lattice_t& L, const ibz_t (&v)[4], const ibz_t& dv) {
  quat_coords y;
  ibz_scratch<3> s;
  ibz_t &acc = s[0], &piv = s[1], &rem = s[2];
  for (int i = 3; i >= 0; i--) {
    ibz_mul(acc, v[i], L.denom);
    for (int l = i + 1; l < 4; l++) {
      ibz_mul(piv, L.basis[i][l], y[l]);
      ibz_mul(piv, piv, dv);
      ibz_sub(acc, acc, piv);
    }
    ibz_mul(piv, L.basis[i][i], dv);
    ibz_div(y[i], rem, acc, piv);
    if (!ibz_is_zero(rem)) return false;
  }
  return true;
}

bool quat_lattice_contains_elem(const quat_lattice_t& L, const quat_elem_t& x) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_lattice_contains_elem: a denominator <= 0");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_contains_elem: a lattice not in normal form");
  return lattice_contains_vector(L, x.coord, x.denom);
}

bool quat_lattice_contains(const quat_lattice_t& super, const quat_lattice_t& sub) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(super), "quat_lattice_contains: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(sub), "quat_lattice_contains: a lattice not in normal form");
  quat_coords v;
  for (int c = 0; c < 4; c++) {
    for (int i = 0; i < 4; i++) ibz_copy(v[i], sub.basis[i][c]);
    if (!lattice_contains_vector(super, v.z, sub.denom)) return false;
  }
  return true;
}

void quat_lattice_covolume(ibq_t& vol, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_covolume: a lattice not in normal form");
  ibz_scratch<2> s;
  lattice_det(s[0], L);
  ibz_pow(s[1], L.denom, 4);
  (void)ibq_set(vol, s[0], s[1]);  // denom > 0
}

bool quat_lattice_index(ibz_t& index, const quat_lattice_t& sub, const quat_lattice_t& super) {
  if (!quat_lattice_contains(super, sub)) return false;
  ibq_t a, b;
  ibq_init(a);
  ibq_init(b);
  quat_lattice_covolume(a, sub);
  quat_lattice_covolume(b, super);
  ibq_div(a, a, b);
  const bool integral = ibq_to_ibz(index, a);  // an index of lattices is an integer
  ibq_finalize(b);
  ibq_finalize(a);
  return integral;
}

// ---- Orders -------------------------------------------------------------------------------------

// r = the intersection over the basis vectors b of L of the lattices generated by b_c b^-1
// (left) or b^-1 b_c (right), c = 0..3.
static void lattice_order(quat_lattice_t& r, const quat_lattice_t& L, bool left) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_left_order, quat_lattice_right_order: a lattice not in normal form");
  quat_elem_t b[4], inv, prod[4];
  for (int c = 0; c < 4; c++) {
    quat_elem_init(b[c]);
    quat_elem_init(prod[c]);
    quat_lattice_basis_elem(b[c], L, c);
  }
  quat_elem_init(inv);
  quat_lattice_t part;
  quat_lattice_init(part);
  for (int l = 0; l < 4; l++) {
    (void)quat_elem_inv(inv, b[l]);  // a basis vector is not 0
    for (int c = 0; c < 4; c++) {
      if (left)
        quat_elem_mul(prod[c], b[c], inv);
      else
        quat_elem_mul(prod[c], inv, b[c]);
    }
    (void)quat_lattice_from_generators(l == 0 ? r : part, prod, 4);  // L b^-1 has rank 4
    if (l > 0) quat_lattice_intersect(r, r, part);
  }
  quat_lattice_finalize(part);
  quat_elem_finalize(inv);
  for (int c = 0; c < 4; c++) {
    quat_elem_finalize(b[c]);
    quat_elem_finalize(prod[c]);
  }
}

void quat_lattice_left_order(quat_lattice_t& r, const quat_lattice_t& L) {
  lattice_order(r, L, true);
}

void quat_lattice_right_order(quat_lattice_t& r, const quat_lattice_t& L) {
  lattice_order(r, L, false);
}

bool quat_order_discriminant(ibz_t& disc, const quat_lattice_t& O) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(O), "quat_order_discriminant: a lattice not in normal form");
  ibq_t v;
  ibq_init(v);
  quat_lattice_covolume(v, O);
  mpz_mul_2exp(mpq_numref(v), mpq_numref(v), 2);
  mpz_mul(mpq_numref(v), mpq_numref(v), CHARACTERISTIC);
  mpq_canonicalize(v);
  const bool integral = ibq_to_ibz(disc, v);
  ibq_finalize(v);
  return integral;
}

}  // namespace iso254
