// iso254/isogeny/kps.hpp: kernel point sets, the first of the three steps of an isogeny.
//
// An isogeny is computed as a kernel step (this header), a codomain step (isogeny/xisog.hpp) and
// any number of evaluation steps (isogeny/xeval.hpp), in that order and with no other kernel step
// on the same context in between. The kernel step stores what the other two need in an isogeny
// context (isogeny/context.hpp): each step has a form taking the context first, and a form
// without it that uses the calling thread's default context. Odd primes are named by their index i
// into TORSION_ODD_PRIMES (3, 13, 11); the caller takes Vélu's formulas (kps_t, t for traditional)
// below KPS_SQRT_THRESHOLD = 84 and the square-root method (kps_s, s for square root) from it on.
// The sized forms take the degree (and the square-root sizes) explicitly, for any odd degree the
// storage holds.
//
// Curves are A24 records ec_curve_a24_t (a24 : c24) = (A + 2C : 4C). Edwards pair of a point
// (X : Z): (Y : T) = (X - Z : X + Z) in an ec_point_t-shaped record (Y in x, T in z), the twisted
// Edwards y = (x - 1)/(x + 1) projectively; any nonzero multiple stands for the same y.
//
// The formulas work on the multiples of the given point, whatever its order: a Vélu set holds
// P, 2P, ..., dP (d = (l - 1)/2); a square-root set covers the odd multiples below 4 sI sJ (as
// I +- J) and the even multiples 2, 4, ..., 2 sK (K). For a point of order l both are the multiples
// 1 ... d up to sign, and then the steps compute the l-isogeny with kernel <P>.
//
// Timing: the formulas are constant time in the point and curve (branches only on the degree and
// the sizes). Memory: kps_s and kps_s_sized allocate the nodes of ptree_hI, which the context owns;
// kps_clear frees them. Concurrency: see isogeny/context.hpp (one context per thread at a time; the
// forms without a context are safe from several threads).
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/isogeny/context.hpp>

