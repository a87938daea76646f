// iso254/isogeny/xisog.hpp: isogeny codomains, the second of the three steps of an isogeny.
//
// Every codomain is returned as an A24 record ec_curve_a24_t (a24 : c24) = (A + 2C : 4C),
// projectively (no inversion). Degrees 2 and 4 work from the kernel point and leave their
// evaluation constants in the isogeny context (isogeny/context.hpp); odd degrees read the kernel
// set that the kernel step of isogeny/kps.hpp stored in it just before, for the same curve. Each
// step takes the context first, or uses the calling thread's default context in its form without. The odd-degree
// codomains are computed in twisted Edwards terms: with (a : d) = (a24 : a24 - c24), the image has
// a' = a^l Pi+^8 and d' = d^l Pi-^8, Pi+ and Pi- being products over the kernel multiples, and the
// result is (a' : a' - d').
//
// Aliasing: the output may be any record (inputs are taken by value). Timing: constant time in the
// kernel point and curve, except xisog_4_singular (branches on the public kernel point). Memory:
// xisog_s builds and clears ptree_EJ, leaving nothing allocated. Concurrency: isogeny/context.hpp.
// Checked mode: a step that does not follow the kernel step of its kind (and degree) stops.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/isogeny/context.hpp>

namespace iso254 {

// xisog_2: codomain of the 2-isogeny with kernel P = (X : Z), P != (0 : 1):
// B = (Z^2 - X^2 : Z^2); slot 0 = X + Z, slot 1 = X - Z. Cost 2S + 3a.
ISO254_API void xisog_2(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P);
ISO254_API void xisog_2(ec_curve_a24_t& B, ec_point_t P);

// xisog_4: codomain of the 4-isogeny with kernel P = (X : Z) of order 4, P != (+-1 : 1):
// B = (Z^4 - X^4 : Z^4); slots 0..4 = 4Z^2, Z^2, X - Z, Z^2 - X^2, X + Z. Cost 1M + 3S + 6a.
ISO254_API void xisog_4(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P);
ISO254_API void xisog_4(ec_curve_a24_t& B, ec_point_t P);

// xisog_4_singular: codomain of the 4-isogeny with kernel (1 : 1) or (-1 : 1) on E = (a24 : c24).
// Kernel stored with X = Z exactly (any (l : l)): B = (c24 : c24 - a24), slots 0..2 = a24, c24,
// a24 - c24. Otherwise (taken as (-1 : 1)): B = (c24 : a24), slots 0..2 = a24 - c24, c24, a24.
ISO254_API void xisog_4_singular(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P,
                                 ec_curve_a24_t E);
ISO254_API void xisog_4_singular(ec_curve_a24_t& B, ec_point_t P, ec_curve_a24_t E);

// xisog_t: codomain of the Vélu isogeny of degree l = TORSION_ODD_PRIMES[i] whose kernel set
// kps_t(i, ., E) stored: Pi- = prod Y_k, Pi+ = prod T_k over the Edwards pairs K[0 .. d-1],
// u = a24^l, w = (a24 - c24)^l (one left-to-right loop over the bits of l), B = (u Pi+^8 :
// u Pi+^8 - w Pi-^8). Cost 2(d - 1)M + 6S + about 2 log2(l) (M + S).
ISO254_API void xisog_t(isogeny_ctx_t& ctx, ec_curve_a24_t& B, int i, ec_curve_a24_t E);
ISO254_API void xisog_t(ec_curve_a24_t& B, int i, ec_curve_a24_t E);

// xisog_t_sized: the same for the degree of the last kps_t_sized.
ISO254_API void xisog_t_sized(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_curve_a24_t E);
ISO254_API void xisog_t_sized(ec_curve_a24_t& B, ec_curve_a24_t E);

// xisog_s: codomain of the square-root Vélu isogeny whose kernel set the last kps_s(i, ., E)
// stored (degree and sizes as the kernel step recorded them). The two products over the I +- J
// multiples are resultants of hI with the products of the quadratics EJ_0[j], EJ_1[j] (built from
// J and XZJ4 and the curve), each one reduction modulo hI and one scaled remainder tree; the K
// points contribute prod (Z_k - X_k) and prod (Z_k + X_k). With u = a24^l (M1 P1)^8 and
// w = (a24 - c24)^l (M0 P0)^8: B = (4u : 4(u - w)). The resultants' common scalar cancels.
// With sI sJ = 0 the resultants are 1.
ISO254_API void xisog_s(isogeny_ctx_t& ctx, ec_curve_a24_t& B, int i, ec_curve_a24_t E);
ISO254_API void xisog_s(ec_curve_a24_t& B, int i, ec_curve_a24_t E);

// xisog_s_sized: the same for the set of the last kps_s_sized.
ISO254_API void xisog_s_sized(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_curve_a24_t E);
ISO254_API void xisog_s_sized(ec_curve_a24_t& B, ec_curve_a24_t E);

}  // namespace iso254
