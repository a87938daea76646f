// Internal to the curve layer: the x-only formulas without the checked mode's stop on a (0 : 0)
// result. The ladders call these: a step whose difference is O or (0, 0) computes (0 : 0), which the
// ladder then replaces by a masked selection, so the public routines' stop must not see it. The
// isogeny chains double with dbl_a24 for the same reason: a kernel of the wrong order (which they
// reject) may lead them through (0 : 0). dbl_a24 is inline, so the chains of a shared build reach it.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_detail {

// The squares both doublings start from: t0 = (X + Z)^2, t1 = (X - Z)^2, t2 = t0 - t1 = 4XZ.
inline void doubling_squares(fp2_t& t0, fp2_t& t1, fp2_t& t2, const ec_point_t& P) {
  fp2_add(t0, P.x, P.z);
  fp2_sqr(t0, t0);
  fp2_sub(t1, P.x, P.z);
  fp2_sqr(t1, t1);
  fp2_sub(t2, t0, t1);
}

// xDBLv2: Q = [2]P, curve in A24 form. 4M + 2S + 4a. P is read before Q is written, so Q
// may be P.
inline void dbl_a24(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24) {
  fp2_t t0, t1, t2, t3;
  doubling_squares(t0, t1, t2, P);
  fp2_mul(t1, t1, A24.z);  // c24 (X - Z)^2
  fp2_mul(t3, t2, A24.x);  // a24 4XZ
  fp2_mul(Q.x, t0, t1);
  fp2_add(t3, t3, t1);
  fp2_mul(Q.z, t3, t2);
}

// ec_add: R = P + Q given PQ = x(P - Q).
void diff_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ);

// xDBLADD: R = [2]P and S = P + Q given PQ = x(P - Q), with its aliasing rules.
void dbl_add(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
             const ec_point_t& PQ, const ec_curve_a24_t& A24);

}  // namespace iso254::ec_detail
