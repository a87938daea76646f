// Discrete logarithms in the 2^126- and 3^78-torsion through pairings: the problem moves to mu_n,
// n = 2^126 or 3^78, where it is solved by squarings or cubings of elements of norm 1.
//
// With t the reduced Tate pairing of order n (non-degenerate on E[n] x E[n], t(X, X) = 1 and
// t(Y, X) = t(X, Y)^-1) and R = [a]P + [b]Q, g = t(P, Q) has order n and
//   t(P, R) = g^b,   t(Q, R) = g^-a.
// Two loops give the three pairings: P's, shared by the second arguments Q and R, and Q's with R.
// The loops also multiply P and Q by 2^125 (by 3^78), which checks the orders of the basis; one
// more chain of doublings (triplings) checks that R lies in E[n]. The pairings need x(P - R) and
// x(Q - R) of one lift of R: with s = y_R y_P (one square root) and y_P y_Q from x(P - Q),
//   x(R - P) = (f_R + f_P + 2 s) / (x_R - x_P)^2 - A - x_R - x_P,
//   x(R - Q) = (f_R + f_Q + 2 s y_P y_Q / f_P) / (x_R - x_Q)^2 - A - x_R - x_Q,
// f(x) = x^3 + A x^2 + x. The other root of s gives -R, hence -(a, b): the canonical form does not
// see it. The points for which a loop meets a degenerate step (R = O, R = +-P, R = +-Q, R of order
// 2) have known logarithms and take no pairing.
//
// In mu_n the logarithms are read digit by digit along an optimal strategy (the walk of
// ec/dlog_internal.hpp on field elements): a multiplication by l is a squaring (2 squarings in
// GF(p)) or a cubing (1 squaring, 2 products), a digit subtraction one product with a power of g
// (the inverse of an element of norm 1 is its conjugate, so balanced ternary digits cost the same).
#include "ec/dlog_internal.hpp"

#include <cstdint>

#include "ec/pairing_internal.hpp"
#include "ec/xonly_internal.hpp"
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>

