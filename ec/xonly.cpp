// Points, curves and the x-only formulas on Montgomery curves.
#include <iso254/ec/ec.hpp>

#include <cstring>

#include "ec/xonly_internal.hpp"
#include <iso254/gf/fp.hpp>

namespace iso254 {

void ec_init(ec_point_t& P) {
  std::memset(&P, 0, sizeof P);
  fp_mont_setone(P.x.re);
}

void ec_set_zero(ec_point_t& P) {
  fp2_set(P.x, 1);
  fp2_set(P.z, 0);
}

bool ec_is_zero(const ec_point_t& P) { return fp2_is_zero(P.z); }

void copy_point(ec_point_t& dst, const ec_point_t& src) { dst = src; }

void copy_curve(ec_curve_t& dst, const ec_curve_t& src) { dst = src; }

void ec_neg(ec_point_t& R, const ec_point_t& P) { R = P; }

void ec_point_from_x(ec_point_t& P, const fp2_t& x) {
  P.x = x;
  fp2_set_one(P.z);
}

void ec_curve_set_start(ec_curve_t& E) {
  fp2_set(E.A, 0);
  fp2_set_one(E.C);
}

void ec_curve_set_start_a24(ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_set_start(E);
  ec_curve_to_A24(A24, E);
}

void ec_normalize(ec_point_t& P) {
  fp2_inv(P.z);
  fp2_mul(P.x, P.x, P.z);
  fp_mont_setone(P.z.re);
  fp_set(P.z.im, 0);
}

bool ec_is_equal(const ec_point_t& P, const ec_point_t& Q) {
  const bool p_null = fp2_is_zero(P.x) && fp2_is_zero(P.z);
  const bool q_null = fp2_is_zero(Q.x) && fp2_is_zero(Q.z);
  if (p_null || q_null) return p_null && q_null;  // vartime: degenerate (0 : 0) records
  fp2_t t0, t1;
  fp2_mul(t0, P.x, Q.z);
  fp2_mul(t1, Q.x, P.z);
  fp2_sub(t0, t0, t1);
  return fp2_is_zero(t0);
}

void swap_points(ec_point_t& P, ec_point_t& Q, std::uint64_t mask) {
  ec_detail::point_swap(P, Q, mask);
}

namespace {

// Operations: 4M + 2S + 7a.
void xdbl(ec_point_t& Q, const ec_point_t& P, const ec_curve_t& E) {
  fp2_t t0, t1, t2, t3;
  ec_detail::doubling_squares(t0, t1, t2, P);
  fp2_add(t3, E.C, E.C); // 2C
  fp2_mul(t1, t1, t3);
  fp2_add(t1, t1, t1);   // 4C (X - Z)^2
  fp2_mul(Q.x, t0, t1);  // 4C (X + Z)^2 (X - Z)^2
  fp2_add(t0, t3, E.A);  // A + 2C
  fp2_mul(t0, t0, t2);
  fp2_add(t0, t0, t1);   // 4C (X - Z)^2 + (A + 2C) 4XZ
  fp2_mul(Q.z, t0, t2);
}

}  // namespace

void xDBL(ec_point_t& Q, const ec_point_t& P, const ec_curve_t& E) {
  xdbl(Q, P, E);
  ec_detail::verify_not_null(Q, "xDBL returned (0 : 0)");
}

void ec_dbl(ec_point_t& Q, const ec_curve_t& E, const ec_point_t& P) {
  xdbl(Q, P, E);
  ec_detail::verify_not_null(Q, "ec_dbl returned (0 : 0)");
}

void xDBLv2(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24) {
  ec_detail::dbl_a24(Q, P, A24);
  ec_detail::verify_not_null(Q, "xDBLv2 returned (0 : 0)");
}

// Operations: 4M + 2S + 6a.
void ec_detail::diff_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q,
                         const ec_point_t& PQ) {
  fp2_t t0, t1, t2, t3;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_add(t2, Q.x, Q.z);
  fp2_sub(t3, Q.x, Q.z);
  fp2_mul(t0, t0, t3);   // (XP + ZP)(XQ - ZQ)
  fp2_mul(t1, t1, t2);   // (XP - ZP)(XQ + ZQ)
  fp2_add(t2, t0, t1);
  fp2_sub(t3, t0, t1);
  fp2_sqr(t2, t2);
  fp2_sqr(t3, t3);
  fp2_mul(t2, PQ.z, t2);
  fp2_mul(R.z, PQ.x, t3);
  R.x = t2;
}

