// gf/fp2_lanes_emulated.cpp: the GF(p^2) vector kernels on the emulated lanes (every machine).
#include <cstring>

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::gf_lanes::emulated {

#define ISO254_LANES_KERNEL "gf/fp2_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_emulated.inc"

}  // namespace iso254::gf_lanes::emulated

namespace iso254::gf_detail {

constinit const fp2x8_kernels fp2x8_emulated = gf_lanes::emulated::kernel_table("emulated");

}  // namespace iso254::gf_detail