namespace iso254::ec_detail {

namespace {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

constexpr int kE2 = EC_PAIRING_MAX_E2;  // 126
constexpr int kE3 = EC_PAIRING_MAX_E3;  // 78

// The inputs in affine form (one batched inversion) and the curve as the loops take it.
struct affine_inputs_t {
  fp2_t A;     // A/C
  fp2_t a24n;  // (A + 2C)/(4C)
  fp2_t xP, xQ, xPQ, xR;
  bool r_inf;
};

// False on a singular curve, a basis point at infinity, or a record (0 : 0) for R.
bool to_affine(affine_inputs_t& in, const ec_basis_t& B, const ec_point_t& R, const ec_curve_t& E) {
  if (!ec_curve_is_well_formed_vartime(E) || ec_is_zero(B.P) || ec_is_zero(B.Q) ||
      ec_is_zero(B.PQ) || is_null_point(R)) {
    return false;  // vartime: the inputs of a logarithm are public
  }
  in.r_inf = ec_is_zero(R);
  fp2_t d[5], inv[5], t;
  fp2_add(t, E.C, E.C);
  fp2_add(d[0], t, t);  // 4C
  d[1] = B.P.z;
  d[2] = B.Q.z;
  d[3] = B.PQ.z;
  d[4] = R.z;
  if (in.r_inf) fp2_set_one(d[4]);  // vartime: public
  fp2_inv_batch(inv, d, 5);
  fp2_add(t, t, E.A);
  fp2_mul(in.a24n, t, inv[0]);
  fp2_add(t, E.A, E.A);
  fp2_add(t, t, t);
  fp2_mul(in.A, t, inv[0]);
  fp2_mul(in.xP, B.P.x, inv[1]);
  fp2_mul(in.xQ, B.Q.x, inv[2]);
  fp2_mul(in.xPQ, B.PQ.x, inv[3]);
  fp2_mul(in.xR, R.x, inv[4]);
  return true;
}

// f = x^3 + A x^2 + x.
void curve_rhs(fp2_t& f, const fp2_t& x, const fp2_t& A) {
  fp2_t one, t;
  fp2_set_one(one);
  fp2_add(t, x, A);
  fp2_mul(t, t, x);
  fp2_add(t, t, one);
  fp2_mul(f, t, x);
}

// What the lifts share: f_P, f_Q and t2 = 2 y_P y_Q for lifts with x(P - Q) = x_PQ.
struct basis_lift_t {
  fp2_t fP, fQ, t2;
};

// False when x_P = x_Q (Q = +-P: no basis) or x_PQ is neither x(P - Q) nor x(P + Q) (then
// t2^2 != 4 f_P f_Q).
bool lift_basis(basis_lift_t& L, const affine_inputs_t& in) {
  if (fp2_is_equal(in.xP, in.xQ)) return false;  // vartime: public basis
  curve_rhs(L.fP, in.xP, in.A);
  curve_rhs(L.fQ, in.xQ, in.A);
  fp2_t d, u;
  fp2_sub(d, in.xP, in.xQ);
  fp2_sqr(d, d);
  fp2_add(u, in.xPQ, in.A);
  fp2_add(u, u, in.xP);
  fp2_add(u, u, in.xQ);
  fp2_mul(u, u, d);  // (y_P + y_Q)^2
  fp2_sub(u, u, L.fP);
  fp2_sub(L.t2, u, L.fQ);
  fp2_sqr(u, L.t2);
  fp2_mul(d, L.fP, L.fQ);
  fp2_add(d, d, d);
  fp2_add(d, d, d);
  return fp2_is_equal(u, d);
}

// x(R - P) and x(R - Q) for one lift of R (file comment). False when f_R f_P is not a square (R
// on the twist). x_R must differ from x_P and x_Q.
bool lift_differences(ec_point_t& RP, ec_point_t& RQ, const affine_inputs_t& in,
                      const basis_lift_t& L, const fp2_t& fR) {
  fp2_t s, s2, d, u;
  fp2_mul(s2, fR, L.fP);
  s = s2;
  fp2_sqrt(s);
  fp2_sqr(u, s);
  if (!fp2_is_equal(u, s2)) return false;  // vartime: public point data
  // RP = (f_R + f_P + 2s - (A + x_R + x_P) d : d), d = (x_R - x_P)^2.
  fp2_sub(d, in.xR, in.xP);
  fp2_sqr(RP.z, d);
  fp2_add(u, in.A, in.xR);
  fp2_add(d, u, in.xP);
  fp2_mul(d, d, RP.z);
  fp2_add(RP.x, fR, L.fP);
  fp2_add(RP.x, RP.x, s);
  fp2_add(RP.x, RP.x, s);
  fp2_sub(RP.x, RP.x, d);
  // RQ = (f_P (f_R + f_Q) + s t2 - f_P (A + x_R + x_Q) d : f_P d), d = (x_R - x_Q)^2.
  fp2_t e;
  fp2_sub(e, in.xR, in.xQ);
  fp2_sqr(e, e);
  fp2_add(d, u, in.xQ);
  fp2_mul(d, d, e);
  fp2_add(u, fR, L.fQ);
  fp2_sub(u, u, d);
  fp2_mul(u, u, L.fP);
  fp2_mul(d, s, L.t2);
  fp2_add(RQ.x, u, d);
  fp2_mul(RQ.z, e, L.fP);
  return true;
}

ec_point_t affine_point(const fp2_t& x) {
  ec_point_t P;
  P.x = x;
  fp2_set_one(P.z);
  return P;
}

// (XZ : Z^2), a square multiple of (x : 1).
ec_point_t square_lift(const ec_point_t& P) {
  ec_point_t L;
  fp2_mul(L.x, P.x, P.z);
  fp2_sqr(L.z, P.z);
  return L;
}

void set_u128(std::uint64_t w[4], u128 v) {
  w[0] = static_cast<std::uint64_t>(v);
  w[1] = static_cast<std::uint64_t>(v >> 64);
  w[2] = w[3] = 0;
}

// ---- The logarithm in mu_n. ----

constexpr u128 pow3(int e) {
  u128 r = 1;
  for (int i = 0; i < e; ++i) r *= 3;
  return r;
}

// Digits of base b = l^2 (4 or 9), balanced: in [-1, 2] for b = 4, [-4, 4] for b = 9, so that a
// digit's power of g is a table entry or its conjugate. The table: pw[m][d] = g^(d b^m) for
// m < leaves (63 or 39) and d = 1 .. dmax (2 or 4).
constexpr int kMaxLeaves = 63;

struct mu_table_t {
  int l, leaves, dmax, dneg;  // dneg: the largest negated digit (1 or 4)
  fp2_t pw[kMaxLeaves][5];
};

// Costs of the walk (hundredths of one fp2_mul; bench_gf): a squaring of norm 1 (2 squarings in
// GF(p)) 72, a cubing (1 squaring, 2 products) 110; a digit subtraction is one fp2_mul, paid by
// the non-zero digits (3 in 4, 8 in 9).
constexpr auto kStrategy4 = optimal_strategy<63>(2 * 72, 100 * 3 / 4);
constexpr auto kStrategy9 = optimal_strategy<39>(2 * 110, 100 * 8 / 9);

class mu_ops {
 public:
  explicit mu_ops(const mu_table_t& t) : t_(t), base_(t.l * t.l) { fp2_set_one(one_); }
  void mul(fp2_t& Q, const fp2_t& P, int times) const {
    Q = P;
    for (int i = 0; i < 2 * times; ++i) {
      if (t_.l == 2) {
        norm_one_sqr(Q, Q, k_);
      } else {
        norm_one_cube(Q, Q, k_);
      }
    }
  }
  // The leaf X = zeta^d, zeta = pw[leaves - 1][1] of order b.
  bool read(int, const fp2_t& X) {
    const fp2_t* top = t_.pw[t_.leaves - 1];
    fp2_t conj_x;
    fp2_frob(conj_x, X);
    d_ = 0;
    for (int d = 1; d <= t_.dmax && d_ == 0; ++d) {
      if (fp2_is_equal(X, top[d])) d_ = d;  // vartime: digit of a public logarithm
      else if (d <= t_.dneg && fp2_is_equal(conj_x, top[d])) d_ = -d;
    }
    if (d_ == 0 && !fp2_is_equal(X, one_)) in_span = false;  // vartime: public data
    value += d_ * pow_;
    pow_ *= base_;
    return d_ != 0;
  }
  // X = X g^(-d b^(leaves - 1 - h)).
  void sub_digit(fp2_t& X, int h) const {
    const fp2_t& e = t_.pw[t_.leaves - 1 - h][d_ > 0 ? d_ : -d_];
    fp2_t c;
    if (d_ > 0) {  // vartime: digit of a public logarithm
      fp2_frob(c, e);
    } else {
      c = e;
    }
    fp2_mul(X, X, c);
  }

