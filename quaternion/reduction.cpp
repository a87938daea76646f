// Exact LLL reduction under the reduced norm, and enumeration of short elements.
#include <algorithm>
#include <cmath>
#include <utility>

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/reduction.hpp>

#include "quaternion/quat_internal.hpp"

namespace iso254 {
namespace {

// Gram-Schmidt data of the integral LLL, 1-indexed as in Cohen's Algorithm 2.6.7: the basis
// vectors b[1..4] (integer coordinates on 1, i, j, k; the lattice's denominator apart),
// d[0..4] (d[k] = the Gram determinant of b[1..k]) and lambda[k][j] = d[j] mu_kj for j < k.
struct lll_state {
  ibz_t b[5][4];
  ibz_t d[5];
  ibz_t lambda[5][5];
  ibz_t t, u, v;  // scratch
  lll_state() { each([](ibz_t& z) { ibz_stock_take(z[0]); }); }
  ~lll_state() { each([](ibz_t& z) { ibz_stock_give(z[0]); }); }
  lll_state(const lll_state&) = delete;
  lll_state& operator=(const lll_state&) = delete;

 private:
  template <class F>
  void each(F f) {
    for (auto& x : b)
      for (auto& y : x) f(y);
    for (auto& x : d) f(x);
    for (auto& x : lambda)
      for (auto& y : x) f(y);
    f(t);
    f(u);
    f(v);
  }
};

// r = x0 y0 + x1 y1 + p (x2 y2 + x3 y3), the bilinear form of nrd (r must not alias x or y).
void norm_form(ibz_t& r, const ibz_t (&x)[4], const ibz_t (&y)[4]) {
  ibz_mul(r, x[2], y[2]);
  mpz_addmul(r, x[3], y[3]);
  ibz_mul(r, r, CHARACTERISTIC);
  mpz_addmul(r, x[0], y[0]);
  mpz_addmul(r, x[1], y[1]);
}

// RED(k, l): size-reduce b_k against b_l.
void lll_red(lll_state& s, int k, int l) {
  mpz_mul_2exp(s.t, s.lambda[k][l], 1);
  mpz_abs(s.t, s.t);
  if (ibz_cmp(s.t, s.d[l]) <= 0) return;
  // q = round(lambda / d) = floor((2 lambda + d) / (2 d)).
  ibz_t& q = s.u;
  mpz_mul_2exp(s.t, s.lambda[k][l], 1);
  ibz_add(s.t, s.t, s.d[l]);
  mpz_mul_2exp(s.v, s.d[l], 1);
  mpz_fdiv_q(q, s.t, s.v);
  for (int i = 0; i < 4; i++) quat_submul(s.b[k][i], q, s.b[l][i]);
  quat_submul(s.lambda[k][l], q, s.d[l]);
  for (int i = 1; i < l; i++) quat_submul(s.lambda[k][i], q, s.lambda[l][i]);
}

// SWAPI(k): exchange b_k and b_(k-1) and update the Gram-Schmidt data.
void lll_swap(lll_state& s, int k, int kmax) {
  for (int i = 0; i < 4; i++) ibz_swap(s.b[k][i], s.b[k - 1][i]);
  for (int j = 1; j <= k - 2; j++) ibz_swap(s.lambda[k][j], s.lambda[k - 1][j]);
  const ibz_t& lam = s.lambda[k][k - 1];
  ibz_t& B = s.v;
  // B = (d_(k-2) d_k + lambda^2) / d_(k-1)
  ibz_mul(B, s.d[k - 2], s.d[k]);
  mpz_addmul(B, lam, lam);
  mpz_divexact(B, B, s.d[k - 1]);
  for (int i = k + 1; i <= kmax; i++) {
    ibz_copy(s.t, s.lambda[i][k]);
    // lambda_ik = (d_k lambda_i,k-1 - lambda t) / d_(k-1)
    ibz_mul(s.u, s.d[k], s.lambda[i][k - 1]);
    quat_submul(s.u, lam, s.t);
    mpz_divexact(s.lambda[i][k], s.u, s.d[k - 1]);
    // lambda_i,k-1 = (B t + lambda lambda_ik) / d_k
    ibz_mul(s.u, B, s.t);
    mpz_addmul(s.u, lam, s.lambda[i][k]);
    mpz_divexact(s.lambda[i][k - 1], s.u, s.d[k]);
  }
  ibz_copy(s.d[k - 1], B);
}

// Cohen, Algorithm 2.6.7 (integral LLL, de Weger), with delta = 99/100 and the Gram matrix of
// nrd computed from the basis vectors b[1..4] as they change; on a basis that fp_lll_reduce has
// reduced it mostly computes the exact Gram-Schmidt data.
void integral_lll(lll_state& s) {
  constexpr unsigned long delta_num = 99, delta_den = 100;
  ibz_set(s.d[0], 1);
  norm_form(s.d[1], s.b[1], s.b[1]);
  int k = 2, kmax = 1;
  ibz_scratch<2> w;
  while (k <= 4) {
    if (k > kmax) {  // incremental Gram-Schmidt
      kmax = k;
      for (int j = 1; j <= k; j++) {
        ibz_t& u = j < k ? s.lambda[k][j] : s.d[k];
        norm_form(u, s.b[k], s.b[j]);
        for (int i = 1; i < j; i++) {
          ibz_mul(u, u, s.d[i]);
          quat_submul(u, s.lambda[k][i], s.lambda[j][i]);
          mpz_divexact(u, u, s.d[i - 1]);
        }
      }
    }
    lll_red(s, k, k - 1);
    // Lovasz: swap if den d_k d_(k-2) < num d_(k-1)^2 - den lambda^2.
    ibz_mul(w[0], s.d[k], s.d[k - 2]);
    mpz_mul_ui(w[0], w[0], delta_den);
    ibz_mul(w[1], s.d[k - 1], s.d[k - 1]);
    mpz_mul_ui(w[1], w[1], delta_num);
    ibz_mul(s.t, s.lambda[k][k - 1], s.lambda[k][k - 1]);
    mpz_submul_ui(w[1], s.t, delta_den);
    if (ibz_cmp(w[0], w[1]) < 0) {
      lll_swap(s, k, kmax);
      if (k > 2) k--;
    } else {
      for (int l = k - 2; l >= 1; l--) lll_red(s, k, l);
      k++;
    }
  }
}

// Floating-point LLL on the exact Gram matrix (the L^2 approach of Nguyen and Stehle, lazy size
// reduction), on the basis vectors b[1..4] of s: the Gram-Schmidt data are doubles computed from
// the Gram entries, each computed exactly from the vectors and rounded once (scaled by a common
// power of two 2^-shift, chosen at the start so that the largest entry lies below 2^960; the
// Gram-Schmidt data only scale along), again when it is next needed after a vector changes.
// Internal parameters delta = 0.995 and eta = 0.505 leave a margin over the guaranteed 0.99 and
// 0.51 for the rounding errors (a few units of 2^-53 relative: the inputs of the Gram-Schmidt
// step are rounded to doubles, and dimension 4 loses almost nothing beyond that).
class fp_lll {
 public:
  explicit fp_lll(lll_state& s) : s_(s) {
    ibz_stock_take(X_[0]);
    ibz_stock_take(dot_[0]);
  }
  ~fp_lll() {
    ibz_stock_give(X_[0]);
    ibz_stock_give(dot_[0]);
  }
  fp_lll(const fp_lll&) = delete;
  fp_lll& operator=(const fp_lll&) = delete;

