// isogeny/chain_lanes_avx512ifma.cpp: the chains' eight-way evaluations on AVX-512 IFMA, and the
// choice of route. Compiled on every x86-64 machine (the instructions are enabled on the kernel
// functions only); run only where gf's route table selects that route.
#include "isogeny/chain_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"

namespace iso254::isogeny_lanes::avx512ifma {

using namespace gf_lanes::avx512ifma;

#define ISO254_LANES_KERNEL "isogeny/chain_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_avx512ifma.inc"

}  // namespace iso254::isogeny_lanes::avx512ifma

namespace iso254::isogeny_detail {

constinit const chain_lanes_kernels chain_lanes_avx512ifma =
    isogeny_lanes::avx512ifma::chain_kernel_table("avx512ifma");

}  // namespace iso254::isogeny_detail

#endif

namespace iso254::isogeny_detail {

const chain_lanes_kernels* chain_lanes_selected() {
#if defined(__x86_64__)
  if (gf_detail::lanes_selected_route() == gf_detail::lanes_route::avx512ifma) return &chain_lanes_avx512ifma;
#endif
  return nullptr;
}

}  // namespace iso254::isogeny_detail
