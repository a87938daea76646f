// poly/poly_lanes_avx512ifma.cpp: the leaf products on AVX-512 IFMA, and the choice of route.
// Compiled on every x86-64 machine (the instructions are enabled on the kernel functions only);
// run only where gf's route table selects that route.
#include "poly/poly_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"

namespace iso254::poly_lanes::avx512ifma {

using namespace gf_lanes::avx512ifma;

#define ISO254_LANES_KERNEL "poly/poly_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_avx512ifma.inc"

}  // namespace iso254::poly_lanes::avx512ifma

namespace iso254::poly_detail {

constinit const poly_lanes_kernels poly_lanes_avx512ifma =
    poly_lanes::avx512ifma::poly_kernel_table("avx512ifma");

}  // namespace iso254::poly_detail

#endif

namespace iso254::poly_detail {

const poly_lanes_kernels* poly_lanes_selected() {
#if defined(__x86_64__)
  if (gf_detail::lanes_selected_route() == gf_detail::lanes_route::avx512ifma) {
    return &poly_lanes_avx512ifma;
  }
#endif
  return nullptr;
}

}  // namespace iso254::poly_detail
