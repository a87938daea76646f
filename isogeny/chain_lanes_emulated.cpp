// isogeny/chain_lanes_emulated.cpp: the chains' eight-way evaluations on the emulated lanes
// (every machine; for the tests).
#include "isogeny/chain_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::isogeny_lanes::emulated {

using namespace gf_lanes::emulated;

#define ISO254_LANES_KERNEL "isogeny/chain_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_emulated.inc"

}  // namespace iso254::isogeny_lanes::emulated

namespace iso254::isogeny_detail {

constinit const chain_lanes_kernels chain_lanes_emulated = isogeny_lanes::emulated::chain_kernel_table("emulated");

}  // namespace iso254::isogeny_detail
