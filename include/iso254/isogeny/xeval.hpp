// iso254/isogeny/xeval.hpp: isogeny evaluation, the third step of an isogeny.
//
// Maps x-only points through the isogeny whose kernel data the last kernel step (isogeny/kps.hpp)
// and, for degrees 2 and 4, the last codomain step (isogeny/xisog.hpp) left in the isogeny context
// (isogeny/context.hpp). Each step takes the context first, or uses the calling thread's default
// context in its form without.
// Every odd-degree evaluation computes the x-only Vélu map
//   x(phi(Q)) = x(Q) prod_k (x(Q) x(kP) - 1)^2 / prod_k (x(Q) - x(kP))^2
// over the multiples of the kernel set, projectively and up to a common factor. A point of the
// kernel maps to a point with z = 0. Any number of points may be evaluated after one kernel step.
//
// Aliasing: the array forms accept out == in (each point is read completely before its image is
// written); n <= 0 does nothing. The single-point forms take Q by value, so out may be the record Q
// came from. Timing: constant time in the points, except xeval_4_singular (branches on the public
// kernel point). Memory: xeval_s builds and clears ptree_EJ. Concurrency: isogeny/context.hpp.
// Checked mode: a step that does not follow the kernel step of its kind (and degree) stops.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/context.hpp>

namespace iso254 {

// CrissCross: s = alpha delta + beta gamma, d = alpha delta - beta gamma. Cost 2M + 2a.
inline void CrissCross(fp2_t& s, fp2_t& d, fp2_t alpha, fp2_t beta, fp2_t gamma, fp2_t delta) {
  fp2_t t0, t1;
  fp2_mul(t0, alpha, delta);
  fp2_mul(t1, beta, gamma);
  fp2_add(s, t0, t1);
  fp2_sub(d, t0, t1);
}

// xeval_2: out[m] = image of in[m] under the last 2-isogeny (slots 0, 1 of xisog_2):
// (X (s0 (X - Z) + s1 (X + Z)) : Z (s0 (X - Z) - s1 (X + Z))). Cost 4M + 4a per point.
ISO254_API void xeval_2(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n);
ISO254_API void xeval_2(ec_point_t* out, const ec_point_t* in, int n);

// xeval_4: images under the last non-singular 4-isogeny (slots 0, 2, 4 of xisog_4 or kps_4).
// Cost 6M + 2S + 6a per point.
ISO254_API void xeval_4(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n);
ISO254_API void xeval_4(ec_point_t* out, const ec_point_t* in, int n);

// xeval_4_singular: images under the last singular 4-isogeny with kernel point P (slots 0..2 of
// xisog_4_singular); the branch (P stored as (l : l), or not) is taken again for every point.
ISO254_API void xeval_4_singular(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n,
                                 ec_point_t P);
ISO254_API void xeval_4_singular(ec_point_t* out, const ec_point_t* in, int n, ec_point_t P);

// xeval_t: image of Q = (X : Z) under the Vélu isogeny of the last kps_t(i, ...):
// (X S^2 : Z D^2) with S, D = prod_k (T_k (X - Z) +- Y_k (X + Z)) over the Edwards pairs.
// Cost 4M per kernel multiple, 2S + 2M. The point at infinity (1 : 0) gives (S^2 : 0).
ISO254_API void xeval_t(isogeny_ctx_t& ctx, ec_point_t& out, int i, ec_point_t Q);
ISO254_API void xeval_t(ec_point_t& out, int i, ec_point_t Q);

// xeval_t_sized: the same for the set of the last kps_t_sized.
ISO254_API void xeval_t_sized(isogeny_ctx_t& ctx, ec_point_t& out, ec_point_t Q);
ISO254_API void xeval_t_sized(ec_point_t& out, ec_point_t Q);

// xeval_s: image of Q under the square-root Vélu isogeny of the last kps_s(i, ..., E) (E the same
// curve): two resultants of hI with the product of the quadratics EJ_0[j] built from Q, J, XZJ4
// and E (and with its reversal), times the K products; out = (X (M1 P1)^2 : Z (M0 P0)^2).
ISO254_API void xeval_s(isogeny_ctx_t& ctx, ec_point_t& out, int i, ec_point_t Q,
                        ec_curve_a24_t E);
ISO254_API void xeval_s(ec_point_t& out, int i, ec_point_t Q, ec_curve_a24_t E);

// xeval_s_sized: the same for the set of the last kps_s_sized.
ISO254_API void xeval_s_sized(isogeny_ctx_t& ctx, ec_point_t& out, ec_point_t Q,
                              ec_curve_a24_t E);
ISO254_API void xeval_s_sized(ec_point_t& out, ec_point_t Q, ec_curve_a24_t E);

}  // namespace iso254
