// poly/poly-mul-tree.cpp: product trees (every node the product of its children, by poly_mul or
// poly_mul_selfreciprocal), their release, and the product of an array of field elements.
#include <iso254/poly/poly-mul.hpp>

#include <cstdlib>

#include "poly/poly_mul_internal.hpp"

namespace iso254::poly_detail {

namespace {

// The leaves of a builder: n polynomials of len coefficients, either through pointers or flat.
struct Leaves {
  const fp2_t* const* ptrs;  // null for the flat form
  const fp2_t* flat;
  int len;

  const fp2_t* leaf(int j) const { return ptrs != nullptr ? ptrs[j] : flat + static_cast<long>(len) * j; }
  Leaves from(int j) const {
    return ptrs != nullptr ? Leaves{ptrs + j, nullptr, len}
                           : Leaves{nullptr, flat + static_cast<long>(len) * j, len};
  }
};

fp2_t* new_node(int coeffs) {
  auto* p = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(coeffs) * sizeof(fp2_t)));
  if (p == nullptr) die("product tree node", coeffs);
  return p;
}

void build(fp2_t** ptree, int* deg_ptree, int root, const Leaves& F, int n, bool selfrec) {
  if (n <= 0) return;
  if (n == 1) {
    if (F.len <= 0) {  // outside the contract: a zero leaf of one coefficient
      ptree[root] = new_node(1);
      zero(ptree[root][0]);
      deg_ptree[root] = 0;
      return;
    }
    ptree[root] = new_node(F.len);
    const fp2_t* src = F.leaf(0);
    for (int i = 0; i < F.len; i++) fp2_copy(ptree[root][i], src[i]);
    deg_ptree[root] = F.len - 1;
    return;
  }
  const int nr = n / 2;
  const int nl = n - nr;
  const int left = 2 * root + 1;
  const int right = 2 * root + 2;
  build(ptree, deg_ptree, left, F, nl, selfrec);
  build(ptree, deg_ptree, right, F.from(nl), nr, selfrec);
  const int dl = deg_ptree[left];
  const int dr = deg_ptree[right];
  deg_ptree[root] = dl + dr;
  ptree[root] = new_node(dl + dr + 1);
  if (selfrec) {
    poly_mul_selfreciprocal(ptree[root], ptree[left], dl + 1, ptree[right], dr + 1);
  } else {
    poly_mul(ptree[root], ptree[left], dl + 1, ptree[right], dr + 1);
  }
}

}  // namespace

}  // namespace iso254::poly_detail

namespace iso254 {

using poly_detail::build;
using poly_detail::Leaves;
using poly_detail::mul;

void product_tree(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* const* F, int LENF, int n) {
  build(ptree, deg_ptree, root, Leaves{F, nullptr, LENF}, n, false);
}

void product_tree_LENFeq2(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F, int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 2}, n, false);
}

void product_tree_LENFeq3(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F, int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 3}, n, false);
}

void product_tree_selfreciprocal(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* const* F,
                                 int LENF, int n) {
  build(ptree, deg_ptree, root, Leaves{F, nullptr, LENF}, n, true);
}

void product_tree_selfreciprocal_LENFeq3(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F,
                                         int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 3}, n, true);
}

void clear_tree(fp2_t** ptree, int root, int n) {
  if (n <= 0) return;
  if (n != 1) {
    clear_tree(ptree, 2 * root + 1, n - n / 2);
    clear_tree(ptree, 2 * root + 2, n / 2);
  }
  std::free(ptree[root]);
}

void product(fp2_t& out, const fp2_t* a, int n) {
  fp2_t acc;
  fp_mont_setone(acc.re);
  fp_set(acc.im, 0);
  if (n > 0) {
    acc = a[0];
    for (int i = 1; i < n; i++) mul(acc, acc, a[i]);
  }
  out = acc;
}

}  // namespace iso254
