// Discrete logarithm in the 3^78-torsion: two chunks of 39 trits, each solved trit by trit against
// the eight non-zero points of the 3-torsion.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include "ec/jacobian_sw.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using dlog_detail::jac_sub_vartime;
using dlog_detail::sw_affine_t;
using dlog_detail::sw_curve_t;
using dlog_detail::tpl_fast_vartime;

void dlog_detail::tpl_fast_vartime(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c) {
  if (c.a4_is_one) {  // A = 0: the two forms coincide
    sw_tpl(Q, P, c);
    return;
  }
  sw_from_montgomery(Q, P, c);
  sw_tpl(Q, Q, c);
  sw_to_montgomery(Q, Q, c);  // the canonical infinity stays canonical (Z = 0)
}

namespace {

constexpr int kF = 78;       // 3-power torsion exponent
constexpr int kN = 39;       // chunk length in trits
constexpr int kWindow = 19;  // floor(39 / 2)
static_assert(kN == kF / 2 && kWindow == kN / 2);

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

// The six combinations of a pair (X, Y), built as S = X + Y, S + Y, S + X, [2]S, [2]X, [2]Y.
struct combos_t {
  jac_point_t X, Y;     // (1, 0), (0, 1)
  jac_point_t XY;       // (1, 1)
  jac_point_t X2Y;      // (1, 2)
  jac_point_t X2_Y;     // (2, 1)
  jac_point_t X2_2Y;    // (2, 2)
  jac_point_t X2;       // (2, 0)
  jac_point_t Y2;       // (0, 2)
};

// Slot of the digit pair (u, v) != (0, 0) in a combos_t (in the order of its members), and the
// order in which the comparisons try the eight order-3 targets.
constexpr int kSlot[3][3] = {{-1, 1, 7}, {0, 2, 3}, {6, 4, 5}};
constexpr int kCompareDigits[8][2] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {0, 1}, {0, 2}};

template <class Add, class Dbl>
void build_combos(combos_t& s, const jac_point_t& X, const jac_point_t& Y, Add add, Dbl dbl) {
  s.X = X;
  s.Y = Y;
  add(s.XY, X, Y);
  add(s.X2Y, s.XY, Y);
  add(s.X2_Y, s.XY, X);
  dbl(s.X2_2Y, s.XY);
  dbl(s.X2, X);
  dbl(s.Y2, Y);
}

const jac_point_t* const* combo_slots(const combos_t& s, const jac_point_t* (&all)[8]) {
  const jac_point_t* const v[8] = {&s.X, &s.Y, &s.XY, &s.X2Y, &s.X2_Y, &s.X2_2Y, &s.X2, &s.Y2};
  for (int k = 0; k < 8; ++k) all[k] = v[k];
  return all;
}

// [u]X + [v]Y for a non-zero digit pair.
const jac_point_t& combo(const combos_t& s, int u, int v) {
  const jac_point_t* all[8];
  return *combo_slots(s, all)[kSlot[u][v]];
}

// The digit of the first of the eight targets (in compare order) equal to X; (0, 0) if none.
void digit_of(int& u, int& v, int k) {
  u = k < 0 ? 0 : kCompareDigits[k][0];
  v = k < 0 ? 0 : kCompareDigits[k][1];
}

