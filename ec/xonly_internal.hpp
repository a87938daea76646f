// Internal to the curve layer: the x-only formulas without the checked mode's stop on a (0 : 0)
// result. The ladders call these: a step whose difference is O or (0, 0) computes (0 : 0), which the
// ladder then replaces by a masked selection, so the public routines' stop must not see it.
#pragma once

#include <iso254/ec/ec.hpp>

namespace iso254::ec_detail {

// xDBLv2: Q = [2]P, curve in A24 form.
void dbl_a24(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24);

// ec_add: R = P + Q given PQ = x(P - Q).
void diff_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ);

// xDBLADD: R = [2]P and S = P + Q given PQ = x(P - Q), with its aliasing rules.
void dbl_add(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
             const ec_point_t& PQ, const ec_curve_a24_t& A24);

}  // namespace iso254::ec_detail