  // False if it gave up (after MAX_STEPS steps, or on a Gram-Schmidt norm that is not positive
  // in double: a range or precision it lacks): the basis is then still a basis of the lattice,
  // only not reduced.
  bool run() {
    constexpr double delta = 0.995;
    choose_shift();
    gso_row(1);
    if (!gso_norm_valid(1)) return false;
    int k = 2;
    while (k <= 4) {
      if (!size_reduce(k)) return false;
      const double m = mu_[k][k - 1];
      if (delta * r_[k - 1][k - 1] > r_[k][k] + m * m * r_[k - 1][k - 1]) {
        swap(k);
        gso_row(k - 1);
        if (k == 2 && !gso_norm_valid(1)) return false;
        if (k > 2) k--;
      } else {
        k++;
      }
    }
    return true;
  }

 private:
  static constexpr int MAX_STEPS = 100000;
  static constexpr long TOP_EXPONENT = 960;  // 2^63 of headroom below DBL_MAX

  // shift = a bound on the bit size of the Gram entries less TOP_EXPONENT, or 0 when that is
  // negative: |<b_k, b_i>| <= 2 B^2 + 2 p B^2 < 2^(2 bits(B) + bits(p) + 2) for coordinates of
  // absolute value at most B.
  void choose_shift() {
    std::size_t bits = 0;
    for (int k = 1; k <= 4; k++)
      for (const auto& x : s_.b[k]) bits = std::max(bits, mpz_sizeinbase(x, 2));
    const long top = 2 * static_cast<long>(bits) + static_cast<long>(mpz_sizeinbase(CHARACTERISTIC, 2)) + 2;
    shift_ = std::max(0L, top - TOP_EXPONENT);
  }