namespace iso254 {

// ---------------------------------------------------------------------------------------------
// Tables, indexed like TORSION_ODD_PRIMES (index 0: 3, 1: 13, 2: 11)

// Sizes of the square-root kernel sets of the odd torsion primes; (l - 1)/2 = 2 sI sJ + sK.
inline constexpr int sizeI[3] = {1, 2, 2};
inline constexpr int sizeJ[3] = {0, 1, 1};
inline constexpr int sizeK[3] = {1, 2, 1};

// The odd torsion primes as compile-time values, for the static checks of the capacities.
// They equal TORSION_ODD_PRIMES (a unit test checks it).
inline constexpr std::uint64_t KPS_ODD_PRIMES[3] = {3, 13, 11};

// The caller's choice between the methods: Vélu below this degree, square-root Vélu from it on.
inline constexpr std::uint64_t KPS_SQRT_THRESHOLD = 84;

// ---------------------------------------------------------------------------------------------
// Capacities

// Largest sI and sJ that kps_s_sized accepts (trees over up to 32 leaves).
inline constexpr int KPS_S_MAX_I = 32;
inline constexpr int KPS_S_MAX_J = 32;

// Entries of K: Vélu sets up to d = 511 (degrees up to 1023) and square-root sK up to 511.
inline constexpr int KPS_K_CAPACITY = 511;

// kps_4: degree-4 constants of the kernel point P = (X : Z) of order 4, P != (+-1 : 1):
// slot 0 = 4Z^2, slot 1 = 2Z^2, slot 2 = X - Z, slot 4 = X + Z; slot 3 is not touched. Slots 0, 2
// and 4 are what xeval_4 reads, the same values xisog_4 leaves there. Cost 1S + 4a.
ISO254_API void kps_4(isogeny_ctx_t& ctx, ec_point_t P);
ISO254_API void kps_4(ec_point_t P);

// eds2mont: the Edwards pair (Y : T) in place into the Montgomery point (T + Y : T - Y).
ISO254_API void eds2mont(ec_point_t& P);

// ydbl: Q = Edwards pair of [2]P from the Edwards pair (Y : T) of P, curve A24 = (a24 : c24):
//   t0 = Y^2, t1 = T^2, t2 = c24 t0, t3 = t2 t1, t1 = t1 - t0, t2 = (t2 + a24 t1) t1,
//   Q = (t3 - t2 : t3 + t2).  Cost 4M + 2S + 4a. Q may be P.
ISO254_API void ydbl(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24);

// yadd: R = Edwards pair of P + Q from the Edwards pairs of P, Q and PQ = P - Q:
//   t2 = (Tp Yq + Yp Tq)^2, t3 = (Tp Yq - Yp Tq)^2, t4 = (Td - Yd) t2, t5 = (Td + Yd) t3,
//   R = (t4 - t5 : t4 + t5).  Cost 4M + 2S + 6a. R may be any of the inputs.
ISO254_API void yadd(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ);

// kps_t: Vélu kernel set of P for l = TORSION_ODD_PRIMES[i]: K[k] = Edwards pair of (k + 1)P for
// k = 0 ... d - 1 (d = (l - 1)/2); K[1] (the pair of 2P) is written also for l = 3. Each pair
// carries its own projective scaling. Cost ydbl + (d - 2) yadd.
ISO254_API void kps_t(isogeny_ctx_t& ctx, int i, ec_point_t P, ec_curve_a24_t A24);
ISO254_API void kps_t(int i, ec_point_t P, ec_curve_a24_t A24);

// kps_t_sized: kps_t for the odd degree l given explicitly, 3 <= l <= 2 KPS_K_CAPACITY + 1.
// Returns false (and changes nothing) for any other l. xisog_t_sized and xeval_t_sized follow it.
[[nodiscard]] ISO254_API bool kps_t_sized(isogeny_ctx_t& ctx, std::uint64_t l, ec_point_t P,
                                          ec_curve_a24_t A24);
[[nodiscard]] ISO254_API bool kps_t_sized(std::uint64_t l, ec_point_t P, ec_curve_a24_t A24);

// kps_s: square-root Vélu kernel set of P for l = TORSION_ODD_PRIMES[i] with the sizes
// (sizeI[i], sizeJ[i], sizeK[i]); the same as kps_s_sized with those values.
ISO254_API void kps_s(isogeny_ctx_t& ctx, int i, ec_point_t P, ec_curve_a24_t A24);
ISO254_API void kps_s(int i, ec_point_t P, ec_curve_a24_t A24);

// kps_s_sized: square-root Vélu kernel set of P for the odd degree l with the sizes (sI, sJ, sK),
// which must satisfy (l - 1)/2 = 2 sI sJ + sK, 0 <= sI <= KPS_S_MAX_I, 0 <= sJ <= KPS_S_MAX_J,
// 0 <= sK <= KPS_K_CAPACITY; otherwise returns false and changes nothing. Stores:
//   J[j] = (2j + 1)P and XZJ4[j] = -4 X_j Z_j for j < max(sJ, 2) (for j < 2 when sI = 0);
//   I[k] = (-X : Z) of [2 sJ (2k + 1)]P for k < sI, the product tree ptree_hI of these linear
//   leaves (root hI of degree sI) and (R0, A0), a projective reciprocal of rev(hI) of precision
//   max(sI, 2 sJ - sI + 1);
//   K[k] = [2(k + 1)]P for k < max(sK, 2).
// The giant steps I0 = [2 sJ]P come from J[ceil(sJ/2)] and J[floor(sJ/2) - 1], whose difference
// (2P for even sJ, 4P for odd sJ) is selected by a masked swap; for sJ = 1 the second point is
// J[0] = P standing for -P (same x), so I0 = 3P + (-P) with difference 4P.
// When sI sJ = 0 there are no baby and giant steps: no tree is built, the resultants of the later
// steps are the empty product 1, and the set is the K points alone (sK = (l - 1)/2); sJ is then
// free, and the baby steps it would ask for (which may pass the order of P) are not computed.
// A tree still live from an earlier square-root set of the context is released first.
[[nodiscard]] ISO254_API bool kps_s_sized(isogeny_ctx_t& ctx, std::uint64_t l, int sI, int sJ,
                                          int sK, ec_point_t P, ec_curve_a24_t A24);
[[nodiscard]] ISO254_API bool kps_s_sized(std::uint64_t l, int sI, int sJ, int sK, ec_point_t P,
                                          ec_curve_a24_t A24);

// kps_clear: releases the heap part (ptree_hI) of the square-root kernel set live in the context
// and ends that set (kind none: its codomain and evaluation steps may no longer follow). A set of
// another kind holds nothing on the heap and stays live. Does nothing on a fresh context, and may
// be called any number of times. Call it after the last evaluation of a square-root isogeny. The
// form without a context takes any prime index i (checked to index the tables).
ISO254_API void kps_clear(isogeny_ctx_t& ctx);
ISO254_API void kps_clear(int i);

}  // namespace iso254
