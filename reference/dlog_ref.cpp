/*
 * Finds a and b in R = [a]P + [b]Q by taking their digits in chunks from the low end. lift_basis
 * first turns the x-only inputs into Jacobian points. The chunk routines then scale R until one
 * chunk is left, solve it against tables of multiples of P and Q, subtract what is known and go
 * on. The lifted sign of R is arbitrary, so a last step picks one of (a, b) and (-a, -b).
 */
#include "reference/dlog_ref.hpp"

#include <vector>

#include <iso254/ec/dlog.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::test {

namespace {

constexpr int kTrits = 39;

// [u]X + [v]Y by additions, u and v in {0, 1, 2}.
jac_point_t combination(int u, int v, const jac_point_t& X, const jac_point_t& Y, const fp2_t& A) {
  // Starting at O makes (0, 0) yield O. A digit of 2 adds a point to itself, so ADD has to accept
  // O and equal operands.
  jac_point_t S;
  jac_init(S);
  for (int j = 0; j < u; ++j) ADD(S, S, X, A);
  for (int j = 0; j < v; ++j) ADD(S, S, Y, A);
  return S;
}

// The trit (u, v) of the point X of order 1 or 3: X = [u]T + [v]U; false if X is neither O nor
// one of the eight non-zero combinations.
bool trit_of(int& u, int& v, const jac_point_t& X, const jac_point_t& T, const jac_point_t& U,
             const fp2_t& A) {
  u = v = 0;
  if (fp2_is_zero(X.z)) return true;
  // The loop counters are the outputs: a match leaves the pair in them, a failure leaves both at
  // 3.
  for (u = 0; u < 3; ++u) {
    for (v = 0; v < 3; ++v) {
      if ((u | v) != 0 && is_jac_equal(X, combination(u, v, T, U, A))) return true;
    }
  }
  return false;
}

__extension__ typedef unsigned __int128 u128;

constexpr u128 kTwo126 = u128(1) << 126;

// Exact for e <= 80; 3^81 no longer fits in 128 bits.
constexpr u128 pow3(int e) {
  u128 r = 1;
  for (int i = 0; i < e; ++i) r *= 3;
  return r;
}
constexpr u128 kThree78 = pow3(78);

void set_words(std::uint64_t w[4], u128 v) {
  w[0] = static_cast<std::uint64_t>(v);
  w[1] = static_cast<std::uint64_t>(v >> 64);
  w[2] = w[3] = 0;
}

// Needs v in [0, n); 0 is a case of its own since n - 0 would leave that range.
u128 neg_mod(u128 v, u128 n) { return v == 0 ? 0 : n - v; }

// X / Z (Z != 0).
fp2_t affine(const fp2_t& X, const fp2_t& Z) {
  fp2_t r = Z;
  fp2_inv(r);
  fp2_mul(r, r, X);
  return r;
}

// P = (x, y, 1) with y^2 = x^3 + A x^2 + x; false if x lies on the twist.
bool lift_x(jac_point_t& P, const fp2_t& x, const fp2_t& A) {
  P.x = x;
  recover_y(P.y, x, A);
  fp2_set_one(P.z);
  fp2_t y2, rhs, one;
  fp2_set_one(one);
  // Comparing y^2 with ((x + A)x + 1)x is what detects an x that has no point on this curve.
  fp2_sqr(y2, P.y);
  fp2_add(rhs, x, A);
  fp2_mul(rhs, rhs, x);
  fp2_add(rhs, rhs, one);
  fp2_mul(rhs, rhs, x);
  return fp2_is_equal(y2, rhs);
}

jac_point_t minus(const jac_point_t& P) {
  jac_point_t M = P;
  fp2_neg(M.y, P.y);
  return M;
}

// True iff T is finite with x-coordinate x.
bool has_x(const jac_point_t& T, const fp2_t& x) {
  // O must go first: for (0 : 1 : 0) the test x Z^2 = X below reads 0 = 0 and would accept any x.
  if (fp2_is_zero(T.z)) return false;
  fp2_t t;
  fp2_sqr(t, T.z);
  fp2_mul(t, x, t);
  return fp2_is_equal(t, T.x);
}

void dbl_times(jac_point_t& Q, const jac_point_t& P, int times, const fp2_t& A) {
  Q = P;
  for (int i = 0; i < times; ++i) DBL(Q, Q, A);
}

void tpl_times(jac_point_t& Q, const jac_point_t& P, int times, const fp2_t& A) {
  Q = P;
  for (int i = 0; i < times; ++i) TPL(Q, Q, A);
}

// R - ([k]X + [l]Y) for 64-bit k, l.
jac_point_t less_combination(const jac_point_t& R, const jac_point_t& X, std::uint64_t k,
                             const jac_point_t& Y, std::uint64_t l, const fp2_t& A) {
  jac_point_t V;
  DBLMUL(V, X, k, Y, l, A);
  ADD(V, R, minus(V), A);
  return V;
}

}  // namespace

