// isogeny/velu_lanes_emulated.cpp: the square-root steps' factors on the emulated lanes (every
// machine; for the tests).
#include "isogeny/velu_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::velu_lanes::emulated {

using namespace gf_lanes::emulated;

#define ISO254_LANES_KERNEL "isogeny/velu_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_emulated.inc"

}  // namespace iso254::velu_lanes::emulated

namespace iso254::isogeny_detail {

constinit const velu_lanes_kernels velu_lanes_emulated = velu_lanes::emulated::velu_kernel_table("emulated");

}  // namespace iso254::isogeny_detail
