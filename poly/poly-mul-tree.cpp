// poly/poly-mul-tree.cpp: product trees (every node the product of its children, by poly_mul or
// poly_mul_selfreciprocal), their release, and the product of an array of field elements. On the
// vector route a tree of plain products is built level by level, the products of a level batched
// together (their leaves share the lanes), since the nodes of a level are independent.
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

// The leaf node root over F's first leaf (a copy of it; one zero coefficient when F.len <= 0,
// outside the contract).
void build_leaf(fp2_t** ptree, int* deg_ptree, int root, const Leaves& F) {
  if (F.len <= 0) {
    ptree[root] = new_node(1);
    zero(ptree[root][0]);
    deg_ptree[root] = 0;
    return;
  }
  ptree[root] = new_node(F.len);
  const fp2_t* src = F.leaf(0);
  for (int i = 0; i < F.len; i++) fp2_copy(ptree[root][i], src[i]);
  deg_ptree[root] = F.len - 1;
}

// An internal node of a tree built by levels: its number and depth below the root.
struct Level_node {
  int k;
  int depth;
};

// Builds the leaves of the subtree at root over n >= 1 leaves and lists its internal nodes, each
// after its children (post-order); returns the number listed.
int build_leaves(fp2_t** ptree, int* deg_ptree, int root, int depth, const Leaves& F, int n,
                 Level_node* nodes) {
  if (n == 1) {
    build_leaf(ptree, deg_ptree, root, F);
    return 0;
  }
  const int nl = n - n / 2;
  int count = build_leaves(ptree, deg_ptree, 2 * root + 1, depth + 1, F, nl, nodes);
  count += build_leaves(ptree, deg_ptree, 2 * root + 2, depth + 1, F.from(nl), n / 2, nodes + count);
  nodes[count] = {root, depth};
  return count + 1;
}

// Node k = the product of its children (both built): its array allocated, the product pass P.
template <Pass P>
void node_product(fp2_t** ptree, const int* deg_ptree, int k, ProductQueue& q, Scratch s) {
  const int l = 2 * k + 1, r = 2 * k + 2;
  bmul_r<P>(ptree[k], ptree[l], deg_ptree[l] + 1, ptree[r], deg_ptree[r] + 1, q, s);
}

// The products of the nodes (children built, arrays allocated), batched together in as few queues
// as fit: a level of at least eight nodes of operands up to 8 coefficients one leaf per node (L the
// power of two from the longest operand), other levels of two or more nodes up to kBatchLength
// with poly_mul's leaves, which then share their groups of lanes; a single node, longer operands
// and fewer than eight small nodes (too few to fill the lanes: measured on Zen 5, bench_poly:
// BM_product_tree_LENFeq2) one poly_mul each.
void multiply_level(fp2_t** ptree, const int* deg_ptree, const Level_node* nodes, int count) {
  int longest = 1;
  for (int i = 0; i < count; i++) {
    const int k = nodes[i].k;
    longest = imax(longest, imax(deg_ptree[2 * k + 1], deg_ptree[2 * k + 2]) + 1);
  }
  const bool one_leaf_each = longest <= 8 && count >= 8;
  if (!one_leaf_each && (longest <= 8 || longest > kBatchLength || count < 2)) {
    for (int i = 0; i < count; i++) {
      const int k = nodes[i].k, l = 2 * k + 1, r = 2 * k + 2;
      poly_mul(ptree[k], ptree[l], deg_ptree[l] + 1, ptree[r], deg_ptree[r] + 1);
    }
    return;
  }
  int log_leaf = 0;
  while ((1 << log_leaf) < longest && log_leaf < kLeafLengthCount - 1) ++log_leaf;
  if (!one_leaf_each) log_leaf = batch_log_leaf(longest);
  with_scratch(ws_mul(longest), [&](Scratch s) {
    for (int i = 0; i < count;) {
      // The nodes i .. j-1: as many as one queue holds.
      int j = i;
      ProductQueue counter(nullptr, s.lanes, LeafKind::product, log_leaf);
      while (j < count) {
        node_product<Pass::count>(ptree, deg_ptree, nodes[j].k, counter, s);
        if (counter.coefficients() > kQueueCoefficients) break;
        ++j;
      }
      if (j == i) {  // one node alone fills more than a queue: its own poly_mul
        const int k = nodes[i].k, l = 2 * k + 1, r = 2 * k + 2;
        poly_mul(ptree[k], ptree[l], deg_ptree[l] + 1, ptree[r], deg_ptree[r] + 1);
        ++i;
        continue;
      }
      const bool done = run_batched(s.lanes, LeafKind::product, log_leaf, [&]<Pass P>(ProductQueue& q) {
        for (int t = i; t < j; t++) node_product<P>(ptree, deg_ptree, nodes[t].k, q, s);
      });
      (void)done;  // the count above made room
      i = j;
    }
  });
}

// The tree at root over n >= 2 leaves by levels, deepest first, on the vector route.
void build_by_levels(fp2_t** ptree, int* deg_ptree, int root, const Leaves& F, int n) {
  auto* nodes = static_cast<Level_node*>(std::malloc(static_cast<std::size_t>(n) * sizeof(Level_node)));
  auto* level = static_cast<Level_node*>(std::malloc(static_cast<std::size_t>(n) * sizeof(Level_node)));
  if (nodes == nullptr || level == nullptr) die("product tree levels", n);
  const int count = build_leaves(ptree, deg_ptree, root, 0, F, n, nodes);
  int deepest = 0;
  for (int i = 0; i < count; i++) deepest = imax(deepest, nodes[i].depth);
  for (int d = deepest; d >= 0; d--) {
    int m = 0;
    for (int i = 0; i < count; i++) {
      if (nodes[i].depth != d) continue;
      const int k = nodes[i].k;
      deg_ptree[k] = deg_ptree[2 * k + 1] + deg_ptree[2 * k + 2];
      ptree[k] = new_node(deg_ptree[k] + 1);
      level[m++] = nodes[i];
    }
    multiply_level(ptree, deg_ptree, level, m);
  }
  std::free(level);
  std::free(nodes);
}

void build(fp2_t** ptree, int* deg_ptree, int root, const Leaves& F, int n, bool selfrec) {
  if (n <= 0) return;
  if (n == 1) {
    build_leaf(ptree, deg_ptree, root, F);
    return;
  }
  if (!selfrec && products_lanes() != nullptr) {
    build_by_levels(ptree, deg_ptree, root, F, n);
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
