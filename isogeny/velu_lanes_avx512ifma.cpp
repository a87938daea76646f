// isogeny/velu_lanes_avx512ifma.cpp: the square-root steps' factors on AVX-512 IFMA, and the
// choice of route. Compiled on every x86-64 machine (the instructions are enabled on the kernel
// functions only); run only where gf's route table selects that route.
#include "isogeny/velu_lanes.hpp"

#include <atomic>

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"

namespace iso254::velu_lanes::avx512ifma {

using namespace gf_lanes::avx512ifma;

#define ISO254_LANES_KERNEL "isogeny/velu_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_avx512ifma.inc"

}  // namespace iso254::velu_lanes::avx512ifma

namespace iso254::isogeny_detail {

constinit const velu_lanes_kernels velu_lanes_avx512ifma = velu_lanes::avx512ifma::velu_kernel_table("avx512ifma");

}  // namespace iso254::isogeny_detail

#endif

namespace iso254::isogeny_detail {

namespace {

const velu_lanes_kernels* route_kernels() {
#if defined(__x86_64__)
  if (gf_detail::lanes_selected_route() == gf_detail::lanes_route::avx512ifma) return &velu_lanes_avx512ifma;
#endif
  return nullptr;
}

std::atomic<const velu_lanes_kernels*>& current_kernels() {
  static std::atomic<const velu_lanes_kernels*> lanes{route_kernels()};
  return lanes;
}

}  // namespace

const velu_lanes_kernels* velu_lanes() { return current_kernels().load(std::memory_order_relaxed); }

const velu_lanes_kernels* set_velu_lanes(const velu_lanes_kernels* lanes) {
  return current_kernels().exchange(lanes, std::memory_order_relaxed);
}

}  // namespace iso254::isogeny_detail
