// theta/chain_lanes.hpp (internal): the (2,2)-chain's theta arithmetic on the vector lanes, a pair of
// theta points at a time.
//
// The chain (theta/chain.cpp) walks the kernel pair (T1, T2) along its strategy and pushes points
// step by step: two theta points of four coordinates each, eight GF(p^2) elements, one per lane
// (coordinate i of point j in lane 4j + i). Squares and scalings by the steps' and the surface's
// constants (broadcast to both halves) are lane by lane; the Hadamard transform is two stages of
// lane moves within each group of four (adjacent lanes, then pairs) and one addition.
// The kernels (theta/chain_lanes_kernel.inc, over the GF(p^2) arithmetic of
// gf/shared/fp2_lanes_arith.inc) compute the field elements of the scalar formulas, fully reduced,
// so both routes give the same records bit for bit. They are compiled twice, like the
// one-dimensional chains': on AVX-512 IFMA into the library (run where
// gf_detail::lanes_selected_route() is avx512ifma), and on the emulated lanes into the test-only
// library iso254::theta_emulated_lanes.
#pragma once

#include <iso254/theta/chain.hpp>

#include "gf/shared/fp2_lanes.hpp"

namespace iso254::theta_detail {

// A pair of theta points in the lanes (fp2x8_t: element 4j + i is coordinate i of point j).
using theta_pair_lanes_t = gf_detail::fp2x8_t;

// A surface in the lanes: its theta-null, H(S(null)) and their projective inverses, each in both
// halves (the constants of the doubling of both points of a pair).
struct theta_surface_lanes_t {
  theta_pair_lanes_t null, dual, inv_dual, inv_null;
};

// Every element fully reduced in and out; outputs may be the inputs. Constant time; nothing
// allocates.
struct theta_lanes_kernels {
  const char* name;  // "avx512ifma" or "emulated"

  // x = (P[0], P[1]) in the lanes, and back.
  void (*load_pair)(theta_pair_lanes_t& x, const theta_point_t P[2]);
  void (*store_pair)(theta_point_t P[2], const theta_pair_lanes_t& x);

  // hs = H(S(x)) for both points.
  void (*hadamard_squares)(theta_pair_lanes_t& hs, const theta_pair_lanes_t& x);

  // y = [2^times] of both points, from hs = their H(S(P)), on the surface s; times >= 1.
  void (*double_from_hs)(theta_pair_lanes_t& y, const theta_pair_lanes_t& hs,
                         const theta_surface_lanes_t& s, int times);

  // A generic step with the constants c (in both halves): x = H(hs * c) from hs = H(S(x)), or
  // x = H(H(S(x)) * c).
  void (*eval_from_hs)(theta_pair_lanes_t& x, const theta_pair_lanes_t& hs,
                       const theta_pair_lanes_t& c);
  void (*eval)(theta_pair_lanes_t& x, const theta_pair_lanes_t& c);

  // s.null = its image by the step c, H(s.dual * c); then, if prepare, the other constants of s
  // for the new null (dual = H(S(null)) and the inverses).
  void (*surface_step)(theta_surface_lanes_t& s, const theta_pair_lanes_t& c, bool prepare);
  void (*surface_prepare)(theta_surface_lanes_t& s);

  // T = the images of T by the count steps' constants steps[0 .. count - 1], in order.
  void (*eval_steps)(theta_point_t T[2], const theta_point_t* steps, int count);

  // The domain's multiples (the chain's factor preparation), eight x-only points at a time: in
  // the lanes k with bit k of swap set, P[k] and Q[k] exchanged; then count times the xDBLADD of
  // ec_detail::dbl_add on the curve A24[k], P[k] = [2]P[k] and Q[k] = P[k] + Q[k] with difference
  // D[k], after which Q[k] = [2]P[k] where inf[k] is all ones, [2]P[k] with X and Z exchanged
  // where zero[k] is (the three-point ladder's fix of a degenerate difference; both zero
  // elsewhere, not both ones).
  void (*xdbladd_steps)(ec_point_t P[8], ec_point_t Q[8], const ec_point_t D[8],
                        const ec_curve_a24_t A24[8], const std::uint64_t inf[8],
                        const std::uint64_t zero[8], unsigned swap, int count);
};

// On the emulated lanes (iso254::theta_emulated_lanes only).
extern const theta_lanes_kernels theta_lanes_emulated;

#if defined(__x86_64__)
// On AVX-512 IFMA: call only where gf_detail::avx512ifma_kernels_run holds.
extern const theta_lanes_kernels theta_lanes_avx512ifma;
#endif

// The kernels of the route this process runs (gf_detail::lanes_selected_route()), nullptr on the
// scalar route.
const theta_lanes_kernels* theta_lanes_selected();

// theta_chain_compute and theta_chain_eval on the route of lanes (nullptr: the scalar formulas).
// Every route gives the same records bit for bit.
[[nodiscard]] bool theta_chain_compute_on(const theta_lanes_kernels* lanes, theta_chain_t& F,
                                          const ec_curve_t& E1, const ec_curve_t& E2,
                                          const theta_kernel_t& ker, int n);
[[nodiscard]] bool theta_chain_eval_on(const theta_lanes_kernels* lanes, ec_pair_t* pts, int npts,
                                       const theta_chain_t& F);

}  // namespace iso254::theta_detail
