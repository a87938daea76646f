// The products on the vector route: the leaf kernels against schoolbook products, and the
// batched products against the scalar route and the schoolbook reference, bit for bit, through
// the emulated kernels on every machine and the native ones where the CPU runs them.
#include <gtest/gtest.h>

#include <iso254/gf/fp2_batch.hpp>
#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>

#include <string>
#include <vector>

#include "gf/shared/lanes_route.hpp"
#include "poly/poly_lanes.hpp"
#include "poly/poly_mul_internal.hpp"
#include "reference/poly_ref.hpp"

using namespace iso254;
using namespace iso254::polytest;
using poly_detail::poly_lanes_kernels;

namespace {

const poly_lanes_kernels* native_kernels() {
#if defined(__x86_64__)
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features()))
    return &poly_detail::poly_lanes_avx512ifma;
#endif
  return nullptr;
}

// The kernel set of the parameter ("emulated" or "native"); the native one skips on a CPU that
// does not run it.
class PolyLanes : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    kernels_ = GetParam() == "emulated" ? &poly_detail::poly_lanes_emulated : native_kernels();
    if (kernels_ == nullptr) GTEST_SKIP() << "this CPU does not run the avx512ifma kernels";
    saved_ = poly_detail::set_products_lanes(kernels_);
  }
  void TearDown() override {
    if (kernels_ != nullptr) poly_detail::set_products_lanes(saved_);
  }

  // op(out) on the scalar route.
  template <class Op>
  Poly on_scalar_route(int len, Op op) {
    Poly out(static_cast<std::size_t>(len));
    poly_detail::set_products_lanes(nullptr);
    op(out.data());
    poly_detail::set_products_lanes(kernels_);
    return out;
  }

  const poly_lanes_kernels* kernels_ = nullptr;
  const poly_lanes_kernels* saved_ = nullptr;
};

// Group g's slot j of leaf k (poly/poly_lanes.hpp).
fp2_t& slot(Poly& q, int slots, int leaf, int j) {
  return q[static_cast<std::size_t>((leaf / 8) * 8 * slots + 8 * j + leaf % 8)];
}

}  // namespace

namespace {

// Stored halves near the largest, p - 1 - r, in the halves re and im says (a sum of two is about
// the largest a sum left below 2p gets), near zero, r, in the others; r < 2^32 from rng.
fp2_t near_top(Rng& rng, bool re, bool im) {
  auto half = [&](bool top) {
    const std::uint64_t r = rng.word() >> 32;
    fp_t v{};
    if (top) {
      v = p;
      v.limb[0] -= 1 + r;  // p's low word is all ones: no borrow
    } else {
      v.limb[0] = r;
    }
    return v;
  };
  fp2_t x;
  x.re = half(re);
  x.im = half(im);
  return x;
}

}  // namespace

// Leaves of random coefficients, of halves near the largest (both, or im alone, where the real
// part of a product is most negative), and of such values and small ones in turn (the bounds of
// the lane products and of the sums left below 2p).
TEST_P(PolyLanes, LeafKernelsMatchSchoolbook) {
  Rng rng(31);
  const fp2_t zero = zero_elem();
  for (int fill = 0; fill < 4; fill++)
    for (int log_leaf = 0; log_leaf < poly_detail::kLeafLengthCount; log_leaf++) {
      const int L = 1 << log_leaf;
      SCOPED_TRACE(testing::Message() << "L=" << L << " fill " << fill);
      auto coefficients = [&](int len, int k) {
        Poly c = rng.poly(len);
        for (int j = 0; j < len && fill != 0; j++) {
          const bool big = fill != 3 || (j + k) % 2 == 0;
          c[j] = near_top(rng, big && fill != 2, big);
        }
        return c;
      };
      constexpr int kLeaves = 16;  // two groups
      std::vector<Poly> f(kLeaves), g(kLeaves);
      Poly prod(static_cast<std::size_t>(kLeaves * 2 * L)), mid(static_cast<std::size_t>(kLeaves * 3 * L));
      for (int k = 0; k < kLeaves; k++) {
        f[k] = coefficients(L, k);
        g[k] = coefficients(2 * L - 1, k / 2);
        for (int j = 0; j < L; j++) {
          slot(prod, 2 * L, k, j) = f[k][j];
          slot(prod, 2 * L, k, L + j) = g[k][j];
          slot(mid, 3 * L, k, j) = f[k][j];
        }
        for (int j = 0; j < 2 * L - 1; j++) slot(mid, 3 * L, k, L + j) = g[k][j];
        slot(mid, 3 * L, k, 3 * L - 1) = zero;
      }
      kernels_->leaves[log_leaf](prod.data(), 2);
      kernels_->middle_leaves[log_leaf](mid.data(), 2);
      for (int k = 0; k < kLeaves; k++) {
        SCOPED_TRACE(testing::Message() << "leaf " << k);
        const Poly full = schoolbook(f[k].data(), L, g[k].data(), L);
        const Poly wide = schoolbook(f[k].data(), L, g[k].data(), 2 * L - 1);
        for (int j = 0; j < 2 * L - 1; j++)
          ASSERT_TRUE(fp2_is_equal(slot(prod, 2 * L, k, j), full[j])) << "product coefficient " << j;
        for (int j = 0; j < L; j++)
          ASSERT_TRUE(fp2_is_equal(slot(mid, 3 * L, k, j), wide[L - 1 + j])) << "middle coefficient " << j;
      }
    }
}

