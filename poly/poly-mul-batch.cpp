// poly/poly-mul-batch.cpp: the route of the products' leaf products: the kernels of gf's vector
// route where it selects one, the scalar recursions elsewhere.
#include <atomic>

#include "poly/poly_mul_internal.hpp"

namespace iso254::poly_detail {

namespace {

const poly_lanes_kernels* route_lanes() {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  return nullptr;  // the counting build counts the scalar recursions' products
#else
  return poly_lanes_selected();
#endif
}

std::atomic<const poly_lanes_kernels*>& current_lanes() {
  static std::atomic<const poly_lanes_kernels*> lanes{route_lanes()};
  return lanes;
}

}  // namespace

const poly_lanes_kernels* products_lanes() {
  return current_lanes().load(std::memory_order_relaxed);
}

const poly_lanes_kernels* set_products_lanes(const poly_lanes_kernels* lanes) {
  return current_lanes().exchange(lanes, std::memory_order_relaxed);
}

}  // namespace iso254::poly_detail
