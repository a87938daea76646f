// gf/fp2_lanes_emulated.cpp: the GF(p^2) vector kernels on the emulated lanes (every machine).
#include <cstring>

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::gf_lanes::emulated {

#define ISO254_LANES_FN inline
#define ISO254_LANES_ENTRY
#include "gf/shared/fp2_lanes_arith.inc"
#include "gf/fp2_lanes_kernel.inc"
#undef ISO254_LANES_FN
#undef ISO254_LANES_ENTRY

}  // namespace iso254::gf_lanes::emulated

namespace iso254::gf_detail {

constinit const fp2x8_kernels fp2x8_emulated = gf_lanes::emulated::kernel_table("emulated");

}  // namespace iso254::gf_detail