  // z 2^-shift rounded to a double (truncated mantissa; 0 below the double range).
  double scaled(const ibz_t& z) const {
    if (shift_ == 0) return mpz_get_d(z);
    long e;
    const double m = mpz_get_d_2exp(&e, z);
    return std::ldexp(m, static_cast<int>(std::max(e - shift_, -2000L)));
  }

  // g[k][i] = g[i][k] = <b_k, b_i> 2^-shift, computed exactly and rounded when not fresh.
  double gram(int k, int i) {
    if (!fresh_[k][i]) {
      norm_form(dot_, s_.b[k], s_.b[i]);
      g_[k][i] = g_[i][k] = scaled(dot_);
      fresh_[k][i] = fresh_[i][k] = true;
    }
    return g_[k][i];
  }

  // b_k has changed: its Gram entries are stale.
  void stale(int k) {
    for (int i = 1; i <= 4; i++) fresh_[k][i] = fresh_[i][k] = false;
  }

  // r_kj = <b_k, b*_j> and mu_kj = r_kj / r_jj for j < k, r_kk = |b*_k|^2.
  void gso_row(int k) {
    for (int j = 1; j <= k; j++) {
      double r = gram(k, j);
      for (int l = 1; l < j; l++) r -= mu_[j][l] * r_[k][l];
      r_[k][j] = r;
      if (j < k) mu_[k][j] = r / r_[j][j];
    }
  }

  // Whether r_kk is positive and finite (else the double range or precision has lost it).
  bool gso_norm_valid(int k) const { return r_[k][k] > 0 && std::isfinite(r_[k][k]); }

  // Size-reduces b_k; false once the steps run out. r_kk may come out 0 or negative when the
  // rounding of the Gram entries exceeds it (b_k almost in the span of b_1..b_(k-1)): the Lovasz
  // test then swaps, as it should for so small an r_kk; the run continues without dividing by it.
  bool size_reduce(int k) {
    constexpr double eta = 0.505;
    for (;;) {
      if (++steps_ > MAX_STEPS) return false;
      gso_row(k);
      bool reduced = true;
      for (int j = 1; j < k; j++) reduced = reduced && std::fabs(mu_[k][j]) <= eta;
      if (reduced) return true;
      for (int j = k - 1; j >= 1; j--) {
        if (std::fabs(mu_[k][j]) <= 0.5) continue;
        const double x = std::nearbyint(mu_[k][j]);
        if (!std::isfinite(x)) return false;
        mpz_set_d(X_, x);  // exact: x is an integer
        for (int i = 0; i < 4; i++) quat_submul(s_.b[k][i], X_, s_.b[j][i]);
        for (int l = 1; l < j; l++) mu_[k][l] -= x * mu_[j][l];
        mu_[k][j] -= x;
      }
      stale(k);
    }
  }

  // Exchange b_k and b_(k-1): the rows and columns k and k - 1 of the Gram matrix (and their
  // freshness) trade places.
  void swap(int k) {
    for (int i = 0; i < 4; i++) ibz_swap(s_.b[k][i], s_.b[k - 1][i]);
    for (int i = 1; i <= 4; i++) {
      std::swap(g_[k][i], g_[k - 1][i]);
      std::swap(fresh_[k][i], fresh_[k - 1][i]);
    }
    for (int i = 1; i <= 4; i++) {
      std::swap(g_[i][k], g_[i][k - 1]);
      std::swap(fresh_[i][k], fresh_[i][k - 1]);
    }
  }

