// Discrete logarithm in the 2^126-torsion: four chunks of 32, 31, 32 and 31 bits, each solved bit by
// bit against points of order 2.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include "ec/jacobian_sw.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using ec_detail::sw_affine_t;
using ec_detail::sw_curve_t;

namespace {

constexpr int kF = 126;              // 2-power torsion exponent
constexpr int kE1 = kF / 2;          // 63: high half
constexpr int kE2 = (kF - kE1) / 2;  // 31
constexpr int kN0 = kF - kE1 - kE2;  // 32
constexpr int kWindow = kN0 / 2;     // 16
constexpr int kMaxChunk = 64;

static_assert(kE1 == 63 && kE2 == 31 && kN0 == 32 && kWindow == 16);

// The operations of a chunk solve on the short-Weierstrass form, with affine tables T[m] (m = 0, 1,
// 2 for P, Q, P + Q): mixed additions, doubling chains in modified Jacobian coordinates, and
// comparison targets T[m][0] that are already affine.
class sw_step_ops {
 public:
  sw_step_ops(const sw_affine_t* const T[3], const sw_curve_t& c) : T_{T[0], T[1], T[2]}, c_(c) {
    tg_.count = 3;
    for (int m = 0; m < 3; ++m) {
      tg_.x[m] = T[m][0].x;
      tg_.y[m] = T[m][0].y;
    }
  }
  int match(const jac_point_t& C) const { return ec_detail::match_target_vartime(tg_, C); }
  void dbl_chain(jac_point_t* out, std::ptrdiff_t stride, const jac_point_t& P, int count) const {
    ec_detail::sw_dbl_chain(out, stride, P, count, c_);
  }
  void set_entry(jac_point_t& R, int m, int k) const { ec_detail::sw_set_affine(R, T_[m][k]); }
  void add_entry(jac_point_t& R, const jac_point_t& P, int m, int k) const {
    ec_detail::sw_madd(R, P, T_[m][k], c_);
  }
  void sub_entry(jac_point_t& R, const jac_point_t& P, int m, int k) const {
    ec_detail::sw_msub(R, P, T_[m][k], c_);
  }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    ec_detail::sw_sub(R, P, Q, c_);
  }

 private:
  const sw_affine_t* T_[3];
  const sw_curve_t& c_;
  ec_detail::affine_targets_t tg_;
};

// Costs for the strategy of a chunk (hundredths of one fp2_mul; bench_dlog, medians of 3, AMD
// EPYC): one doubling of sw_dbl_times 728, sw_msub 946, of which a point pays 3/4 on average (a
// zero digit subtracts nothing).
constexpr long kDblCost = 728, kSubCost = 946 * 3 / 4;
constexpr ec_detail::dlog_strategy_t kStrategy = ec_detail::dlog_optimal_strategy(kDblCost, kSubCost);

// The operations of dlog_walk_vartime on the short-Weierstrass form: doubling chains, comparisons
// with the affine order-2 targets T[m][0], and every digit subtraction one mixed subtraction of a
// table entry. Collects the digits.
class sw_strategy_ops {
 public:
  sw_strategy_ops(const sw_affine_t* const T[3], const sw_curve_t& c) : T_{T[0], T[1], T[2]}, c_(c) {
    tg_.count = 3;
    for (int m = 0; m < 3; ++m) {
      tg_.x[m] = T[m][0].x;
      tg_.y[m] = T[m][0].y;
    }
  }
  void mul(jac_point_t& Q, const jac_point_t& P, int times) const {
    ec_detail::sw_dbl_times(Q, P, times, c_);
  }
  bool read(int j, const jac_point_t& X) {
    m_ = ec_detail::match_target_vartime(tg_, X);
    if (m_ < 0) {  // vartime: digit of a public logarithm
      in_span &= fp2_is_zero(X.z);
      return false;
    }
    da |= static_cast<std::uint64_t>(m_ != 1) << j;
    db |= static_cast<std::uint64_t>(m_ != 0) << j;
    return true;
  }
  void sub_digit(jac_point_t& X, int h) const { ec_detail::sw_msub(X, X, T_[m_][h], c_); }

  std::uint64_t da = 0, db = 0;
  bool in_span = true;  // every point read was a target or infinity

 private:
  const sw_affine_t* T_[3];
  const sw_curve_t& c_;
  ec_detail::affine_targets_t tg_;
  int m_ = -1;
};