// The operations of a chunk solve on the Montgomery form, tables T_P, T_Q projective. The
// previous route (kLiteral false) triples with tpl_fast_vartime and compares with affine targets;
// the literal route uses TPL, is_jac_equal and, in phase 2, triples the digit combination of the
// chunk basis instead of reading it from the tables: the same digits, more work.
template <bool kLiteral>
class montgomery_step_ops {
 public:
  montgomery_step_ops(const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A)
      : T_P_(T_P), T_Q_(T_Q), A_(A), c_(dlog_detail::make_sw_curve(A)) {
    auto add = [this](jac_point_t& r, const jac_point_t& p, const jac_point_t& q) { ADD(r, p, q, A_); };
    auto dbl = [this](jac_point_t& r, const jac_point_t& p) { DBL(r, p, A_); };
    build_combos(base_, T_P[kN - 1], T_Q[kN - 1], add, dbl);
    build_combos(targets_, T_P[0], T_Q[0], add, dbl);
    build_combos(step_, T_P[1], T_Q[1], add, dbl);
    const jac_point_t* tpts[8];
    for (int k = 0; k < 8; ++k) tpts[k] = &combo(targets_, kCompareDigits[k][0], kCompareDigits[k][1]);
    dlog_detail::affine_targets_vartime(tg_, tpts, 8);
  }
  void compare(int& u, int& v, const jac_point_t& X) const {
    if constexpr (kLiteral) {
      for (int k = 0; k < 8; ++k) {
        if (is_jac_equal(X, combo(targets_, kCompareDigits[k][0], kCompareDigits[k][1]))) {
          digit_of(u, v, k);  // vartime: public point data
          return;
        }
      }
      u = v = 0;
    } else {
      digit_of(u, v, dlog_detail::match_target_vartime(tg_, X));
    }
  }
  void tri(jac_point_t& Q, const jac_point_t& P) const {
    if constexpr (kLiteral) {
      TPL(Q, P, A_);
    } else {
      tpl_fast_vartime(Q, P, c_);
    }
  }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    jac_sub_vartime(R, P, Q, A_);
  }
  // Z = [u]T_P[k] + [v]T_Q[k] (k = 38: the chunk basis; 2 <= k <= 18: the accumulators).
  void set_digit(jac_point_t& Z, int u, int v, int k) const {
    if (k == kN - 1) {
      Z = combo(base_, u, v);
      return;
    }
    const jac_point_t &tp = T_P_[k], &tq = T_Q_[k];
    jac_point_t t;
    switch (3 * u + v) {  // vartime: digit of a public logarithm
      case 3: Z = tp; break;                                         // (1, 0)
      case 1: Z = tq; break;                                         // (0, 1)
      case 4: ADD(Z, tp, tq, A_); break;                             // (1, 1)
      case 6: DBL(Z, tp, A_); break;                                 // (2, 0)
      case 2: DBL(Z, tq, A_); break;                                 // (0, 2)
      case 5: DBL(t, tq, A_); ADD(Z, tp, t, A_); break;              // (1, 2)
      case 7: DBL(t, tp, A_); ADD(Z, t, tq, A_); break;              // (2, 1)
      default: {                                                     // (2, 2)
        jac_point_t t2;
        DBL(t, tp, A_);
        DBL(t2, tq, A_);
        ADD(Z, t, t2, A_);
      }
    }
  }
  // Z = Z + [u]T_P[k] + [v]T_Q[k] by repeated additions (T_P[k] first).
  void add_digit(jac_point_t& Z, int u, int v, int k) const {
    for (int j = 0; j < u; ++j) ADD(Z, Z, T_P_[k], A_);
    for (int j = 0; j < v; ++j) ADD(Z, Z, T_Q_[k], A_);
  }
  // R = X - [u]T_P[1] - [v]T_Q[1].
  void sub_step_digit(jac_point_t& R, const jac_point_t& X, int u, int v) const {
    jac_sub_vartime(R, X, combo(step_, u, v), A_);
  }
  // Z = Z + [3^i]([u]P0 + [v]Q0) for the chunk basis P0 = T_P[38], Q0 = T_Q[38].
  void add_scaled_digit(jac_point_t& Z, int u, int v, int i) const {
    if constexpr (kLiteral) {
      jac_point_t D = combo(base_, u, v);
      for (int j = 0; j < i; ++j) TPL(D, D, A_);
      ADD(Z, Z, D, A_);
    } else {
      add_digit(Z, u, v, kN - 1 - i);
    }
  }

 private:
  const jac_point_t* T_P_;
  const jac_point_t* T_Q_;
  const fp2_t& A_;
  sw_curve_t c_;
  combos_t base_, targets_, step_;
  dlog_detail::affine_targets_t tg_;
};

// A trit read from a comparison, as a balanced digit: 2 stands for -1. With balanced digits
// e in {-1, 0, 1} the subtraction of a digit pair (e_u, e_v) is +-X, +-Y, +-(X + Y) or +-(X - Y),
// so four entries per level cover all eight pairs (negation is free).
constexpr int balanced(int u) { return u == 2 ? -1 : u; }

