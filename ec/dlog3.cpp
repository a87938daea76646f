// The chunk solver of the 3-power logarithm: 39 trits, solved trit by trit against the eight
// non-zero points of the 3-torsion; and the constants of dlog.hpp checked against their
// definitions.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include "ec/jacobian_sw.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using ec_detail::sw_affine_t;
using ec_detail::sw_curve_t;

namespace {

constexpr int kF = 78;       // 3-power torsion exponent
constexpr int kN = 39;       // chunk length in trits
static_assert(kN == kF / 2);

// The constants of the header, recomputed from their definitions.
struct words4 {
  std::uint64_t w[4];
};
constexpr words4 pow3(int e) {
  words4 r{{1, 0, 0, 0}};
  for (int k = 0; k < e; ++k) {
    std::uint64_t carry = 0;
    for (auto& x : r.w) {
      const std::uint64_t d = x << 1, c1 = x >> 63;
      const std::uint64_t s = d + x, c2 = s < d;
      const std::uint64_t s2 = s + carry, c3 = s2 < s;
      carry = c1 + c2 + c3;
      x = s2;
    }
  }
  return r;
}
constexpr words4 half_floor(words4 a) {
  for (int i = 0; i < 4; ++i) a.w[i] = (a.w[i] >> 1) | (i < 3 ? a.w[i + 1] << 63 : 0);
  return a;
}
constexpr bool equal4(const words4& a, const std::uint64_t* b) {
  return a.w[0] == b[0] && a.w[1] == b[1] && a.w[2] == b[2] && a.w[3] == b[3];
}
static_assert(equal4(pow3(78), THREEpF), "THREEpF must be 3^78");
static_assert(equal4(half_floor(pow3(78)), THREEpFdiv2), "THREEpFdiv2 must be (3^78 - 1)/2");
static_assert(equal4(pow3(39), THREEpE), "THREEpE must be 3^39");

// The order in which the comparisons try the eight order-3 targets, as digit pairs (u, v).
constexpr int kCompareDigits[8][2] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {0, 1}, {0, 2}};

// The digit of the first of the eight targets (in compare order) equal to X; (0, 0) if none.
void digit_of(int& u, int& v, int k) {
  u = k < 0 ? 0 : kCompareDigits[k][0];
  v = k < 0 ? 0 : kCompareDigits[k][1];
}

// A trit read from a comparison, as a balanced digit: 2 stands for -1. With balanced digits
// e in {-1, 0, 1} the subtraction of a digit pair (e_u, e_v) is +-X, +-Y, +-(X + Y) or +-(X - Y),
// so four entries per level cover all eight pairs (negation is free).
constexpr int balanced(int u) { return u == 2 ? -1 : u; }

// True iff T is a point of order 3: finite, with [3]T = O.
bool is_order_3(const sw_affine_t& T, const sw_curve_t& c) {
  if (T.inf) return false;  // vartime: public point data
  jac_point_t J;
  ec_detail::sw_set_affine(J, T);
  ec_detail::sw_tpl(J, J, c);
  return fp2_is_zero(J.z);
}

// Affine tables of the balanced digit combinations at the levels k = 0..38 of the tripling tables,
// on the short-Weierstrass form, after one batched inversion.
struct sw_balanced_table {
  sw_affine_t C[kN][4];  // T_P[k], T_Q[k], T_P[k] + T_Q[k], T_P[k] - T_Q[k]

  // T_P, T_Q: entries 0..38 on the short-Weierstrass form.
  void build(const jac_point_t* T_P, const jac_point_t* T_Q, const sw_curve_t& c) {
    jac_point_t sums[kN][2];
    const jac_point_t* ptrs[4 * kN];
    for (int k = 0; k < kN; ++k) {
      ec_detail::sw_add(sums[k][0], T_P[k], T_Q[k], c);
      ec_detail::sw_sub(sums[k][1], T_P[k], T_Q[k], c);
      const jac_point_t* const v[4] = {&T_P[k], &T_Q[k], &sums[k][0], &sums[k][1]};
      for (int j = 0; j < 4; ++j) ptrs[4 * k + j] = v[j];
    }
    fp2_t scratch[2 * 4 * kN];
    ec_detail::sw_to_affine(&C[0][0], ptrs, 4 * kN, scratch);
  }
  // T_P[0] and T_Q[0] of order 3 with T_Q[0] != +-T_P[0] (their sum and difference finite): then
  // T_P[38] and T_Q[38] generate the 3^39-torsion.
  bool independent_order_3(const sw_curve_t& c) const {
    return is_order_3(C[0][0], c) && is_order_3(C[0][1], c) && !C[0][2].inf && !C[0][3].inf;
  }
  // [eu]T_P[k] + [ev]T_Q[k] = sign * at(...) for a non-zero balanced pair: the entry and the sign
  // (+1 or -1) that makes its first non-zero digit 1.
  const sw_affine_t& at(int& sign, int eu, int ev, int k) const {
    sign = eu != 0 ? eu : ev;
    eu *= sign;
    ev *= sign;
    return C[k][eu == 0 ? 1 : ev == 0 ? 0 : ev == 1 ? 2 : 3];
  }
};