  i128 value = 0;  // the balanced digits: |value| < b^leaves = n
  bool in_span = true;

 private:
  const mu_table_t& t_;
  const i128 base_;
  norm_one_consts_t k_;
  fp2_t one_;
  int d_ = 0;
  i128 pow_ = 1;
};

// d = log_g h in [0, n), n = b^leaves. False if a leaf is no power of zeta (h outside <g>).
bool mu_log(u128& d, const fp2_t& h, const mu_table_t& t) {
  mu_ops ops(t);
  fp2_t stack[kMaxLeaves];
  stack[0] = h;
  if (t.l == 2) {
    dlog_walk_vartime(ops, stack, kStrategy4, t.leaves);
  } else {
    dlog_walk_vartime(ops, stack, kStrategy9, t.leaves);
  }
  const u128 n = t.l == 2 ? u128(1) << kE2 : pow3(kE3);
  d = static_cast<u128>(ops.value < 0 ? ops.value + static_cast<i128>(n) : ops.value);
  return ops.in_span;
}

// The table of base 4 from g of order 2^126: pw[m][1] = g^(4^m), pw[m][2] = g^(2 4^m). False
// unless g^(2^125) = -1 (g of order exactly 2^126, given g in mu_{2^126}).
bool mu_table_2(mu_table_t& t, const fp2_t& g) {
  const norm_one_consts_t k;
  t.l = 2;
  t.leaves = kE2 / 2;
  t.dmax = 2;
  t.dneg = 1;
  t.pw[0][1] = g;
  for (int m = 0; m < t.leaves; ++m) {
    norm_one_sqr(t.pw[m][2], t.pw[m][1], k);
    if (m + 1 < t.leaves) norm_one_sqr(t.pw[m + 1][1], t.pw[m][2], k);
  }
  fp2_t minus_one;
  fp2_set_one(minus_one);
  fp2_neg(minus_one, minus_one);
  return fp2_is_equal(t.pw[t.leaves - 1][2], minus_one);
}

// The table of base 9 from g in mu_{3^78}: pw[m][d] = g^(d 9^m), d = 1..4. False unless g^(3^77)
// has order 3 (g of order exactly 3^78).
bool mu_table_3(mu_table_t& t, const fp2_t& g) {
  const norm_one_consts_t k;
  t.l = 3;
  t.leaves = kE3 / 2;
  t.dmax = 4;
  t.dneg = 4;
  t.pw[0][1] = g;
  for (int m = 0; m < t.leaves; ++m) {
    fp2_t* e = t.pw[m];
    norm_one_sqr(e[2], e[1], k);
    norm_one_cube(e[3], e[1], k);
    norm_one_sqr(e[4], e[2], k);
    if (m + 1 < t.leaves) norm_one_cube(t.pw[m + 1][1], e[3], k);
  }
  fp2_t one, c;
  fp2_set_one(one);
  const fp2_t& w = t.pw[t.leaves - 1][3];  // g^(3^77)
  norm_one_cube(c, w, k);
  return !fp2_is_equal(w, one) && fp2_is_equal(c, one);
}

// ---- The 2-power logarithm. ----

// U of order 2 on (a24n : 1): finite, with [2]U = O.
bool is_order_2(const ec_point_t& U, const fp2_t& a24n) {
  if (fp2_is_zero(U.z)) return false;  // vartime: public point data
  sum_diff_t s;
  sum_diff(s, U);
  ec_point_t V;
  cubical_dbl(V, s, a24n);
  return fp2_is_zero(V.z);
}

// U and V two distinct points of order 2: [2^125]P and [2^125]Q of a basis of E[2^126].
bool distinct_order_2(const ec_point_t& U, const ec_point_t& V, const fp2_t& a24n) {
  fp2_t l, r;
  fp2_mul(l, U.x, V.z);
  fp2_mul(r, V.x, U.z);
  return is_order_2(U, a24n) && is_order_2(V, a24n) && !fp2_is_equal(l, r);
}

// The three pairings of the 2-power route, the orders of P, Q and R checked on the way. g[0] =
// t(P, Q), g[1] = t(P, R), g[2] = t(Q, R). False if P, Q do not generate E[2^126] or R is not in it.
bool pairings_2(fp2_t g[3], const affine_inputs_t& in, const ec_point_t& RP,
                const ec_point_t& RQ) {
  const fp2_t& a24n = in.a24n;
  ec_point_t U = affine_point(in.xR);
  loop_2(U, nullptr, nullptr, 0, kE2 - 1, a24n);  // [2^125]R
  sum_diff_t su;
  sum_diff(su, U);
  cubical_dbl(U, su, a24n);
  if (!fp2_is_zero(U.z)) return false;  // vartime: R outside the torsion

  fp2_t x[2] = {in.xQ, in.xR}, z[3];
  fp2_inv_batch(z, x, 2);  // 1/x_Q, 1/x_R
  z[2] = z[1];
  ec_point_t DP = affine_point(in.xP), DQ = affine_point(in.xQ);
  ec_point_t S[3] = {affine_point(in.xPQ), square_lift(RP), square_lift(RQ)};
  loop_2(DP, S, z, 2, kE2 - 1, a24n);
  loop_2(DQ, S + 2, z + 2, 1, kE2 - 1, a24n);
  if (!distinct_order_2(DP, DQ, a24n)) return false;  // vartime: public basis

  fp2_t num[3], den[3], r[3];
  ratio_2(num[0], den[0], DP, S[0], z[0]);
  ratio_2(num[1], den[1], DP, S[1], z[1]);
  ratio_2(num[2], den[2], DQ, S[2], z[2]);
  norm_one_ratio(r, num, den, 3);
  for (int j = 0; j < 3; ++j) tate_power_2(g[j], r[j], kE2);
  return true;
}

// The basis check alone: [2^125]P, [2^125]Q distinct points of order 2.
bool basis_2_generates(const affine_inputs_t& in) {
  ec_point_t DP = affine_point(in.xP), DQ = affine_point(in.xQ);
  loop_2(DP, nullptr, nullptr, 0, kE2 - 1, in.a24n);
  loop_2(DQ, nullptr, nullptr, 0, kE2 - 1, in.a24n);
  return distinct_order_2(DP, DQ, in.a24n);
}

// The logarithms of the special points of a basis that generates: R = O, +-P, +-Q, or of order
// 2 (one of [2^125]P, [2^125]Q, [2^125](P + Q)).
void special_2(u128& a, u128& b, const affine_inputs_t& in, const fp2_t& fR) {
  const u128 half = u128(1) << (kE2 - 1);
  a = b = 0;
  if (in.r_inf) return;  // vartime: public point data
  if (fp2_is_equal(in.xR, in.xP)) {
    a = 1;
  } else if (fp2_is_equal(in.xR, in.xQ)) {
    b = 1;
  } else if (fp2_is_zero(fR)) {
    ec_point_t DP = affine_point(in.xP), DQ = affine_point(in.xQ);
    loop_2(DP, nullptr, nullptr, 0, kE2 - 1, in.a24n);
    loop_2(DQ, nullptr, nullptr, 0, kE2 - 1, in.a24n);
    fp2_t u;
    fp2_mul(u, in.xR, DP.z);
    const bool is_p = fp2_is_equal(u, DP.x);
    fp2_mul(u, in.xR, DQ.z);
    const bool is_q = fp2_is_equal(u, DQ.x);
    a = is_q ? 0 : half;
    b = is_p ? 0 : half;
  }
}

// ---- The 3-power logarithm. ----

void tpl_times(ec_point_t& U, int times, const fp2_t& a24n) {
  ec_curve_a24_t A24;
  A24.x = a24n;
  fp2_set_one(A24.z);
  for (int i = 0; i < times; ++i) xTPL(U, U, A24);
}

// [3^77]P, [3^77]Q points of order 3 with x([3^77]P) != x([3^77]Q).
bool basis_3_generates(const affine_inputs_t& in) {
  ec_point_t U = affine_point(in.xP), V = affine_point(in.xQ);
  tpl_times(U, kE3 - 1, in.a24n);
  tpl_times(V, kE3 - 1, in.a24n);
  fp2_t l, r;
  fp2_mul(l, U.x, V.z);
  fp2_mul(r, V.x, U.z);
  if (fp2_is_zero(U.z) || fp2_is_zero(V.z) || fp2_is_equal(l, r)) return false;  // vartime
  tpl_times(U, 1, in.a24n);
  tpl_times(V, 1, in.a24n);
  return fp2_is_zero(U.z) && fp2_is_zero(V.z);
}

// The squares of the three pairings of the 3-power route: g[0] = t(P, Q)^2, g[1] = t(P, R)^2,
// g[2] = t(Q, R)^2; P, Q and R checked to be killed by 3^78 (the order of g is checked later).
bool pairings_3(fp2_t g[3], const affine_inputs_t& in, const ec_point_t& RP,
                const ec_point_t& RQ) {
  const fp2_t& a24n = in.a24n;
  ec_point_t U = affine_point(in.xR);
  tpl_times(U, kE3, a24n);
  if (!fp2_is_zero(U.z)) return false;  // vartime: R outside the torsion

  // 1/x of P, Q, P - Q, R, R - P, R - Q; none is 0 or infinite for points of E[3^78] with
  // R != +-P, +-Q.
  const fp2_t x[6] = {in.xP, in.xQ, in.xPQ, in.xR, RP.x, RQ.x};
  fp2_t inv[6];
  for (const fp2_t& v : x) {
    if (fp2_is_zero(v)) return false;  // vartime: a point of order 2 (outside E[3^78])
  }
  fp2_inv_batch(inv, x, 6);
  const fp2_t zP = inv[0], zQ[2] = {inv[1], inv[3]};
  fp2_t zPX[2], zQR;
  zPX[0] = inv[2];
  fp2_mul(zPX[1], RP.z, inv[4]);
  fp2_mul(zQR, RQ.z, inv[5]);
  const fp2_t xQ[2] = {in.xQ, in.xR};

  ec_point_t DP, DQ, S[3];
  loop_3(DP, S, in.xP, zP, xQ, zQ, zPX, 2, kE3, a24n);
  loop_3(DQ, S + 2, in.xQ, zQ[0], xQ + 1, zQ + 1, &zQR, 1, kE3, a24n);
  if (!fp2_is_zero(DP.z) || !fp2_is_zero(DQ.z)) return false;  // vartime: public basis

  fp2_t num[3], den[3], r[3];
  ratio_3(num[0], den[0], DP, S[0], in.xQ);
  ratio_3(num[1], den[1], DP, S[1], in.xR);
  ratio_3(num[2], den[2], DQ, S[2], in.xR);
  norm_one_ratio(r, num, den, 3);
  for (int j = 0; j < 3; ++j) tate_square_power_3(g[j], r[j], kE3);
  return true;
}

void special_3(u128& a, u128& b, const affine_inputs_t& in) {
  a = b = 0;
  if (in.r_inf) return;  // vartime: public point data
  if (fp2_is_equal(in.xR, in.xP)) {
    a = 1;
  } else {
    b = 1;  // x_R = x_Q
  }
}

}  // namespace

}  // namespace iso254::ec_detail

