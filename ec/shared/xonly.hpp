// ec/shared/xonly.hpp (internal; shared with the isogeny layer): masked selections of points and
// curves, the doubling without the checked mode's stop on a (0 : 0) result, and multiplication by
// a power of 2 or 3.
//
// The ladders and the isogeny chains double with dbl_a24: a step whose difference is O or (0, 0),
// or a kernel of the wrong order (which the chains reject), leads them through (0 : 0), which they
// then replace by a masked selection, so the public routines' stop must not see it. dbl_a24 is
// inline, so the chains of a shared build reach it.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

#include "gf/shared/ct.hpp"

namespace iso254::ec_detail {

// P <-> Q under mask.
inline void point_swap(ec_point_t& P, ec_point_t& Q, std::uint64_t mask) {
  gf_detail::swap_words4(P.x.re.limb, Q.x.re.limb, mask);
  gf_detail::swap_words4(P.x.im.limb, Q.x.im.limb, mask);
  gf_detail::swap_words4(P.z.re.limb, Q.z.re.limb, mask);
  gf_detail::swap_words4(P.z.im.limb, Q.z.im.limb, mask);
}

// out = b if mask is all ones, else a; out may be a or b.
inline void point_select(ec_point_t& out, const ec_point_t& a, const ec_point_t& b,
                         std::uint64_t mask) {
  gf_detail::fp2_select(out.x, a.x, b.x, mask);
  gf_detail::fp2_select(out.z, a.z, b.z, mask);
}

inline void curve_a24_select(ec_curve_a24_t& out, const ec_curve_a24_t& a, const ec_curve_a24_t& b,
                             std::uint64_t mask) {
  gf_detail::fp2_select(out.x, a.x, b.x, mask);
  gf_detail::fp2_select(out.z, a.z, b.z, mask);
}

// (X : Z) <-> (Z : X) under mask: the translation by (0, 0), x -> 1/x, on the x-line. It exchanges
// the point at infinity and (0, 0).
inline void point_swap_coords(ec_point_t& P, std::uint64_t mask) {
  gf_detail::swap_words4(P.x.re.limb, P.z.re.limb, mask);
  gf_detail::swap_words4(P.x.im.limb, P.z.im.limb, mask);
}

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

// R = [ell^n]R, ell = 2 or 3, by n xDBLv2 or xTPL on A24 (ell and n public).
inline void multiply_by_ell_power(ec_point_t& R, int ell, int n, const ec_curve_a24_t& A24) {
  for (int i = 0; i < n; i++) {
    if (ell == 2)  // vartime: the prime is public
      xDBLv2(R, R, A24);
    else
      xTPL(R, R, A24);
  }
}

}  // namespace iso254::ec_detail
