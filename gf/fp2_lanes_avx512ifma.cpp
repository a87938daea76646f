// gf/fp2_lanes_avx512ifma.cpp: the GF(p^2) vector kernels on AVX-512 IFMA. Compiled on every
// x86-64 machine (the instructions are enabled on the kernel functions only); run only where
// gf_detail::avx512ifma_kernels_run holds.

#include <cstring>

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"

namespace iso254::gf_lanes::avx512ifma {

#define ISO254_LANES_KERNEL "gf/fp2_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_avx512ifma.inc"

}  // namespace iso254::gf_lanes::avx512ifma

namespace iso254::gf_detail {

constinit const fp2x8_kernels fp2x8_avx512ifma = gf_lanes::avx512ifma::kernel_table("avx512ifma");

}  // namespace iso254::gf_detail

#endif