// True iff T is a point of order 3: finite, with [3]T = O.
bool is_order_3(const sw_affine_t& T, const sw_curve_t& c) {
  if (T.inf) return false;  // vartime: public point data
  jac_point_t J;
  dlog_detail::sw_set_affine(J, T);
  dlog_detail::sw_tpl(J, J, c);
  return fp2_is_zero(J.z);
}
bool is_order_3(const jac_point_t& T, const fp2_t& A) {
  if (fp2_is_zero(T.z)) return false;  // vartime: public point data
  jac_point_t J;
  TPL(J, T, A);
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
      dlog_detail::sw_add(sums[k][0], T_P[k], T_Q[k], c);
      dlog_detail::sw_sub(sums[k][1], T_P[k], T_Q[k], c);
      const jac_point_t* const v[4] = {&T_P[k], &T_Q[k], &sums[k][0], &sums[k][1]};
      for (int j = 0; j < 4; ++j) ptrs[4 * k + j] = v[j];
    }
    fp2_t scratch[2 * 4 * kN];
    dlog_detail::sw_to_affine(&C[0][0], ptrs, 4 * kN, scratch);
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
constexpr dlog_detail::dlog_strategy_t kStrategy = dlog_detail::dlog_optimal_strategy(kTplCost, kSubCost);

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
    dlog_detail::sw_tpl(Q, P, c_);
    for (int i = 1; i < times; ++i) dlog_detail::sw_tpl(Q, Q, c_);
  }
  bool read(int, const jac_point_t& X) {
    int u, v;
    const int k = dlog_detail::match_target_vartime(tg_, X);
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
      dlog_detail::sw_msub(X, X, e, c_);
    } else {
      dlog_detail::sw_madd(X, X, e, c_);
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
  dlog_detail::affine_targets_t tg_;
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
  dlog_detail::dlog_walk_vartime(ops, stack, kStrategy, kN);
  return ops.digits(da, db);
}

// The windowed trit-by-trit solve of one chunk (the previous route and the literal reference): an
// accumulator table for the first trits, then recomputation by triplings. False, with da = db = 0,
// if a comparison point is neither a target nor infinity: R is not in the 3^39-torsion.
template <class Ops>
bool dlog_3_step_on(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, const Ops& ops) {
  std::uint64_t ra = 0, rb = 0;
  const jac_point_t Rc = R;
  bool in_span = true;
  auto compare = [&ops, &in_span](int& u, int& v, const jac_point_t& X) {
    ops.compare(u, v, X);
    if ((u | v) == 0) in_span &= fp2_is_zero(X.z);  // vartime: no target is O
  };

  // RT[i] = [3^(38-i)]R.
  jac_point_t RT[kN], Z[kWindow];
  RT[kN - 1] = Rc;
  for (int i = kN - 2; i >= 0; --i) ops.tri(RT[i], RT[i + 1]);

  std::uint64_t pow = 1;  // 3^i
  int u, v;

  // Trit 0.
  compare(u, v, RT[0]);
  if (u | v) {  // vartime: digit of a public logarithm
    ra += static_cast<std::uint64_t>(u);
    rb += static_cast<std::uint64_t>(v);
    ops.set_digit(Z[0], u, v, kN - 1);
    for (int j = 2; j < kWindow; ++j) ops.set_digit(Z[j], u, v, j);
    ops.sub_step_digit(RT[0], RT[1], u, v);
  } else {
    jac_init(Z[0]);
    for (int j = 2; j < kWindow; ++j) jac_init(Z[j]);
    RT[0] = RT[1];
  }

  // Phase 1, trits 1..17: pre-tripled accumulators.
  for (int i = 1; i <= kWindow - 2; ++i) {
    pow *= 3;
    jac_point_t tmp;
    ops.sub(tmp, RT[i + 1], Z[i + 1]);
    compare(u, v, RT[0]);
    if (u | v) {  // vartime: digit of a public logarithm
      ra += static_cast<std::uint64_t>(u) * pow;
      rb += static_cast<std::uint64_t>(v) * pow;
      ops.add_digit(Z[0], u, v, kN - 1 - i);
      for (int j = i + 2; j < kWindow; ++j) ops.add_digit(Z[j], u, v, j - i);
      ops.sub_step_digit(RT[0], tmp, u, v);
    } else {
      RT[0] = tmp;
    }
  }

  // Phase 2, trits 18..37: recompute the comparison point from R by triplings. The triplings of
  // t = R - Z[0] are kept: while no digit changes Z[0], the next comparison point is one of them.
  jac_point_t chain[kN];
  int chain_len = -1;  // chain[k] = [3^k]t for k = 0..chain_len
  for (int i = kWindow - 1; i <= kN - 2; ++i) {
    pow *= 3;
    compare(u, v, RT[0]);
    if (u | v) {  // vartime: digit of a public logarithm
      ra += static_cast<std::uint64_t>(u) * pow;
      rb += static_cast<std::uint64_t>(v) * pow;
      ops.add_scaled_digit(Z[0], u, v, i);
    }
    const int need = kN - 2 - i;
    if ((u | v) || chain_len < need) {  // vartime: digit of a public logarithm
      ops.sub(chain[0], Rc, Z[0]);
      for (int k = 1; k <= need; ++k) ops.tri(chain[k], chain[k - 1]);
      chain_len = need;
    }
    RT[0] = chain[need];
  }

  // Trit 38.
  pow *= 3;
  compare(u, v, RT[0]);
  ra += static_cast<std::uint64_t>(u) * pow;
  rb += static_cast<std::uint64_t>(v) * pow;
  da = in_span ? ra : 0;
  db = in_span ? rb : 0;
  return in_span;
}

