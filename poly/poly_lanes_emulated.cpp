// poly/poly_lanes_emulated.cpp: the leaf products on the emulated lanes (every machine; for the
// tests).
#include "poly/poly_lanes.hpp"

#include "gf/shared/fp2_lanes.hpp"
#include "gf/shared/lanes_emulated.hpp"

namespace iso254::poly_lanes::emulated {

using namespace gf_lanes::emulated;

#define ISO254_LANES_KERNEL "poly/poly_lanes_kernel.inc"
#include "gf/shared/lanes_kernel_emulated.inc"

}  // namespace iso254::poly_lanes::emulated

namespace iso254::poly_detail {

constinit const poly_lanes_kernels poly_lanes_emulated =
    poly_lanes::emulated::poly_kernel_table("emulated");

}  // namespace iso254::poly_detail
