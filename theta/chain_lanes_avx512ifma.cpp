// theta/chain_lanes_avx512ifma.cpp: the (2,2)-chain's pair arithmetic on AVX-512 IFMA, and the
// choice of route. Compiled on every x86-64 machine (the instructions are enabled on the kernel
// functions only); run only where gf's route table selects that route.
#include "theta/chain_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"

namespace iso254::theta_lanes::avx512ifma {

using namespace gf_lanes::avx512ifma;
using theta_detail::theta_surface_lanes_t;

#define ISO254_LANES_KERNEL "theta/chain_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_avx512ifma.inc"

}  // namespace iso254::theta_lanes::avx512ifma

namespace iso254::theta_detail {

constinit const theta_lanes_kernels theta_lanes_avx512ifma =
    theta_lanes::avx512ifma::theta_kernel_table("avx512ifma");

}  // namespace iso254::theta_detail

#endif

namespace iso254::theta_detail {

const theta_lanes_kernels* theta_lanes_selected() {
#if defined(__x86_64__)
  if (gf_detail::lanes_selected_route() == gf_detail::lanes_route::avx512ifma) return &theta_lanes_avx512ifma;
#endif
  return nullptr;
}

}  // namespace iso254::theta_detail