  lll_state& s_;
  ibz_t X_, dot_;
  long shift_ = 0;
  double g_[5][5] = {}, r_[5][5] = {}, mu_[5][5] = {};
  bool fresh_[5][5] = {};
  int steps_ = 0;
};

// b[1..4] = the basis of L (its integer columns).
void load_basis(lll_state& s, const quat_lattice_t& L) {
  for (int c = 0; c < 4; c++)
    for (int i = 0; i < 4; i++) ibz_copy(s.b[c + 1][i], L.basis[i][c]);
}

// The reduced basis of L with its exact Gram-Schmidt data.
void lll_reduce(lll_state& s, const quat_lattice_t& L) {
  load_basis(s, L);
  (void)fp_lll(s).run();  // the integral LLL finishes whatever it left
  integral_lll(s);
}

// Depth-first enumeration of the x in Z^4 \ {0} with Q(sum x_i b_i) <= bound, where
// Q = sum_i B_i (x_i + sum_(j>i) mu_ji x_j)^2, B_i = d_i / d_(i-1), mu_ji = lambda_ji / d_i.
// visit(x, Q) is called for each such x and may lower bound; it returns true to stop.
template <class Visit>
class enumerator {
 public:
  enumerator(const lll_state& s, ibq_t& bound, Visit visit) : s_(s), bound_(bound), visit_(visit) {
    for (auto& x : x_) ibz_init(x);
    for (auto& q : tmp_) ibq_init(q);
    for (int i = 1; i <= 4; i++) {
      ibq_init(B_[i]);
      (void)ibq_set(B_[i], s.d[i], s.d[i - 1]);  // d_(i-1) > 0
      for (int j = i + 1; j <= 4; j++) {
        ibq_init(mu_[j][i]);
        (void)ibq_set(mu_[j][i], s.lambda[j][i], s.d[i]);
      }
    }
  }
  ~enumerator() {
    for (auto& x : x_) ibz_finalize(x);
    for (auto& q : tmp_) ibq_finalize(q);
    for (int i = 1; i <= 4; i++) {
      ibq_finalize(B_[i]);
      for (int j = i + 1; j <= 4; j++) ibq_finalize(mu_[j][i]);
    }
  }
  enumerator(const enumerator&) = delete;
  enumerator& operator=(const enumerator&) = delete;

  void run() {
    ibq_t zero;
    ibq_init(zero);
    (void)level(4, zero);
    ibq_finalize(zero);
  }

 private:
  // Q of the partial point at level i: partial + B_i (x_i - c)^2, into out.
  void term(ibq_t& out, const ibq_t& partial, int i, const ibq_t& c) {
    mpq_set_z(out, x_[i]);
    ibq_sub(out, out, c);
    ibq_mul(out, out, out);
    ibq_mul(out, out, B_[i]);
    ibq_add(out, out, partial);
  }

  // Walk x_i outward from start in steps of dir while the partial value stays within bound.
  bool walk(int i, const ibq_t& partial, const ibq_t& c, const ibz_t& start, long dir) {
    ibq_t q;
    ibq_init(q);
    bool stop = false;
    for (ibz_copy(x_[i], start);; dir > 0 ? mpz_add_ui(x_[i], x_[i], 1) : mpz_sub_ui(x_[i], x_[i], 1)) {
      term(q, partial, i, c);
      if (ibq_cmp(q, bound_) > 0) break;
      if (i > 1) {
        stop = level(i - 1, q);
      } else if (!all_zero()) {
        stop = visit_(x_, q, bound_);
      }
      if (stop) break;
    }
    ibq_finalize(q);
    return stop;
  }

  bool level(int i, const ibq_t& partial) {
    // c = -sum_(j>i) mu_ji x_j; the admissible x_i form an interval around c.
    ibq_t c;
    ibq_init(c);
    ibq_t& t = tmp_[i - 1];
    for (int j = i + 1; j <= 4; j++) {
      mpq_set_z(t, x_[j]);
      ibq_mul(t, t, mu_[j][i]);
      ibq_sub(c, c, t);
    }
    ibz_t lo, hi;
    ibz_init(lo);
    ibz_init(hi);
    mpz_fdiv_q(lo, mpq_numref(c), mpq_denref(c));
    mpz_add_ui(hi, lo, 1);
    const bool stop = walk(i, partial, c, lo, -1) || walk(i, partial, c, hi, +1);
    ibz_set(x_[i], 0);
    ibz_finalize(hi);
    ibz_finalize(lo);
    ibq_finalize(c);
    return stop;
  }