// The previous route of the whole logarithm: tables T_X[k] = [3^(77-k)]X by tpl_fast_vartime on the
// Montgomery form, DBLMUL for the correction of chunk 1.
class montgomery_route {
 public:
  explicit montgomery_route(const dlog_detail::lifted_t& L)
      : A_(L.A), c_(dlog_detail::make_sw_curve(L.A)), P_(L.P), Q_(L.Q), R_(L.R) {
    TP_[kF - 1] = L.P;
    TQ_[kF - 1] = L.Q;
    for (int k = kF - 2; k >= 0; --k) {
      tpl_fast_vartime(TP_[k], TP_[k + 1], c_);
      tpl_fast_vartime(TQ_[k], TQ_[k + 1], c_);
    }
  }
  const jac_point_t& R() const { return R_; }
  // [3^77]P and [3^77]Q of order 3 with [3^77]Q != +-[3^77]P.
  bool basis_has_full_order() const {
    jac_point_t sum, diff;
    ADD(sum, TP_[0], TQ_[0], A_);
    jac_sub_vartime(diff, TP_[0], TQ_[0], A_);
    return is_order_3(TP_[0], A_) && is_order_3(TQ_[0], A_) && !fp2_is_zero(sum.z) &&
           !fp2_is_zero(diff.z);
  }
  void tpl_times(jac_point_t& Q, const jac_point_t& P, int times) const {
    Q = P;
    for (int i = 0; i < times; ++i) tpl_fast_vartime(Q, Q, c_);
  }
  void dblmul_basis(jac_point_t& V, std::uint64_t k, std::uint64_t l) const { DBLMUL(V, P_, k, Q_, l, A_); }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    jac_sub_vartime(R, P, Q, A_);
  }
  bool step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& V) const {
    return dlog_3_step_on(da, db, V, montgomery_step_ops<false>(TP_, TQ_, A_));
  }

 private:
  const fp2_t& A_;
  sw_curve_t c_;
  const jac_point_t &P_, &Q_, &R_;
  jac_point_t TP_[kF], TQ_[kF];
};

// The route of ec_dlog_3: the short-Weierstrass form; of the tripling tables only entries 0..38
// are kept, as the affine combination table.
class sw_route {
 public:
  explicit sw_route(const dlog_detail::lifted_t& L) : c_(dlog_detail::make_sw_curve(L.A)) {
    jac_point_t X[2], T[2][kN];
    dlog_detail::sw_from_montgomery(X[0], L.P, c_);
    dlog_detail::sw_from_montgomery(X[1], L.Q, c_);
    dlog_detail::sw_from_montgomery(R_, L.R, c_);
    for (int m = 0; m < 2; ++m) {
      tpl_times(T[m][kN - 1], X[m], kF - kN);  // [3^39]X = T_X[38]
      for (int k = kN - 2; k >= 0; --k) dlog_detail::sw_tpl(T[m][k], T[m][k + 1], c_);
    }
    table_.build(T[0], T[1], c_);
    jac_point_t S;
    dlog_detail::sw_add(S, X[0], X[1], c_);
    const jac_point_t* const basis[3] = {&X[0], &X[1], &S};
    fp2_t scratch[6];
    dlog_detail::sw_to_affine(basis_, basis, 3, scratch);
  }
  const jac_point_t& R() const { return R_; }
  bool basis_has_full_order() const { return table_.independent_order_3(c_); }
  void tpl_times(jac_point_t& Q, const jac_point_t& P, int times) const {
    Q = P;
    for (int i = 0; i < times; ++i) dlog_detail::sw_tpl(Q, Q, c_);
  }
  void dblmul_basis(jac_point_t& V, std::uint64_t k, std::uint64_t l) const {
    dlog_detail::sw_dblmul(V, basis_[0], &k, basis_[1], &l, basis_[2], 1, c_);
  }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    dlog_detail::sw_sub(R, P, Q, c_);
  }
  bool step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& V) const {
    return dlog_3_strategy(da, db, V, table_, c_);
  }

 private:
  sw_curve_t c_;
  jac_point_t R_;
  sw_affine_t basis_[3];  // P, Q, P + Q
  sw_balanced_table table_;
};

