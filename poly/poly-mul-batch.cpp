// poly/poly-mul-batch.cpp: the route of the products' leaf products (the kernels of gf's vector
// route where it selects one, the scalar recursions elsewhere), and the run of a queue of leaves.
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

void ProductQueue::run() {
  const int tail = kind_ == LeafKind::product && leaves_ % 8 <= kScalarTail ? leaves_ % 8 : 0;
  for (int k = leaves_ - tail; k < leaves_; k++) run_scalar(k);
  const int in_lanes = leaves_ - tail;
  for (int k = in_lanes; k % 8 != 0; k++)
    for (int j = 0; j < slots(); j++) zero(*at(k, j));
  const auto groups = static_cast<std::size_t>((in_lanes + 7) / 8);
  if (kind_ == LeafKind::product) {
    lanes_->leaves[log_leaf_](q_, groups);
  } else {
    lanes_->middle_leaves[log_leaf_](q_, groups);
  }
}

// A product leaf by mul_r on the scalar route (its hand-counted small cases).
void ProductQueue::run_scalar(int leaf) {
  const int L = leaf_length();
  fp2_t f[8], g[8], h[15], buf[64];
  for (int j = 0; j < L; j++) {
    f[j] = *at(leaf, j);
    g[j] = *at(leaf, L + j);
  }
  mul_r(h, f, L, g, L, Scratch{buf, buf + 64, nullptr});
  for (int j = 0; j < 2 * L - 1; j++) *at(leaf, j) = h[j];
}

}  // namespace iso254::poly_detail