// Lengths at and around every threshold of the batched products (kBatchMinLength, the truncated
// products' 14, the switches of the leaf lengths at 8, 16, 17, 20, 32 and 38, kBatchLength) and
// odd ones that leave partial groups (last groups in the lanes and by the scalar tail) and
// unbalanced splits.
constexpr int kLengths[] = {1,  5,  7,  8,  9,  12, 13, 14, 15, 16, 17, 18, 20, 21, 24,
                            31, 32, 33, 38, 39, 40, 41, 47, 63, 64, 65, 100, 129};

TEST_P(PolyLanes, ProductsMatchScalarRouteAndSchoolbook) {
  Rng rng(32);
  for (int lenf : kLengths)
    for (int leng : kLengths) {
      SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng);
      const Poly f = rng.poly(lenf), g = rng.poly(leng);
      const int len = lenf + leng - 1;
      const Poly want = schoolbook(f, g);
      auto full = [&](fp2_t* h) { poly_mul(h, f.data(), lenf, g.data(), leng); };
      Poly got(static_cast<std::size_t>(len));
      full(got.data());
      ASSERT_EQ(first_diff(got.data(), want, len), -1) << "poly_mul against schoolbook";
      ASSERT_EQ(first_diff(got.data(), on_scalar_route(len, full), len), -1) << "poly_mul routes";

      for (int n : {lenf, (lenf + leng) / 2, len}) {
        auto low = [&](fp2_t* h) { poly_mul_low(h, n, f.data(), lenf, g.data(), leng); };
        Poly lo(static_cast<std::size_t>(n));
        low(lo.data());
        ASSERT_EQ(first_diff(lo.data(), Poly(want.begin(), want.begin() + n), n), -1) << "poly_mul_low n=" << n;
        ASSERT_EQ(first_diff(lo.data(), on_scalar_route(n, low), n), -1) << "poly_mul_low routes n=" << n;
      }

      if (lenf >= leng) {
        auto middle = [&](fp2_t* h) { poly_mul_middle(h, g.data(), leng, f.data(), lenf); };
        Poly mid(static_cast<std::size_t>(leng));
        middle(mid.data());
        const Poly window(want.begin() + (lenf - leng), want.begin() + lenf);
        ASSERT_EQ(first_diff(mid.data(), window, leng), -1) << "poly_mul_middle";
        ASSERT_EQ(first_diff(mid.data(), on_scalar_route(leng, middle), leng), -1) << "poly_mul_middle routes";
      }
    }
}

TEST_P(PolyLanes, BalancedMiddleProductsMatchScalarRoute) {
  Rng rng(33);
  for (int n : kLengths) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    const Poly g = rng.poly(n), f = rng.poly(2 * n - 1);
    auto quasi = [&](fp2_t* h) { quasi_poly_mul_middle(h, g.data(), n, f.data()); };
    Poly got(static_cast<std::size_t>(n));
    quasi(got.data());
    const Poly want = schoolbook(g, f);
    ASSERT_EQ(first_diff(got.data(), Poly(want.begin() + (n - 1), want.begin() + (2 * n - 1)), n), -1);
    ASSERT_EQ(first_diff(got.data(), on_scalar_route(n, quasi), n), -1);
  }
}