// The logarithm on a route: the checks of the basis, two chunks, the correction between them, the
// digits put together and the canonical form. a and b stay zero until every check has passed.
template <class Route>
bool dlog_3_on(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  for (int i = 0; i < 4; ++i) a[i] = b[i] = 0;

  dlog_detail::lifted_t L;
  if (!dlog_detail::lift_basis_vartime(L, B, R, E)) return false;  // vartime: public inputs
  const Route route(L);
  if (!route.basis_has_full_order()) return false;  // vartime: public inputs
  if (fp2_is_zero(L.R.z)) return true;               // vartime: R = O, logarithm (0, 0)

  // Chunk 0 (trits 0..38). Its first comparison point is [3^77]R: a point of order 3 or O exactly
  // when R lies in the 3^78-torsion, which the basis spans.
  jac_point_t V;
  std::uint64_t d0a, d0b, d1a, d1b;
  route.tpl_times(V, route.R(), kN);
  if (!route.step(d0a, d0b, V)) return false;  // vartime: R outside the span

  // Chunk 1 (trits 39..77): R - [d0a]P - [d0b]Q = [3^39]([a1]P + [b1]Q).
  route.dblmul_basis(V, d0a, d0b);
  route.sub(V, route.R(), V);
  if (!route.step(d1a, d1b, V)) return false;  // vartime: public data

  // a = d0a + 3^39 d1a, b likewise.
  const std::uint64_t d1a_w[2] = {d1a, 0}, d1b_w[2] = {d1b, 0};
  mp_mul2(a, THREEpE, d1a_w);
  mp_mul2(b, THREEpE, d1b_w);
  const std::uint64_t d0a_w[4] = {d0a, 0, 0, 0}, d0b_w[4] = {d0b, 0, 0, 0};
  dlog_detail::mp_add4(a, a, d0a_w);
  dlog_detail::mp_add4(b, b, d0b_w);

  // Canonical form: of +-(a, b) mod 3^78 keep a <= (3^78 - 1)/2, and b <= (3^78 - 1)/2 if a = 0.
  if (dlog_detail::mp_cmp4_vartime(a, THREEpFdiv2) > 0) {  // vartime: public scalars
    dlog_detail::mp_sub4(a, THREEpF, a);
    if (!dlog_detail::mp_is_zero4(b)) dlog_detail::mp_sub4(b, THREEpF, b);
  } else if (dlog_detail::mp_is_zero4(a) && dlog_detail::mp_cmp4_vartime(b, THREEpFdiv2) > 0) {
    dlog_detail::mp_sub4(b, THREEpF, b);
  }
  return true;
}

}  // namespace

bool ec_dlog_3_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  // The tables on the short-Weierstrass form, then the affine combination table.
  const sw_curve_t c = dlog_detail::make_sw_curve(A);
  jac_point_t T[2][kN], Rs;
  for (int k = 0; k < kN; ++k) {
    dlog_detail::sw_from_montgomery(T[0][k], T_P[k], c);
    dlog_detail::sw_from_montgomery(T[1][k], T_Q[k], c);
  }
  dlog_detail::sw_from_montgomery(Rs, R, c);
  sw_balanced_table table;
  table.build(T[0], T[1], c);
  if (!table.independent_order_3(c)) {  // vartime: public tables
    da = db = 0;
    return false;
  }
  return dlog_3_strategy(da, db, Rs, table, c);
}

bool dlog_detail::ec_dlog_3_step_reference_vartime(std::uint64_t& da, std::uint64_t& db,
                                                   const jac_point_t& R, const jac_point_t* T_P,
                                                   const jac_point_t* T_Q, const fp2_t& A) {
  return dlog_3_step_on(da, db, R, montgomery_step_ops<true>(T_P, T_Q, A));
}

bool ec_dlog_3(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  return dlog_3_on<sw_route>(a, b, B, R, E);
}

bool dlog_detail::ec_dlog_3_montgomery_vartime(std::uint64_t a[4], std::uint64_t b[4],
                                               const ec_basis_t& B, const ec_point_t& R,
                                               const ec_curve_t& E) {
  return dlog_3_on<montgomery_route>(a, b, B, R, E);
}

}  // namespace iso254
