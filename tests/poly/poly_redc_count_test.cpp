// The cost of the reciprocal tree against its documented rule, in the counting build of the
// poly sources (every fp2_mul and fp2_sqr counted): a node whose precision fits
// in its parent's costs one truncated product by its sibling, the root and every other node a
// reciprocal from scratch, and the nodes the reduction never reads nothing.
#include <iso254/poly/poly-redc.hpp>

#include <gtest/gtest.h>

#include <vector>

#include <iso254/poly/poly-mul.hpp>
#include "reference/poly_ref.hpp"

namespace iso254 {
extern long poly_fp2_mul_count;
}

using namespace iso254;
using namespace iso254::polytest;

namespace {

template <class Fn>
long multiplications(Fn fn) {
  poly_fp2_mul_count = 0;
  fn();
  return poly_fp2_mul_count;
}

// A product tree over n linear leaves (node arrays sized for any tree of up to 64 leaves).
struct Tree {
  int n;
  std::vector<Poly> leaves;
  std::vector<fp2_t*> ptree = std::vector<fp2_t*>(255, nullptr);
  std::vector<int> deg = std::vector<int>(255, -1);
  Tree(Rng& rng, int leaf_count) : n(leaf_count) {
    std::vector<const fp2_t*> F;
    for (int j = 0; j < n; j++) leaves.push_back(rng.poly(2));
    for (const Poly& l : leaves) F.push_back(l.data());
    product_tree(ptree.data(), deg.data(), 0, F.data(), 2, n);
  }
  ~Tree() { clear_tree(ptree.data(), 0, n); }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

// The documented cost of the subtree at node k over m leaves, the node having precision count and
// its parent parent_count (0 above the root and below a node the reduction never reads). Each
// node's part is counted on the operation the rule names, run on data of the same lengths.
long rule_cost(const Tree& t, const Poly& data, int k, int m, int count, int parent_count) {
  const bool skipped = (m == 1 && k != 0) || count <= 0 || (count == 1 && t.deg[k] == 2);
  long cost = 0;
  if (!skipped) {
    Poly r(data.begin(), data.begin() + count);
    fp2_t c;
    if (k != 0 && count <= parent_count - 1) {
      cost = multiplications([&] {
        poly_mul_low(r.data(), count, data.data(), parent_count - 1, data.data(), count);
      });
    } else {
      cost = multiplications([&] { reciprocal(r.data(), c, r.data(), count, count); });
    }
  }
  if (m == 1) return cost;
  const int own = skipped ? 0 : count;
  const int left = 2 * k + 1, right = 2 * k + 2;
  return cost + rule_cost(t, data, left, m - m / 2, t.deg[k] - t.deg[left], own) +
         rule_cost(t, data, right, m / 2, t.deg[k] - t.deg[right], own);
}

}  // namespace

TEST(ReciprocalTreeCount, EachNodeCostsWhatItsRuleSays) {
  Rng rng(6);
  const Poly data = rng.poly(128);
  int failures = 0;
  for (int n = 1; n <= 40; n++) {
    const Tree t(rng, n);
    for (int extra : {0, 1, 2, 6, 13, 31}) {
      const int leng = n + 1 + extra;
      std::vector<fp2_t*> R(t.ptree.size(), nullptr);
      std::vector<fp2_t> A(t.ptree.size());
      const long got = multiplications(
          [&] { reciprocal_tree(R.data(), A.data(), leng, t.ptree.data(), t.deg.data(), 0, n); });
      clear_tree(R.data(), 0, n);
      const long want = rule_cost(t, data, 0, n, leng - t.deg[0], 0);
      if (got != want && ++failures <= 5) {
        ADD_FAILURE() << "n = " << n << ", leng = " << leng << ": " << got
                      << " multiplications, the rule gives " << want;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}
