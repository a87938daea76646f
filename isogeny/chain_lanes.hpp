// isogeny/chain_lanes.hpp (internal): the point evaluations of the chains' steps, eight points at a
// time in the vector lanes.
//
// A step of a chain (isogeny/chain.cpp) evaluates every point waiting on the strategy's stack and
// every pushed point by the same formulas with the same constants: one lane per point, the
// constants broadcast. The kernels (isogeny/chain_lanes_kernel.inc, over the GF(p^2) arithmetic of
// gf/shared/fp2_lanes_arith.inc) compute bit for bit what the scalar formulas compute, the
// projective representatives included, so a chain gives the same records on every route. They are
// compiled twice, like gf's: on AVX-512 IFMA into the library (run where
// gf_detail::lanes_selected_route() is avx512ifma), and on the emulated lanes into the test-only
// library iso254::isogeny_emulated_lanes.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::isogeny_detail {

// The evaluations of eight points (x[i] : z[i]), i < 8, in place: every element fully reduced in
// and out (padding lanes included: zeros are fine). Constant time; nothing allocates.
struct chain_lanes_kernels {
  const char* name;  // "avx512ifma" or "emulated"

  // Degree 4, kernel (X : Z) with x != +-1, constants z4 = 4Z^2, xmz = X - Z, xpz = X + Z: the
  // formulas of isogeny_detail::eval_4 (isogeny/even_formulas.hpp).
  void (*eval_4)(fp2_t* x, fp2_t* z, const fp2_t& z4, const fp2_t& xmz, const fp2_t& xpz);

  // Degree 3, constants k1 = X - Z, k2 = X + Z of the kernel (X : Z): (x (k1 (x + z) + k2 (x - z))^2
  // : z (k2 (x - z) - k1 (x + z))^2), the operations in the order of the scalar step.
  void (*eval_3)(fp2_t* x, fp2_t* z, const fp2_t& k1, const fp2_t& k2);
};

// On the emulated lanes (iso254::isogeny_emulated_lanes only).
extern const chain_lanes_kernels chain_lanes_emulated;

#if defined(__x86_64__)
// On AVX-512 IFMA: call only where gf_detail::avx512ifma_kernels_run holds.
extern const chain_lanes_kernels chain_lanes_avx512ifma;
#endif

// The kernels of the route this process runs (gf_detail::lanes_selected_route()), nullptr on the
// scalar route.
const chain_lanes_kernels* chain_lanes_selected();

// isogeny_chain_2 and isogeny_chain_3 with the evaluations on the route of lanes (nullptr: the
// scalar formulas) along the strategy split (a split table of isogeny/chain_strategy.hpp, of at
// least floor(e/2) or e leaves). For one strategy every route gives the same records bit for bit;
// strategies differ in the projective representatives of their results, so the public chains take
// one table per degree on every route (CHAIN4_STRATEGY, CHAIN3_STRATEGY) with
// chain_lanes_selected().
[[nodiscard]] bool isogeny_chain_2_on(const chain_lanes_kernels* lanes, const std::uint8_t* split, ec_curve_a24_t& B,
                                      ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e);
[[nodiscard]] bool isogeny_chain_3_on(const chain_lanes_kernels* lanes, const std::uint8_t* split, ec_curve_a24_t& B,
                                      ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e);

}  // namespace iso254::isogeny_detail