bool lift_basis(lifted_basis_t& L, const ec_basis_t& B, const ec_point_t& R, const ec_curve_t& E) {
  if (fp2_is_zero(E.C) || ec_is_zero(B.P) || ec_is_zero(B.Q) || ec_is_zero(B.PQ)) return false;
  // (0 : 0) is no point, while (X : 0) with X != 0 is accepted as R at infinity.
  if (fp2_is_zero(R.x) && fp2_is_zero(R.z)) return false;
  L.A = affine(E.A, E.C);
  const fp2_t xPQ = affine(B.PQ.x, B.PQ.z);
  if (!lift_x(L.P, affine(B.P.x, B.P.z), L.A) || !lift_x(L.Q, affine(B.Q.x, B.Q.z), L.A)) {
    return false;
  }
  if (ec_is_zero(R)) {
    jac_init(L.R);
  } else if (!lift_x(L.R, affine(R.x, R.z), L.A)) {
    return false;
  }
  jac_point_t T;
  // The two x-coordinates leave the sign of Q relative to P open. If P - Q misses xPQ, Q is
  // negated and tested once more.
  ADD(T, L.P, minus(L.Q), L.A);
  if (has_x(T, xPQ)) return true;
  L.Q = minus(L.Q);
  ADD(T, L.P, minus(L.Q), L.A);
  return has_x(T, xPQ);
}

bool dlog_2_chunks(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
                   const ec_curve_t& E) {
  set_words(a, 0);
  set_words(b, 0);
  lifted_basis_t L;
  if (!lift_basis(L, B, R, E)) return false;
  if (fp2_is_zero(L.R.z)) return true;
  // F_X[k] = [2^(125 - k)]X for X = P, Q, P + Q: the table of every chunk (its first 32 entries).
  std::vector<jac_point_t> F[3];
  jac_point_t X[3] = {L.P, L.Q, L.P};
  ADD(X[2], L.P, L.Q, L.A);
  for (int m = 0; m < 3; ++m) {
    F[m].resize(126);
    F[m][125] = X[m];
    // 2^(k + 1) kills F[m][k], so entry n - 1 is the base point of an n-bit chunk.
    for (int k = 124; k >= 0; --k) DBL(F[m][k], F[m][k + 1], L.A);
  }
  auto step = [&](std::uint64_t& da, std::uint64_t& db, const jac_point_t& V, int n) {
    return ec_dlog_2_step(da, db, V, n, 16, F[0].data(), F[1].data(), F[2].data(), L.A);
  };
  std::uint64_t d[4][2];
  jac_point_t V;
  // [2^94]R = [a]F[0][31] + [b]F[1][31], a sum that depends on a and b mod 2^32 alone.
  dbl_times(V, L.R, 94, L.A);
  if (!step(d[0][0], d[0][1], V, 32)) return false;
  dbl_times(V, L.R, 63, L.A);
  // F[.][62] is [2^63]X. Taking off the 32 known bits leaves multiples of [2^95]X = F[.][30],
  // whose order 2^31 gives the next 31 bits.
  V = less_combination(V, F[0][62], d[0][0], F[1][62], d[0][1], L.A);
  if (!step(d[1][0], d[1][1], V, 31)) return false;
  const std::uint64_t lo_a = d[0][0] | d[1][0] << 32, lo_b = d[0][1] | d[1][1] << 32;
  const jac_point_t W = less_combination(L.R, L.P, lo_a, L.Q, lo_b, L.A);  // [2^63](hi)
  dbl_times(V, W, 31, L.A);
  if (!step(d[2][0], d[2][1], V, 32)) return false;
  V = less_combination(W, F[0][62], d[2][0], F[1][62], d[2][1], L.A);
  if (!step(d[3][0], d[3][1], V, 31)) return false;
  u128 la = (u128(d[2][0] | d[3][0] << 32) << 63) | lo_a;
  u128 lb = (u128(d[2][1] | d[3][1] << 32) << 63) | lo_b;
  // Canonical: a <= 2^125, and b <= 2^125 when a is 0 or 2^125.
  const u128 half = kTwo126 / 2;
  // R and -R share their x, so both signs are valid. For instance a = 2^125 + 1, b = 0 becomes a =
  // 2^125 - 1, b = 0. As 0 and 2^125 are their own negatives, b decides there.
  if (la > half || (lb > half && (la == 0 || la == half))) {
    la = neg_mod(la, kTwo126);
    lb = neg_mod(lb, kTwo126);
  }
  set_words(a, la);
  set_words(b, lb);
  return true;
}

