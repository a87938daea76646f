// poly/poly-mul-batch.cpp: the route of the products' field multiplications: the batched
// product of the vector route where gf/ selects one, the scalar recursions elsewhere.
#include <atomic>
#include <cstring>

#include <iso254/gf/fp2_batch.hpp>

#include "poly/poly_mul_internal.hpp"

namespace iso254::poly_detail {

namespace {

mul_batch_fn selected_batch() {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  return nullptr;  // the counting build counts the scalar recursions' products
#else
  // vartime: the route depends on the CPU and the environment only.
  return std::strcmp(fp2_batch_route(), "scalar") == 0 ? nullptr : fp2_mul_batch;
#endif
}

std::atomic<mul_batch_fn>& current_batch() {
  static std::atomic<mul_batch_fn> batch{selected_batch()};
  return batch;
}

}  // namespace

mul_batch_fn products_batch() { return current_batch().load(std::memory_order_relaxed); }

mul_batch_fn set_products_batch(mul_batch_fn batch) {
  return current_batch().exchange(batch, std::memory_order_relaxed);
}

}  // namespace iso254::poly_detail