namespace iso254 {

using namespace ec_detail;

bool ec_dlog_2(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B,
                     const ec_point_t& R, const ec_curve_t& E) {
  set_u128(a, 0);
  set_u128(b, 0);
  affine_inputs_t in;
  basis_lift_t L;
  if (!to_affine(in, B, R, E) || !lift_basis(L, in)) return false;  // vartime: public inputs
  fp2_t fR;
  curve_rhs(fR, in.xR, in.A);
  u128 la, lb;
  if (in.r_inf || fp2_is_equal(in.xR, in.xP) || fp2_is_equal(in.xR, in.xQ) || fp2_is_zero(fR)) {
    if (!basis_2_generates(in)) return false;  // vartime: public basis
    special_2(la, lb, in, fR);
  } else {
    ec_point_t RP, RQ;
    fp2_t g[3];
    if (!lift_differences(RP, RQ, in, L, fR) || !pairings_2(g, in, RP, RQ)) return false;
    mu_table_t t;
    fp2_t h;
    fp2_frob(h, g[2]);  // g^a
    if (!mu_table_2(t, g[0]) || !mu_log(la, h, t) || !mu_log(lb, g[1], t)) return false;
  }
  set_u128(a, la);
  set_u128(b, lb);
  canonical_pair_2(a, b);
  return true;
}

bool ec_dlog_3(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  set_u128(a, 0);
  set_u128(b, 0);
  affine_inputs_t in;
  basis_lift_t L;
  if (!to_affine(in, B, R, E) || !lift_basis(L, in)) return false;  // vartime: public inputs
  u128 la, lb;
  if (in.r_inf || fp2_is_equal(in.xR, in.xP) || fp2_is_equal(in.xR, in.xQ)) {
    if (!basis_3_generates(in)) return false;  // vartime: public basis
    special_3(la, lb, in);
  } else {
    fp2_t fR, g[3];
    curve_rhs(fR, in.xR, in.A);
    ec_point_t RP, RQ;
    if (!lift_differences(RP, RQ, in, L, fR) || !pairings_3(g, in, RP, RQ)) return false;
    // G = t(P, Q)^2 has order 3^78 iff P and Q generate E[3^78].
    mu_table_t t;
    fp2_t h;
    fp2_frob(h, g[2]);  // G^a
    if (!mu_table_3(t, g[0]) || !mu_log(la, h, t) || !mu_log(lb, g[1], t)) return false;
  }
  set_u128(a, la);
  set_u128(b, lb);
  canonical_pair_3(a, b);
  return true;
}

}  // namespace iso254
