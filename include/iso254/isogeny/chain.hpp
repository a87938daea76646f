// iso254/isogeny/chain.hpp: long isogeny chains, the 2^e- and 3^e-isogenies with a cyclic kernel,
// computed by optimal strategies with points pushed through.
//
// A chain of degree 2^e is cut into floor(e/2) 4-isogenies and, for odd e, a last 2-isogeny; one of
// degree 3^e into e 3-isogenies. The kernel points of the steps come from a strategy (a tree of
// multiplications and evaluations chosen by dynamic programming from the measured costs of the two
// operations, fixed at build time), which keeps a few intermediate multiples of K and costs about
// (m/2) log2(m) of each for m steps, instead of the m^2/2 multiplications of doubling down from K
// at every step. Curves are ec_curve_a24_t records (a24 : c24) = (A + 2C : 4C), as everywhere in the
// layer.
//
// Formulas of the steps (x-only, projective; the evaluation of the pushed points dominates):
//   degree 4, kernel (X : Z), x != +-1: codomain (Z^4 - X^4 : Z^4), 1M + 3S; evaluation with
//     (4Z^2, X - Z, X + Z), 6M + 2S per point (the formulas of xisog_4 and xeval_4);
//   degree 4, kernel (1 : 1) or (-1 : 1) (above (0, 0)): the formulas of xisog_4_singular and
//     xeval_4_singular, 0M and 4M + 2S per point; only a first step can have such a kernel (a later
//     one would retrace the previous step), so the first step computes both and selects by masks;
//   degree 2, kernel (X : Z) != (0 : 1): codomain (Z^2 - X^2 : Z^2), 2S; evaluation 4M per point;
//   degree 3, kernel (X : Z): with k1 = X - Z, k2 = X + Z, u = k1^2, v = k2^2, w = (2X)^2 - u - v,
//     codomain (A' + 2C' : A' - 2C') = ((w + u)(4v + 2w + u) : (w + v)(4u + 2w + v)), 2M + 3S;
//     evaluation (X (k1 (X + Z) + k2 (X - Z))^2 : Z (k2 (X - Z) - k1 (X + Z))^2), 4M + 2S per point.
// Multiplications: [4] as two xDBLv2 (8M + 4S), [3] as xTPL (7M + 5S).
//
// Routes: on the vector route of the batched products (fp2_batch_route() is "avx512ifma";
// ISO254_FORCE_SCALAR=1 forces "scalar") a step evaluates its strategy points and the pushed
// points eight at a time in vector lanes, one point per lane; the records it writes are bit for bit
// those of the scalar route, the projective representatives included (one strategy per degree on
// every route).
//
// Order check: K has exact order 2^e (3^e) iff the first step's kernel [2^(e-2)]K ([3^(e-1)]K),
// which the strategy computes anyway, has exact order 4 (3); for e = 1, K itself is checked. It
// costs two doublings (one tripling) per chain, and one masked selection per pushed point and
// step, which keeps the caller's points unchanged when the check fails.
//
// Timing: constant time in the kernel point, the scalar, the curve and the pushed points: the
// sequence of field operations depends on e and n only (masked selections, no secret branch or
// index), a rejected kernel included; only the returned flag tells the outcome. Memory: no heap; a
// stack of up to 80 points (5 KiB) per call. Thread-safe: no state outside the call (the
// strategies are compile-time tables).
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// Largest exponents: the 2- and 3-power torsion of p + 1 = 2^126 3^78 13.
inline constexpr int ISOGENY_CHAIN_2_MAX_E = 126;
inline constexpr int ISOGENY_CHAIN_3_MAX_E = 78;

// isogeny_kernel_from_basis: K = x(P + [k]Q) for the basis B = (x(P), x(Q), x(P - Q)) of a curve
// A24, k read as exactly four words (the three-point ladder ec_ladder3pt, 256 steps). For a basis
// of E[2^e] or E[3^e], K has exact order 2^e or 3^e and generates the kernel that the chains below
// take. Constant time in k, B and A24. K may be any of the input records.
ISO254_API void isogeny_kernel_from_basis(ec_point_t& K, const ec_basis_t& B,
                                          const std::uint64_t k[4], const ec_curve_a24_t& A24);

// isogeny_chain_2: B = the codomain of the 2^e-isogeny phi of A24 with kernel <K>, and pts[m] =
// phi(pts[m]) for m < n, 1 <= e <= ISOGENY_CHAIN_2_MAX_E. A point of the kernel maps to a point
// with z = 0. Returns false, writing nothing to B and pts, if e is out of range, n < 0, or K does
// not have exact order 2^e (a smaller or larger order, an odd factor, O, any record with z = 0,
// (0 : 0)), and for e = 1 if K is (0 : 1) (whose quotient has no Montgomery model without a square
// root). Aliasing: B may be A24, and K may be a record of pts (both are copied first).
[[nodiscard]] ISO254_API bool isogeny_chain_2(ec_curve_a24_t& B, ec_point_t* pts, int n,
                                              const ec_curve_a24_t& A24, const ec_point_t& K,
                                              int e);

// isogeny_chain_3: B = the codomain of the 3^e-isogeny phi of A24 with kernel <K>, pts[m] = phi(pts[m])
// for m < n, 1 <= e <= ISOGENY_CHAIN_3_MAX_E. Returns false, writing nothing to B and pts, if e is
// out of range, n < 0, or K does not have exact order 3^e (as for isogeny_chain_2). Aliasing as for
// isogeny_chain_2.
[[nodiscard]] ISO254_API bool isogeny_chain_3(ec_curve_a24_t& B, ec_point_t* pts, int n,
                                              const ec_curve_a24_t& A24, const ec_point_t& K,
                                              int e);

}  // namespace iso254