// Costs for the strategy of a chunk (hundredths of one fp2_mul; bench_dlog, medians of 3, AMD
// EPYC): sw_tpl 1330, sw_msub 946, of which a point pays 8/9 on average (a zero digit subtracts
// nothing).
constexpr long kTplCost = 1330, kSubCost = 946 * 8 / 9;
constexpr ec_detail::dlog_strategy_t kStrategy = ec_detail::dlog_optimal_strategy(kTplCost, kSubCost);

// The operations of dlog_walk_vartime on the short-Weierstrass form: triplings, comparisons with
// the eight affine order-3 targets, and every digit subtraction one mixed addition or subtraction
// of a table entry. Collects the balanced digits and returns them in [0, 3^39).
class sw_strategy_ops {
 public:
  sw_strategy_ops(const sw_balanced_table& t, const sw_curve_t& c) : t_(t), c_(c) {
    tg_.count = 8;
    for (int k = 0; k < 8; ++k) {
      int sign;
      const sw_affine_t& e =
          t.at(sign, balanced(kCompareDigits[k][0]), balanced(kCompareDigits[k][1]), 0);
      tg_.x[k] = e.x;
      if (sign > 0) {
        tg_.y[k] = e.y;
      } else {
        fp2_neg(tg_.y[k], e.y);
      }
    }
  }
  void mul(jac_point_t& Q, const jac_point_t& P, int times) const {
    ec_detail::sw_tpl(Q, P, c_);
    for (int i = 1; i < times; ++i) ec_detail::sw_tpl(Q, Q, c_);
  }
  bool read(int, const jac_point_t& X) {
    int u, v;
    const int k = ec_detail::match_target_vartime(tg_, X);
    if (k < 0) in_span_ &= fp2_is_zero(X.z);  // vartime: public point data
    digit_of(u, v, k);
    eu_ = balanced(u);
    ev_ = balanced(v);
    sa_ += eu_ * pow_;
    sb_ += ev_ * pow_;
    pow_ *= 3;  // 3^39 after the last trit: |sa_|, |sb_| <= (3^39 - 1)/2 fit one signed word
    return (eu_ | ev_) != 0;
  }
  void sub_digit(jac_point_t& X, int h) const {
    int sign;
    const sw_affine_t& e = t_.at(sign, eu_, ev_, h);
    if (sign > 0) {  // vartime: digit of a public logarithm
      ec_detail::sw_msub(X, X, e, c_);
    } else {
      ec_detail::sw_madd(X, X, e, c_);
    }
  }
  // The digits as da, db in [0, 3^39); false, with da = db = 0, if a point read was neither a
  // target nor infinity.
  bool digits(std::uint64_t& da, std::uint64_t& db) const {
    da = !in_span_ ? 0 : static_cast<std::uint64_t>(sa_ < 0 ? sa_ + pow_ : sa_);  // vartime: public
    db = !in_span_ ? 0 : static_cast<std::uint64_t>(sb_ < 0 ? sb_ + pow_ : sb_);
    return in_span_;
  }

 private:
  const sw_balanced_table& t_;
  const sw_curve_t& c_;
  ec_detail::affine_targets_t tg_;
  int eu_ = 0, ev_ = 0;
  std::int64_t sa_ = 0, sb_ = 0, pow_ = 1;
  bool in_span_ = true;
};

// One chunk (see ec_dlog_3_step) by the optimal strategy, R on the short-Weierstrass form.
bool dlog_3_strategy(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                     const sw_balanced_table& t, const sw_curve_t& c) {
  sw_strategy_ops ops(t, c);
  jac_point_t stack[kN];
  stack[0] = R;
  ec_detail::dlog_walk_vartime(ops, stack, kStrategy, kN);
  return ops.digits(da, db);
}

}  // namespace

bool ec_dlog_3_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  // The tables on the short-Weierstrass form, then the affine combination table.
  const sw_curve_t c = ec_detail::make_sw_curve(A);
  jac_point_t T[2][kN], Rs;
  for (int k = 0; k < kN; ++k) {
    ec_detail::sw_from_montgomery(T[0][k], T_P[k], c);
    ec_detail::sw_from_montgomery(T[1][k], T_Q[k], c);
  }
  ec_detail::sw_from_montgomery(Rs, R, c);
  sw_balanced_table table;
  table.build(T[0], T[1], c);
  if (!table.independent_order_3(c)) {  // vartime: public tables
    da = db = 0;
    return false;
  }
  return dlog_3_strategy(da, db, Rs, table, c);
}

}  // namespace iso254