bool dlog_3_chunks(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
                   const ec_curve_t& E) {
  set_words(a, 0);
  set_words(b, 0);
  lifted_basis_t L;
  if (!lift_basis(L, B, R, E)) return false;
  if (fp2_is_zero(L.R.z)) return true;
  // F_X[k] = [3^(77 - k)]X: entries 0..38 are the table of both chunks.
  std::vector<jac_point_t> F[2];
  const jac_point_t X[2] = {L.P, L.Q};
  for (int m = 0; m < 2; ++m) {
    F[m].resize(78);
    F[m][77] = X[m];
    for (int k = 76; k >= 0; --k) TPL(F[m][k], F[m][k + 1], L.A);
  }
  std::uint64_t d[2][2];
  jac_point_t V;
  // [3^39]R is a combination of the points F[.][38] = [3^39]X of order 3^39, and so shows the low
  // 39 trits.
  tpl_times(V, L.R, 39, L.A);
  if (!ec_dlog_3_step(d[0][0], d[0][1], V, F[0].data(), F[1].data(), L.A)) return false;
  V = less_combination(L.R, L.P, d[0][0], L.Q, d[0][1], L.A);  // [3^39](the high trits)
  if (!ec_dlog_3_step(d[1][0], d[1][1], V, F[0].data(), F[1].data(), L.A)) return false;
  const u128 e = pow3(39);
  // e is 128 bits wide so that the products do not wrap at 64 bits.
  u128 la = d[0][0] + e * d[1][0], lb = d[0][1] + e * d[1][1];
  // Canonical: a <= (3^78 - 1)/2, and b <= (3^78 - 1)/2 when a = 0.
  const u128 half = kThree78 / 2;
  // 3^78 is odd, so 0 is the one residue equal to its own negative. In this branch la is non-zero
  // but lb may be 0, hence neg_mod.
  if (la > half) {
    la = kThree78 - la;
    lb = neg_mod(lb, kThree78);
  } else if (la == 0 && lb > half) {
    lb = kThree78 - lb;
  }
  set_words(a, la);
  set_words(b, lb);
  return true;
}

bool dlog_3_step_literal(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                         const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  da = db = 0;
  std::uint64_t a = 0, b = 0, pow = 1;
  jac_point_t D;  // [a]T_P[38] + [b]T_Q[38]
  jac_init(D);
  for (int i = 0; i < kTrits; ++i, pow *= 3) {
    jac_point_t X, minus_d = D;
    fp2_neg(minus_d.y, D.y);
    ADD(X, R, minus_d, A);
    // R - D is a multiple of 3^i by now, so 38 - i triplings leave a point of order 1 or 3. For da
    // = 5, db = 0: trit 0 is 2, D becomes [2]T_P[38], and the remaining [3]T_P[38] turns into
    // T_P[0] after 37 triplings, so a = 2 + 1 * 3.
    for (int k = i; k < kTrits - 1; ++k) TPL(X, X, A);
    int u, v;
    if (!trit_of(u, v, X, T_P[0], T_Q[0], A)) return false;
    a += static_cast<std::uint64_t>(u) * pow;
    b += static_cast<std::uint64_t>(v) * pow;
    // [3^i]T_P[38] = T_P[38 - i].
    ADD(D, D, combination(u, v, T_P[kTrits - 1 - i], T_Q[kTrits - 1 - i], A), A);
  }
  // Written after the last trit, so a failure midway leaves both at 0.
  da = a;
  db = b;
  return true;
}

}  // namespace iso254::test