// True iff T and U are two distinct points of order 2 (finite, y = 0): the 2^(n-1) multiples of
// two points of order 2^n that generate the 2^n-torsion (independent points of full order).
bool distinct_order_2(const sw_affine_t& T, const sw_affine_t& U) {
  return !T.inf && !U.inf && fp2_is_zero(T.y) && fp2_is_zero(U.y) && !fp2_is_equal(T.x, U.x);
}

// The windowed bit-by-bit solve of one chunk (ec_dlog_2_step). False, with da = db = 0, if a
// comparison point is neither a target nor infinity: R is not in the 2^n-torsion.
bool dlog_2_step_on(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, int n, int c,
                    const sw_step_ops& ops) {
  const std::uint64_t add_a[3] = {1, 0, 1}, add_b[3] = {0, 1, 1};
  std::uint64_t ra = 0, rb = 0;
  bool in_span = true;
  auto compare = [&ops, &in_span](const jac_point_t& C) {
    const int m = ops.match(C);
    if (m < 0) in_span &= fp2_is_zero(C.z);  // vartime: public point data
    return m;
  };

  const jac_point_t Rc = R;
  jac_point_t RT[kMaxChunk], Z[kMaxChunk];
  RT[n - 1] = Rc;
  ops.dbl_chain(&RT[n - 2], -1, Rc, n - 1);  // RT[i] = [2^(n-1-i)]R

  // Bit 0.
  int m = compare(RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m];
    rb += add_b[m];
    ops.set_entry(Z[0], m, n - 1);
    for (int j = 2; j < c; ++j) ops.set_entry(Z[j], m, j);
    ops.sub_entry(RT[0], RT[1], m, 1);
  } else {
    jac_init(Z[0]);
    for (int j = 2; j < c; ++j) jac_init(Z[j]);
    RT[0] = RT[1];
  }

  // Phase 1: the accumulators Z[j] = [2^(n-1-j)]Z[0] keep each step at a few additions.
  for (int i = 1; i <= c - 2; ++i) {
    jac_point_t tmp;
    ops.sub(tmp, RT[i + 1], Z[i + 1]);
    m = compare(RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ops.add_entry(Z[0], Z[0], m, n - 1 - i);
      for (int j = i + 2; j < c; ++j) ops.add_entry(Z[j], Z[j], m, j - i);
      ops.sub_entry(RT[0], tmp, m, 1);
    } else {
      RT[0] = tmp;
    }
  }

  // Phase 2: recompute the comparison point from R by doublings. The doublings of t = R - Z[0] are
  // kept: while no digit changes Z[0], the next comparison point is one of them.
  jac_point_t chain[kMaxChunk];
  int chain_len = -1;  // chain[k] = [2^k]t for k = 0..chain_len
  for (int i = c - 1; i <= n - 2; ++i) {
    m = compare(RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ops.add_entry(Z[0], Z[0], m, n - 1 - i);
    }
    const int need = n - 2 - i;
    if (m >= 0 || chain_len < need) {  // vartime: digit of a public logarithm
      ops.sub(chain[0], Rc, Z[0]);
      ops.dbl_chain(&chain[1], 1, chain[0], need);
      chain_len = need;
    }
    RT[0] = chain[need];
  }

  // Bit n - 1.
  m = compare(RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m] << (n - 1);
    rb += add_b[m] << (n - 1);
  }
  da = in_span ? ra : 0;
  db = in_span ? rb : 0;
  return in_span;
}

// The route of ec_dlog_2: the short-Weierstrass form, with only the table entries that are read
// kept, in affine form after one batched inversion: entries 0..31 (the chunk solves), 62 (the
// chunk corrections) and 125 (the basis itself), for P, Q and P + Q.
class sw_route {
 public:
  explicit sw_route(const ec_detail::lifted_t& L) : c_(ec_detail::make_sw_curve(L.A)) {
    jac_point_t X[3];
    ec_detail::sw_from_montgomery(X[0], L.P, c_);
    ec_detail::sw_from_montgomery(X[1], L.Q, c_);
    ec_detail::sw_from_montgomery(R_, L.R, c_);
    ec_detail::sw_add(X[2], X[0], X[1], c_);
    jac_point_t J[3][kKept];
    const jac_point_t* ptrs[3 * kKept];
    for (int m = 0; m < 3; ++m) {
      jac_point_t* const t = J[m];
      t[kBasis] = X[m];
      ec_detail::sw_dbl_times(t[kMid], X[m], kE1, c_);           // [2^63]X = T_X[62]
      ec_detail::sw_dbl_times(t[kN0 - 1], t[kMid], kE2, c_);     // T_X[31]
      ec_detail::sw_dbl_chain(&t[kN0 - 2], -1, t[kN0 - 1], kN0 - 1, c_);  // T_X[30..0]
      for (int k = 0; k < kKept; ++k) ptrs[m * kKept + k] = &t[k];
    }
    fp2_t scratch[2 * 3 * kKept];
    ec_detail::sw_to_affine(&T_[0][0], ptrs, 3 * kKept, scratch);
  }
  const jac_point_t& R() const { return R_; }
  bool basis_has_full_order() const { return distinct_order_2(T_[0][0], T_[1][0]); }
  void dbl_times(jac_point_t& Q, const jac_point_t& P, int times) const {
    ec_detail::sw_dbl_times(Q, P, times, c_);
  }
  void dblmul_mid(jac_point_t& V, std::uint64_t da, std::uint64_t db) const {
    ec_detail::sw_dblmul(V, T_[0][kMid], &da, T_[1][kMid], &db, T_[2][kMid], 1, c_);
  }
  void dblmul_basis(jac_point_t& W, const std::uint64_t k[2], const std::uint64_t l[2]) const {
    ec_detail::sw_dblmul(W, T_[0][kBasis], k, T_[1][kBasis], l, T_[2][kBasis], 2, c_);
  }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    ec_detail::sw_sub(R, P, Q, c_);
  }
  bool step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& V, int n) const {
    // The digits by the optimal strategy.
    const sw_affine_t* const T[3] = {T_[0], T_[1], T_[2]};
    sw_strategy_ops ops(T, c_);
    jac_point_t stack[kN0];
    stack[0] = V;
    ec_detail::dlog_walk_vartime(ops, stack, kStrategy, n);
    da = ops.da;
    db = ops.db;
    return ops.in_span;
  }

 private:
  static constexpr int kMid = kN0;        // slot of T_X[62]
  static constexpr int kBasis = kN0 + 1;  // slot of T_X[125] = X
  static constexpr int kKept = kN0 + 2;
  sw_curve_t c_;
  jac_point_t R_;
  sw_affine_t T_[3][kKept];
};

// The logarithm: the checks of the basis, chunks, their corrections, the digits put together and
// the canonical form. a and b stay zero until every check has passed.
bool dlog_2_on(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  for (int i = 0; i < 4; ++i) a[i] = b[i] = 0;

  ec_detail::lifted_t L;
  if (!ec_detail::lift_basis_vartime(L, B, R, E)) return false;  // vartime: public inputs
  const sw_route route(L);
  if (!route.basis_has_full_order()) return false;  // vartime: public inputs
  if (fp2_is_zero(L.R.z)) return true;               // vartime: R = O, logarithm (0, 0)

  // Chunk 0 (bits 0..31). Its first comparison point is [2^125]R: a point of order 2 or O exactly
  // when R lies in the 2^126-torsion, which the basis spans.
  jac_point_t V;
  std::uint64_t d0a, d0b, d1a, d1b, d2a, d2b, d3a, d3b;
  route.dbl_times(V, route.R(), kE1 + kE2);
  if (!route.step(d0a, d0b, V, kN0)) return false;  // vartime: R outside the span

  // Chunk 1 (bits 32..62): [2^63](R - [d0]) lies in the span of [2^95]P, [2^95]Q.
  jac_point_t R2;
  route.dbl_times(R2, route.R(), kE1);
  route.dblmul_mid(V, d0a, d0b);
  route.sub(V, R2, V);
  if (!route.step(d1a, d1b, V, kE2)) return false;  // vartime: public data

  // Low halves lo = d0 + d1 * 2^32.
  std::uint64_t lo_a[4], lo_b[4], two32[4] = {1, 0, 0, 0};
  mp_shiftl(two32, kN0, 4);
  const std::uint64_t d1a_w[2] = {d1a, 0}, d1b_w[2] = {d1b, 0};
  mp_mul2(lo_a, two32, d1a_w);
  mp_mul2(lo_b, two32, d1b_w);
  const std::uint64_t d0a_w[4] = {d0a, 0, 0, 0}, d0b_w[4] = {d0b, 0, 0, 0};
  ec_detail::mp_add4(lo_a, lo_a, d0a_w);
  ec_detail::mp_add4(lo_b, lo_b, d0b_w);

  // W = R - [lo_a]P - [lo_b]Q = [2^63]([hi_a]P + [hi_b]Q).
  jac_point_t W;
  route.dblmul_basis(W, lo_a, lo_b);
  route.sub(W, route.R(), W);

  // Chunk 2 (bits 63..94).
  route.dbl_times(V, W, kE2);
  if (!route.step(d2a, d2b, V, kN0)) return false;  // vartime: public data

  // Chunk 3 (bits 95..125).
  route.dblmul_mid(V, d2a, d2b);
  route.sub(V, W, V);
  if (!route.step(d3a, d3b, V, kE2)) return false;  // vartime: public data

  // High halves hi = (d2 + d3 * 2^32) * 2^63.
  std::uint64_t hi_a[4] = {d3a, 0, 0, 0}, hi_b[4] = {d3b, 0, 0, 0};
  mp_shiftl(hi_a, kN0, 4);
  mp_shiftl(hi_b, kN0, 4);
  const std::uint64_t d2a_w[4] = {d2a, 0, 0, 0}, d2b_w[4] = {d2b, 0, 0, 0};
  ec_detail::mp_add4(hi_a, hi_a, d2a_w);
  ec_detail::mp_add4(hi_b, hi_b, d2b_w);
  mp_shiftl(hi_a, kE1, 4);
  mp_shiftl(hi_b, kE1, 4);

  ec_detail::mp_add4(a, lo_a, hi_a);
  ec_detail::mp_add4(b, lo_b, hi_b);

  // Canonical form: of +-(a, b) mod 2^126 keep a <= 2^125, and b <= 2^125 when a is its own
  // negative (0 or 2^125).
  const bool a_le = ec_detail::mp_cmp4_vartime(a, TWOpFm1) <= 0;
  const bool b_le = ec_detail::mp_cmp4_vartime(b, TWOpFm1) <= 0;
  const bool a_self_neg = ec_detail::mp_is_zero4(a) || ec_detail::mp_cmp4_vartime(a, TWOpFm1) == 0;
  if (a_le && (b_le || !a_self_neg)) return true;  // vartime: public scalars
  std::uint64_t t[4] = {TWOpFm1[0], TWOpFm1[1], TWOpFm1[2], TWOpFm1[3]};
  mp_shiftl(t, 1, 4);  // 2^126
  if (!ec_detail::mp_is_zero4(a)) ec_detail::mp_sub4(a, t, a);
  if (!ec_detail::mp_is_zero4(b)) ec_detail::mp_sub4(b, t, b);
  return true;
}

}  // namespace

bool ec_dlog_2_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, int n, int c,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const jac_point_t* T_PQ,
                    const fp2_t& A) {
  da = db = 0;
  if (n < 2 || n > kMaxChunk || c < 2 || c > n) return false;  // vartime: public lengths
  // The tables in affine form (one batched inversion), then shifted to the short-Weierstrass form.
  const sw_curve_t sc = ec_detail::make_sw_curve(A);
  const jac_point_t* const in[3] = {T_P, T_Q, T_PQ};
  const jac_point_t* ptrs[3 * kMaxChunk];
  for (int m = 0; m < 3; ++m) {
    for (int k = 0; k < n; ++k) ptrs[m * n + k] = &in[m][k];
  }
  sw_affine_t T[3 * kMaxChunk];
  fp2_t scratch[2 * 3 * kMaxChunk];
  ec_detail::sw_to_affine(T, ptrs, static_cast<std::size_t>(3 * n), scratch);
  for (int k = 0; k < 3 * n; ++k) fp2_add(T[k].x, T[k].x, sc.A3);
  if (!distinct_order_2(T[0], T[n])) return false;  // vartime: public tables
  jac_point_t Rs;
  ec_detail::sw_from_montgomery(Rs, R, sc);
  const sw_affine_t* const tables[3] = {T, T + n, T + 2 * n};
  return dlog_2_step_on(da, db, Rs, n, c, sw_step_ops(tables, sc));
}

bool ec_dlog_2(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  return dlog_2_on(a, b, B, R, E);
}

}  // namespace iso254