// Trees built by levels (small nodes one leaf each, larger ones sharing groups) give every node of
// the scalar build.
TEST_P(PolyLanes, ProductTreesMatchScalarRoute) {
  Rng rng(34);
  for (int leaf_len : {2, 3})
    for (int n : {2, 8, 9, 16, 17, 33, 64, 100}) {
      SCOPED_TRACE(testing::Message() << "leaf length " << leaf_len << ", n=" << n);
      const Poly leaves = rng.poly(leaf_len * n);
      const int nodes = 4 * n;  // above every node number of a tree over n leaves
      auto build = [&](std::vector<fp2_t*>& tree, std::vector<int>& deg) {
        tree.assign(static_cast<std::size_t>(nodes), nullptr);
        deg.assign(static_cast<std::size_t>(nodes), -1);
        if (leaf_len == 2) {
          product_tree_LENFeq2(tree.data(), deg.data(), 0, leaves.data(), n);
        } else {
          product_tree_LENFeq3(tree.data(), deg.data(), 0, leaves.data(), n);
        }
      };
      std::vector<fp2_t*> got, want;
      std::vector<int> got_deg, want_deg;
      build(got, got_deg);
      poly_detail::set_products_lanes(nullptr);
      build(want, want_deg);
      poly_detail::set_products_lanes(kernels_);
      for (int k = 0; k < nodes; k++) {
        ASSERT_EQ(got[k] == nullptr, want[k] == nullptr) << "node " << k;
        if (got[k] == nullptr) continue;
        ASSERT_EQ(got_deg[k], want_deg[k]) << "node " << k;
        ASSERT_EQ(first_diff(got[k], Poly(want[k], want[k] + want_deg[k] + 1), want_deg[k] + 1), -1)
            << "node " << k;
      }
      clear_tree(got.data(), 0, n);
      clear_tree(want.data(), 0, n);
    }
}

// The scaled descent, whose leaves' dot products run together in the leaf kernels (a queue of 64
// products that fills and runs again from 32 linear leaves, a last group kept scalar), gives every
// leaf value of the scalar route: from the root, and from a subtree's root (node 2) that reads its
// parent's series.
TEST_P(PolyLanes, ScaledDescentMatchesScalarRoute) {
  Rng rng(35);
  for (int leaf_len : {2, 3})
    for (int n : {1, 2, 3, 8, 15, 33, 100}) {
      SCOPED_TRACE(testing::Message() << "leaf length " << leaf_len << ", n=" << n);
      const Poly leaves = rng.poly(leaf_len * n);
      const int nodes = 4 * n;
      std::vector<fp2_t*> tree(static_cast<std::size_t>(nodes), nullptr);
      std::vector<int> deg(static_cast<std::size_t>(nodes), -1);
      if (leaf_len == 2) {
        product_tree_LENFeq2(tree.data(), deg.data(), 0, leaves.data(), n);
      } else {
        product_tree_LENFeq3(tree.data(), deg.data(), 0, leaves.data(), n);
      }
      const Poly G = rng.poly(deg[0]);
      const auto descend = [&](int root, int count) {
        return [&, root, count](fp2_t* out) { multieval_scaled(out, G.data(), tree.data(), deg.data(), root, count); };
      };
      Poly got(static_cast<std::size_t>(n));
      descend(0, n)(got.data());
      EXPECT_EQ(first_diff(got.data(), on_scalar_route(n, descend(0, n)), n), -1);
      if (n >= 2) {
        descend(2, n / 2)(got.data());
        EXPECT_EQ(first_diff(got.data(), on_scalar_route(n / 2, descend(2, n / 2)), n / 2), -1);
      }
      clear_tree(tree.data(), 0, n);
    }
}

// The products take the native kernels exactly where the batched GF(p^2) products take the vector
// route (so not under ISO254_FORCE_SCALAR=1, which ctest sets for a second run of this test).
TEST(PolyLanesRoute, FollowsTheRouteOfTheBatchedProducts) {
  const bool vector_route = std::string(fp2_batch_route()) == "avx512ifma";
  EXPECT_EQ(poly_detail::poly_lanes_selected(), vector_route ? native_kernels() : nullptr);
  EXPECT_EQ(poly_detail::products_lanes(), poly_detail::poly_lanes_selected());
}

INSTANTIATE_TEST_SUITE_P(Kernels, PolyLanes, testing::Values("emulated", "native"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });
