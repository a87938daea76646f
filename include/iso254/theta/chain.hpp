// iso254/theta/chain.hpp: chains of (2,2)-isogenies in theta coordinates, from a product of
// elliptic curves to a product of elliptic curves, with points pushed through.
//
// Kernel. The chain F of length n has kernel <[4]T1, [4]T2> ~ (Z/2^n)^2 for two points
// T1 = (T1', T1''), T2 = (T2', T2'') of E1 x E2 of order 2^(n+2), given x-only by the two bases
// K1 = (x(T1'), x(T2'), x(T1' - T2')) of E1 and K2 = (x(T1''), x(T2''), x(T1'' - T2'')) of E2.
// The data fix T1, T2 up to a sign on each factor; both sign classes give kernels of isogenies
// that differ by the automorphism (P1, P2) -> (P1, -P2) of the domain. Requirements: <[4]T1, [4]T2>
// maximal isotropic for the Weil pairing e_{2^n}, not meeting E1 x 0 or 0 x E2 at any step (the
// chain is not a product of isogenies), and e_{2^(n+2)}(T1, T2) = 1 (the points above the last
// steps' kernels must be isotropic too: the normalisation of the last steps reads them).
// Length rule: 2 <= n <= THETA_CHAIN_MAX_N = 124, the 2^126 torsion giving points of order
// 2^(n+2) on the curves of the class of E0; the points of order 8 above every step's kernel are
// images of [2^(n-1-k)]T1, [2^(n-1-k)]T2, so no square root is needed.
//
// Steps (Dartois, Maino, Pope, Robert 2023; docs/glossary.md):
//   gluing: the product structure of E1 x E2 from the 4-torsion bases ([2^n]T1', [2^n]T2') and
//     ([2^n]T1'', [2^n]T2''), in which [2^(n+1)]T1 acts as (-1)^(i1 + i2) and [2^(n+1)]T2 as the
//     swap of both indices; the fixed change of coordinates M (rows (0,1,-1,0), (1,0,0,-1),
//     (0,1,1,0), (1,0,0,1)) makes the kernel act by sign changes. Then the image of P is the
//     Hadamard transform of v = H(S(M theta(P))) * c, c from the 8-torsion above the kernel. On a
//     product the coordinate v_11 vanishes identically: it is read from the translate P + [2^n]T1,
//     whose v is the index shift of that of P, so v = (a0 b0, a1 b0, a2 b0, a1 b2) with a = v(P),
//     b = v(P + [2^n]T1). Pushing a point thus needs x(P1 + [2^n]T1') and x(P2 + [2^n]T1''): from
//     the kernel bases for the kernel's own points, from a square root for a caller's point.
//   generic steps: image = H(H(S(theta)) * c), with H the Hadamard transform, S the squares, and
//     c = (y1 z2 t2, x1 z2 t2, x2 y1 t2, x1 y2 z2) from (x1, y1, z1, t1) = H(S(theta(T1~))) and
//     (x2, y2, z2, t2) = H(S(theta(T2~))) for the images T1~, T2~ of the 8-torsion points above
//     the step's kernel: 4S + 4M per point. The 8-torsion points come from an optimal strategy
//     (ec/shared/optimal_strategy.hpp) over the n - 1 generic steps, with theta doublings
//     [2]P = H(S(H(S(P)) / H(S(null)))) / null on each surface (8S + 8M).
//   splitting: the codomain's theta-null has a vanishing even theta constant (detected by masks; a
//     codomain that is not a product is refused); the fixed change of coordinates for it gives a
//     product structure, read as two Montgomery curves (theta.hpp).
//
// Points pushed: ec_pair_t records (x-only on each factor). For P1 and P2 both finite the image is
// that of one of the lifts (P1, +-P2) (x-only data do not say which); a pair with O on one side,
// (P1, O) or (O, P2), has one image. The images are x-only pairs on E3 x E4.
//
// Timing: constant time in the kernel bases, the curves and the pushed points: the square roots of
// the translates are a fixed sequence, the splitting's change of coordinates is selected by masks
// among the ten, a refusal is a masked clear; only the returned flag tells the outcome. The
// sequence of field operations depends on n and the number of points only. Memory: no heap; 16 KiB
// of points on the stack (23 KiB on the vector route), and the chain's record (16 KiB) where the
// caller puts it.
//
// Routes: on a CPU with AVX-512 IFMA (the route of fp2_batch_route(); ISO254_FORCE_SCALAR=1 forces
// the scalar one) the kernel pair, the pushed points and the domain's multiples go through the
// vector lanes, two theta points or eight x-only points at a time. Both routes give the same
// records bit for bit.
// Thread-safe: no state.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/theta/theta.hpp>

namespace iso254 {

inline constexpr int THETA_CHAIN_MAX_N = 124;

// The kernel of a chain: the bases K1 of E1 and K2 of E2 (file comment).
struct theta_kernel_t {
  ec_basis_t K1;
  ec_basis_t K2;
};

// One factor of the domain as a computed chain keeps it: the curve's affine coefficient A, its theta
// structure, the component t of [2^n]T1 on it (x-only) and an affine lift (tx, ty) of t, for the
// gluing's translates.
struct theta_factor_t {
  fp2_t A;
  theta_structure_1_t S;
  ec_point_t t;
  fp2_t tx, ty;
};

// A computed chain: what pushing a point needs (the domain's factors, the gluing's three
// constants, the n - 1 generic steps' constants, the codomain's theta-null in its product
// structure and the index of its vanishing even constant), and the codomain E3 x E4; valid is all
// ones. About 16 KiB. A record of zeros is no chain; a refused one has zeros but n.
struct theta_chain_t {
  theta_factor_t factor[2];
  fp2_t glue[3];
  theta_point_t step[THETA_CHAIN_MAX_N - 1];
  theta_point_t null;
  ec_curve_t E3, E4;
  int n;
  int split;
  std::uint64_t valid;
};

// F = the (2^n, 2^n)-isogeny of E1 x E2 with the kernel ker (file comment), with its codomain
// F.E3 x F.E4. Returns false, writing a record of zeros, if n is out of range
// (2 <= n <= THETA_CHAIN_MAX_N), a step meets a zero where the kernel data must not have one (data
// that are not a kernel of the required shape), or the codomain is not a product. Cost: the
// strategy's theta doublings and evaluations of the kernel pair, 0.28 ms for n = 124 on the
// avx512ifma route, 0.93 ms on the scalar one (measured, bench/theta_bench.cpp). Memory: 16 KiB of
// stack for the strategy's points (23 KiB on the vector route).
[[nodiscard]] ISO254_API bool theta_chain_compute(theta_chain_t& F, const ec_curve_t& E1,
                                                  const ec_curve_t& E2, const theta_kernel_t& ker,
                                                  int n);

// pts[m] = F(pts[m]) for m < npts (file comment: the lift of a pair with both points finite):
// translates and the gluing, n - 1 generic steps (4S + 4M each), the splitting's change of
// coordinates, and two constant-time square roots for the translates: 46 us a point for n = 124
// on the scalar route, 29 us a point two at a time (37 us for one) on the avx512ifma route
// (measured; one point 0.42 x the 3^77 chain pushing it). False, writing zero pairs, if F is no chain or
// npts < 0; a refused record gives zero pairs by masks.
[[nodiscard]] ISO254_API bool theta_chain_eval(ec_pair_t* pts, int npts, const theta_chain_t& F);

// theta_chain_compute, then theta_chain_eval of pts: E3 x E4 = the codomain. False, writing zero
// curves and points, as either refuses. Aliasing: the curves may be E1 or E2.
[[nodiscard]] ISO254_API bool theta_chain(ec_curve_t& E3, ec_curve_t& E4, ec_pair_t* pts,
                                          int npts, const ec_curve_t& E1, const ec_curve_t& E2,
                                          const theta_kernel_t& ker, int n);

}  // namespace iso254