  bool all_zero() const {
    for (int i = 1; i <= 4; i++)
      if (!ibz_is_zero(x_[i])) return false;
    return true;
  }

  const lll_state& s_;
  ibq_t& bound_;
  Visit visit_;
  ibz_t x_[5];
  ibq_t B_[5], mu_[5][5], tmp_[4];
};

// x = (sum_i c_i b_i) / denom for the integer combination c[1..4].
void combine(quat_elem_t& x, const lll_state& s, const ibz_t (&c)[5], const ibz_t& denom) {
  for (int i = 0; i < 4; i++) {
    ibz_set(x.coord[i], 0);
    for (int l = 1; l <= 4; l++) mpz_addmul(x.coord[i], c[l], s.b[l][i]);
  }
  ibz_copy(x.denom, denom);
  (void)quat_elem_normalize(x);
}

}  // namespace

void quat_lattice_lll(quat_elem_t (&basis)[4], const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_lll: a lattice not in normal form");
  lll_state s;
  load_basis(s, L);
  if (!fp_lll(s).run()) integral_lll(s);  // exact, always terminates
  for (int c = 0; c < 4; c++) {
    for (int i = 0; i < 4; i++) ibz_copy(basis[c].coord[i], s.b[c + 1][i]);
    ibz_copy(basis[c].denom, L.denom);
    (void)quat_elem_normalize(basis[c]);
  }
}

void quat_lattice_least_norm(quat_elem_t& x, ibq_t& norm, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_least_norm: a lattice not in normal form");
  lll_state s;
  lll_reduce(s, L);
  // Start from b_1 (the bound Q(b_1) = d_1) and lower the bound at each shorter vector.
  ibq_t bound;
  ibq_init(bound);
  mpq_set_z(bound, s.d[1]);
  ibz_t best[5];
  for (auto& z : best) ibz_init(z);
  ibz_set(best[1], 1);
  auto visit = [&best](const ibz_t (&c)[5], const ibq_t& q, ibq_t& bnd) {
    if (ibq_cmp(q, bnd) < 0) {
      ibq_copy(bnd, q);
      for (int i = 1; i <= 4; i++) ibz_copy(best[i], c[i]);
    }
    return false;
  };
  enumerator<decltype(visit)>(s, bound, visit).run();
  combine(x, s, best, L.denom);
  quat_elem_norm(norm, x);
  for (auto& z : best) ibz_finalize(z);
  ibq_finalize(bound);
}

bool quat_lattice_find_norm(quat_elem_t& x, const quat_lattice_t& L, const ibq_t& target) {
  // nrd(v / denom) = Q(v) / denom^2: the integer Q sought is target denom^2.
  ibq_t bound;
  ibq_init(bound);
  ibz_t d2;
  ibz_init(d2);
  ibz_mul(d2, L.denom, L.denom);
  mpq_set_z(bound, d2);
  ibq_mul(bound, bound, target);
  bool found = false;
  if (ibq_is_ibz(bound)) {
    lll_state s;
    lll_reduce(s, L);
    ibz_t hit[5];
    for (auto& z : hit) ibz_init(z);
    ibq_t goal;
    ibq_init(goal);
    ibq_copy(goal, bound);
    auto visit = [&](const ibz_t (&c)[5], const ibq_t& q, ibq_t&) {
      if (ibq_cmp(q, goal) != 0) return false;
      for (int i = 1; i <= 4; i++) ibz_copy(hit[i], c[i]);
      found = true;
      return true;
    };
    enumerator<decltype(visit)>(s, bound, visit).run();
    if (found) combine(x, s, hit, L.denom);
    ibq_finalize(goal);
    for (auto& z : hit) ibz_finalize(z);
  }
  ibz_finalize(d2);
  ibq_finalize(bound);
  return found;
}

void quat_left_ideal_reduce(quat_elem_t (&basis)[4], const quat_left_ideal_t& I) {
  quat_lattice_lll(basis, I.lattice);
}

void quat_left_ideal_least_norm(quat_elem_t& x, ibq_t& q_min, const quat_left_ideal_t& I) {
  quat_lattice_least_norm(x, q_min, I.lattice);
  ibq_div(q_min, q_min, I.norm);
}

}  // namespace iso254
