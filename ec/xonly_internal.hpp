// Internal to the curve layer: the x-only formulas without the checked mode's stop on a (0 : 0)
// result (the ladders call these: a step whose difference is O or (0, 0) computes (0 : 0), which
// the ladder then replaces by a masked selection), and that stop itself. The doubling, and the
// masked selections the isogeny chains share, are in ec/shared/xonly.hpp.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/verify.hpp>

#include "ec/shared/xonly.hpp"

namespace iso254::ec_detail {

// ec_add: R = P + Q given PQ = x(P - Q).
void diff_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ);

// xDBLADD: R = [2]P and S = P + Q given PQ = x(P - Q), with its aliasing rules.
void dbl_add(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
             const ec_point_t& PQ, const ec_curve_a24_t& A24);

// True iff P is the record (0 : 0), which stands for no point. Variable time.
inline bool is_null_point(const ec_point_t& P) { return fp2_is_zero(P.x) && fp2_is_zero(P.z); }

// The checked mode's stop on a (0 : 0) result; what names the routine ("xMUL returned (0 : 0)").
// Nothing otherwise.
inline void verify_not_null(const ec_point_t& P, const char* what) {
  ISO254_VERIFY_CHECK(!is_null_point(P), what);
  static_cast<void>(P);
  static_cast<void>(what);
}

// (a24 : c24) = (A + 2C : 4C), computed as t = C + C, c24 = t + t, a24 = t + A.
inline void curve_to_a24(ec_curve_a24_t& A24, const ec_curve_t& E) {
  fp2_t t;
  fp2_add(t, E.C, E.C);
  fp2_add(A24.z, t, t);
  fp2_add(A24.x, t, E.A);
}

}  // namespace iso254::ec_detail