void ec_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ) {
  ec_detail::diff_add(R, P, Q, PQ);
  ec_detail::verify_not_null(R, "ec_add returned (0 : 0)");
}

// Operations: 7M + 5S + 11a. Every input is read before Q is written.
void xTPL(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24) {
  fp2_t u, v, w, x2, z2, s, t, r, q;
  fp2_sub(u, P.x, P.z);
  fp2_add(v, P.x, P.z);
  fp2_add(x2, v, u);  // 2X
  fp2_sub(z2, v, u);  // 2Z
  fp2_sqr(u, u);
  fp2_sqr(v, v);
  fp2_sqr(w, x2);
  fp2_sub(w, w, u);
  fp2_sub(w, w, v);  // 2(X^2 - Z^2)
  fp2_sub(t, A24.x, A24.z);
  fp2_mul(s, v, A24.x);
  fp2_mul(t, u, t);
  fp2_mul(r, t, u);
  fp2_mul(q, s, v);
  fp2_sub(r, r, q);
  fp2_sub(q, s, t);
  fp2_mul(q, q, w);
  fp2_add(s, r, q);
  fp2_sub(t, r, q);
  fp2_sqr(s, s);
  fp2_sqr(t, t);
  fp2_mul(Q.x, s, x2);
  fp2_mul(Q.z, t, z2);
}

// Operations: 8M + 4S + 8a. S.x serves as a temporary; R may be P and S may be Q.
void ec_detail::dbl_add(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
                        const ec_point_t& PQ, const ec_curve_a24_t& A24) {
  fp2_t t0, t1, t2;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_sqr(R.x, t0);          // (XP + ZP)^2
  fp2_sub(t2, Q.x, Q.z);
  fp2_add(S.x, Q.x, Q.z);
  fp2_mul(t0, t0, t2);       // (XP + ZP)(XQ - ZQ)
  fp2_sqr(R.z, t1);          // (XP - ZP)^2
  fp2_mul(t1, t1, S.x);      // (XP - ZP)(XQ + ZQ)
  fp2_sub(t2, R.x, R.z);     // 4 XP ZP
  fp2_mul(R.z, R.z, A24.z);  // c24 (XP - ZP)^2
  fp2_mul(R.x, R.x, R.z);    // X of [2]P
  fp2_mul(S.x, A24.x, t2);   // a24 4 XP ZP
  fp2_sub(S.z, t0, t1);
  fp2_add(R.z, R.z, S.x);
  fp2_add(S.x, t0, t1);
  fp2_mul(R.z, R.z, t2);     // Z of [2]P
  fp2_sqr(S.z, S.z);
  fp2_sqr(S.x, S.x);
  fp2_mul(S.z, S.z, PQ.x);   // Z of P + Q
  fp2_mul(S.x, S.x, PQ.z);   // X of P + Q
}

void xDBLADD(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
             const ec_point_t& PQ, const ec_curve_a24_t& A24) {
  ec_detail::dbl_add(R, S, P, Q, PQ, A24);
  ec_detail::verify_not_null(R, "xDBLADD returned (0 : 0)");
  ec_detail::verify_not_null(S, "xDBLADD returned (0 : 0)");
}

void ec_curve_to_A24(ec_curve_a24_t& A24, const ec_curve_t& E) { ec_detail::curve_to_a24(A24, E); }

void ec_curve_from_A24(ec_curve_t& E, const ec_curve_a24_t& A24) {
  fp2_t t;
  fp2_add(t, A24.x, A24.x);
  fp2_sub(t, t, A24.z);
  E.C = A24.z;
  fp2_add(E.A, t, t);
}

void ec_j_inv(fp2_t& j, const ec_curve_t& E) {
  fp2_t t0, t1;
  fp2_sqr(t1, E.C);
  fp2_sqr(j, E.A);
  fp2_add(t0, t1, t1);
  fp2_sub(t0, j, t0);
  fp2_sub(t0, t0, t1);  // A^2 - 3C^2
  fp2_sub(j, t0, t1);   // A^2 - 4C^2
  fp2_sqr(t1, t1);      // C^4
  fp2_mul(j, j, t1);
  fp2_add(t0, t0, t0);
  fp2_add(t0, t0, t0);
  fp2_sqr(t1, t0);
  fp2_mul(t0, t0, t1);
  fp2_add(t0, t0, t0);
  fp2_add(t0, t0, t0);  // 256 (A^2 - 3C^2)^3
  fp2_inv(j);
  fp2_mul(j, t0, j);
}

}  // namespace iso254
