// theta/chain_lanes_emulated.cpp: the (2,2)-chain's pair arithmetic on the emulated lanes (every
// machine; for the tests).
#include "theta/chain_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::theta_lanes::emulated {

using namespace gf_lanes::emulated;
using theta_detail::theta_surface_lanes_t;

#define ISO254_LANES_KERNEL "theta/chain_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_emulated.inc"

}  // namespace iso254::theta_lanes::emulated

namespace iso254::theta_detail {

constinit const theta_lanes_kernels theta_lanes_emulated = theta_lanes::emulated::theta_kernel_table("emulated");

}  // namespace iso254::theta_detail
