// Products over GF(p^2) against a schoolbook reference, aliasing, bounds, and product trees.
#include <iso254/poly/poly-mul.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "reference/poly_ref.hpp"

using namespace iso254;
using namespace iso254::polytest;

namespace {

constexpr int kMaxLen = 40;
// poly_mul is checked at every length pair up to here (the split of every Karatsuba level that
// the stack scratch covers, odd and even, balanced and not).
constexpr int kMaxMulLen = 70;

// Output buffer of n coefficients followed by guard canaries.
struct Out {
  explicit Out(int n) : buf(static_cast<std::size_t>(std::max(n, 0) + 4), canary()), n_(std::max(n, 0)) {}
  fp2_t* data() { return buf.data(); }
  bool guards_intact() const {
    for (std::size_t i = static_cast<std::size_t>(n_); i < buf.size(); i++)
      if (!is_canary(buf[i])) return false;
    return true;
  }
  std::vector<fp2_t> buf;
  int n_;
};

// An input stored in a heap block of exactly `stored` coefficients, so that ASan reports any read
// beyond them.
Poly exact_copy(const Poly& f, int stored) {
  return Poly(f.begin(), f.begin() + std::clamp<std::ptrdiff_t>(stored, 0, static_cast<std::ptrdiff_t>(f.size())));
}

const fp2_t* ptr(const Poly& f) { return f.empty() ? nullptr : f.data(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// poly_mul

TEST(PolyMul, MatchesSchoolbookForAllLengthPairs) {
  Rng rng(1);
  for (int lenf = 0; lenf <= kMaxMulLen; lenf++)
    for (int leng = 0; leng <= kMaxMulLen; leng++) {
      SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng);
      const Poly f = rng.poly(lenf), g = rng.poly(leng);
      const Poly want = schoolbook(f, g);
      const int L = lenf + leng - 1;
      Out h(L);
      poly_mul(h.data(), ptr(f), lenf, ptr(g), leng);
      ASSERT_EQ(first_diff(h.data(), want, std::max(L, 0)), -1);
      ASSERT_TRUE(h.guards_intact()) << "wrote past lenf + leng - 1 coefficients";
    }
}

// Coefficients at the top of the field: every coefficient p - 1 in both halves (the largest sums
// and differences at every Karatsuba level), and p - 1 against 0 and 1 in a fixed pattern, for
// every product routine against the schoolbook product.
TEST(PolyMul, ExtremeCoefficients) {
  fp2_t top;
  top.re.limb[0] = top.im.limb[0] = gf_detail::P0 - 1;
  top.re.limb[1] = top.im.limb[1] = gf_detail::P1;
  top.re.limb[2] = top.im.limb[2] = gf_detail::P2;
  top.re.limb[3] = top.im.limb[3] = gf_detail::P3;
  fp2_t one;
  fp2_set_one(one);
  const fp2_t pattern[3] = {top, zero_elem(), one};
  for (int kind = 0; kind < 2; kind++)
    for (int len : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 54, 63, 64, 100}) {
      SCOPED_TRACE(testing::Message() << (kind == 0 ? "all p - 1" : "pattern") << " len=" << len);
      Poly f(static_cast<std::size_t>(len), top), g(static_cast<std::size_t>(len), top);
      if (kind == 1)
        for (int i = 0; i < len; i++) g[static_cast<std::size_t>(i)] = pattern[i % 3];
      const Poly want = schoolbook(f, g);
      Out h(2 * len - 1);
      poly_mul(h.data(), f.data(), len, g.data(), len);
      ASSERT_EQ(first_diff(h.data(), want, 2 * len - 1), -1) << "poly_mul";
      poly_mul(h.data(), f.data(), len, g.data(), (len + 1) / 2);
      ASSERT_EQ(first_diff(h.data(), schoolbook(f.data(), len, g.data(), (len + 1) / 2), len + (len + 1) / 2 - 1), -1)
          << "poly_mul, unequal lengths";
      Out lo(len);
      poly_mul_low(lo.data(), len, f.data(), len, g.data(), len);
      ASSERT_EQ(first_diff(lo.data(), want, len), -1) << "poly_mul_low";
      Out mid(len);
      const Poly f2(static_cast<std::size_t>(2 * len), top);
      poly_mul_middle(mid.data(), g.data(), len, f2.data(), 2 * len);
      const Poly full = schoolbook(g, f2);
      ASSERT_EQ(first_diff(mid.data(), Poly(full.begin() + len, full.end()), len), -1) << "poly_mul_middle";
      if (kind == 0) {  // a constant polynomial is a palindrome
        poly_mul_selfreciprocal(h.data(), f.data(), len, g.data(), len);
        ASSERT_EQ(first_diff(h.data(), want, 2 * len - 1), -1) << "poly_mul_selfreciprocal";
      }
    }
}

TEST(PolyMul, NegativeLengthIsTheZeroPolynomial) {
  Rng rng(2);
  const Poly f = rng.poly(6);
  struct Case { int lenf, leng, zeros; };
  for (const Case c : {Case{6, -3, 5}, Case{-3, 6, 5}, Case{-1, -1, 0}, Case{1, -5, 0}, Case{-7, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "lenf=" << c.lenf << " leng=" << c.leng);
    Out h(c.zeros);
    poly_mul(h.data(), f.data(), c.lenf, f.data(), c.leng);
    ASSERT_EQ(first_diff(h.data(), Poly(), c.zeros), -1);
    ASSERT_TRUE(h.guards_intact());
  }
}

// The output may overlap the inputs anywhere: f and g sit side by side in one array and h starts
// at every offset of it (h = f with g after f, h = g, h inside f, ...), in both orders.
TEST(PolyMul, OutputMayOverlapInputsAnywhere) {
  Rng rng(3);
  for (int lenf = 1; lenf <= 17; lenf++)
    for (int leng = 1; leng <= 17; leng++)
      for (int g_first = 0; g_first <= 1; g_first++) {
        const Poly f = rng.poly(lenf), g = rng.poly(leng);
        const Poly want = schoolbook(f, g);
        const int L = lenf + leng - 1, total = lenf + leng;
        for (int off = 0; off <= total; off++) {
          SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng << " g_first=" << g_first
                                          << " h offset=" << off);
          std::vector<fp2_t> A(static_cast<std::size_t>(total + L));
          const int of = g_first ? leng : 0, og = g_first ? 0 : lenf;
          std::copy(f.begin(), f.end(), A.begin() + of);
          std::copy(g.begin(), g.end(), A.begin() + og);
          poly_mul(A.data() + off, A.data() + of, lenf, A.data() + og, leng);
          ASSERT_EQ(first_diff(A.data() + off, want, L), -1);
        }
      }
}

// ---------------------------------------------------------------------------------------------
// poly_mul_low

TEST(PolyMulLow, MatchesTruncatedSchoolbookAndReadsOnlyNCoefficients) {
  Rng rng(4);
  for (int lenf = 0; lenf <= kMaxLen; lenf++)
    for (int leng = 0; leng <= kMaxLen; leng++) {
      const Poly f = rng.poly(lenf), g = rng.poly(leng);
      const Poly want = schoolbook(f, g);
      // Every n for the shorter inputs; for the longer ones the n around the branch points.
      std::set<int> ns;
      const int top = lenf + leng + 1;
      if (lenf <= 24 && leng <= 24) {
        for (int n = 0; n <= top; n++) ns.insert(n);
      } else {
        for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 32, 33}) ns.insert(n);
        for (int d = -2; d <= 2; d++)
          for (int n : {lenf + d, leng + d, top - 2 + d, (lenf + leng) / 2 + d}) ns.insert(n);
      }
      for (int n : ns) {
        if (n < 0 || n > top) continue;
        SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng << " n=" << n);
        const Poly fs = exact_copy(f, n), gs = exact_copy(g, n);
        Out h(n);
        poly_mul_low(h.data(), n, ptr(fs), lenf, ptr(gs), leng);
        ASSERT_EQ(first_diff(h.data(), want, n), -1);
        ASSERT_TRUE(h.guards_intact());
      }
    }
}

TEST(PolyMulLow, NonPositiveNWritesNothing) {
  Rng rng(5);
  const Poly f = rng.poly(5);
  for (int n : {0, -1, -8}) {
    // h points into the middle of a canary array: nothing before or after may change.
    std::vector<fp2_t> A(16, canary());
    poly_mul_low(A.data() + 8, n, f.data(), 5, f.data(), 5);
    for (const fp2_t& c : A) ASSERT_TRUE(is_canary(c)) << "n=" << n;
  }
  Out h(3);  // a negative input length is the zero polynomial
  poly_mul_low(h.data(), 3, f.data(), -2, f.data(), 5);
  ASSERT_EQ(first_diff(h.data(), Poly(), 3), -1);
}

TEST(PolyMulLow, OutputMayOverlapInputs) {
  Rng rng(6);
  for (int lenf = 1; lenf <= 15; lenf++)
    for (int leng = 1; leng <= 15; leng++) {
      const Poly f = rng.poly(lenf), g = rng.poly(leng);
      const Poly want = schoolbook(f, g);
      for (int n = 1; n <= lenf + leng; n++) {
        SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng << " n=" << n);
        // h = f with g right after f, and h = g with f right after g.
        for (int g_first = 0; g_first <= 1; g_first++) {
          std::vector<fp2_t> A(static_cast<std::size_t>(lenf + leng + n));
          const int of = g_first ? leng : 0, og = g_first ? 0 : lenf;
          std::copy(f.begin(), f.end(), A.begin() + of);
          std::copy(g.begin(), g.end(), A.begin() + og);
          poly_mul_low(A.data(), n, A.data() + of, lenf, A.data() + og, leng);
          ASSERT_EQ(first_diff(A.data(), want, n), -1) << "g_first=" << g_first;
        }
      }
    }
}

// ---------------------------------------------------------------------------------------------
// Middle products

TEST(PolyMulMiddle, MatchesMiddleCoefficientsOfSchoolbook) {
  Rng rng(7);
  for (int leng = 0; leng <= kMaxLen; leng++)
    for (int lenf = leng; lenf <= 2 * leng + 3; lenf++) {
      SCOPED_TRACE(testing::Message() << "leng=" << leng << " lenf=" << lenf);
      const Poly g = rng.poly(leng), f = rng.poly(lenf);
      const Poly full = schoolbook(g, f);
      const Poly want(full.begin() + std::min<std::ptrdiff_t>(lenf - leng, static_cast<std::ptrdiff_t>(full.size())),
                      full.end());
      Out h(leng);
      poly_mul_middle(h.data(), ptr(g), leng, ptr(f), lenf);
      ASSERT_EQ(first_diff(h.data(), want, leng), -1);
      ASSERT_TRUE(h.guards_intact());

      // In place on g, and on f.
      Poly gg = g;
      poly_mul_middle(gg.data(), gg.data(), leng, ptr(f), lenf);
      ASSERT_EQ(first_diff(gg.data(), want, leng), -1) << "h = g";
      Poly ff = f;
      poly_mul_middle(ff.data(), ptr(g), leng, ff.data(), lenf);
      ASSERT_EQ(first_diff(ff.data(), want, leng), -1) << "h = f";
    }
}

TEST(PolyMulMiddle, LongFactor) {
  // d = lenf - leng far above leng: only the top of f matters.
  Rng rng(8);
  for (int leng : {1, 2, 3, 7, 16}) {
    const int lenf = 150;
    const Poly g = rng.poly(leng), f = rng.poly(lenf);
    const Poly full = schoolbook(g, f);
    const Poly want(full.begin() + (lenf - leng), full.end());
    Out h(leng);
    poly_mul_middle(h.data(), g.data(), leng, f.data(), lenf);
    ASSERT_EQ(first_diff(h.data(), want, leng), -1) << "leng=" << leng;
  }
}

TEST(PolyMulMiddle, ShortFactorReadsMissingCoefficientsAsZero) {
  // Outside the contract (lenf < leng): h[k] is still the coefficient of x^(lenf-leng+k) in g*f.
  Rng rng(9);
  const Poly g = rng.poly(6), f = rng.poly(3);
  const Poly full = schoolbook(g, f);  // 8 coefficients; want x^-3 .. x^2
  const Poly want = {zero_elem(), zero_elem(), zero_elem(), full[0], full[1], full[2]};
  Out h(6);
  poly_mul_middle(h.data(), g.data(), 6, f.data(), 3);
  ASSERT_EQ(first_diff(h.data(), want, 6), -1);
}

TEST(QuasiPolyMulMiddle, MatchesBalancedMiddleProduct) {
  Rng rng(10);
  for (int n = 0; n <= kMaxLen; n++) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    const Poly g = rng.poly(n);
    const Poly f = exact_copy(rng.poly(2 * n), 2 * n - 1);  // exactly 2n - 1 readable
    Out h(n);
    quasi_poly_mul_middle(h.data(), ptr(g), n, ptr(f));
    const Poly full = schoolbook(g, f);
    const Poly want(full.begin() + std::min<std::ptrdiff_t>(n - 1 < 0 ? 0 : n - 1, static_cast<std::ptrdiff_t>(full.size())),
                    full.end());
    ASSERT_EQ(first_diff(h.data(), want, n), -1);
    ASSERT_TRUE(h.guards_intact());
  }
}

// ---------------------------------------------------------------------------------------------
// Self-reciprocal products

TEST(PolyMulSelfreciprocal, MatchesSchoolbookForAllLengthPairs) {
  Rng rng(11);
  for (int lenf = 1; lenf <= kMaxLen; lenf++)
    for (int leng = 1; leng <= kMaxLen; leng++) {
      SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng);
      const Poly f = rng.palindrome(lenf), g = rng.palindrome(leng);
      const Poly want = schoolbook(f, g);
      const int L = lenf + leng - 1;
      Out h(L);
      poly_mul_selfreciprocal(h.data(), f.data(), lenf, g.data(), leng);
      ASSERT_EQ(first_diff(h.data(), want, L), -1);
      ASSERT_TRUE(h.guards_intact());
    }
}

// h = f with g right after f (and the reverse), at every length pair, the equal even lengths >= 6
// included.
TEST(PolyMulSelfreciprocal, OutputMayOverlapInputs) {
  Rng rng(12);
  for (int lenf = 1; lenf <= 20; lenf++)
    for (int leng = 1; leng <= 20; leng++)
      for (int g_first = 0; g_first <= 1; g_first++) {
        SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng << " g_first=" << g_first);
        const Poly f = rng.palindrome(lenf), g = rng.palindrome(leng);
        const Poly want = schoolbook(f, g);
        std::vector<fp2_t> A(static_cast<std::size_t>(lenf + leng));
        const int of = g_first ? leng : 0, og = g_first ? 0 : lenf;
        std::copy(f.begin(), f.end(), A.begin() + of);
        std::copy(g.begin(), g.end(), A.begin() + og);
        poly_mul_selfreciprocal(A.data(), A.data() + of, lenf, A.data() + og, leng);
        ASSERT_EQ(first_diff(A.data(), want, lenf + leng - 1), -1);
      }
}

// ---------------------------------------------------------------------------------------------
// Large lengths: the heap scratch path.

TEST(PolyMul, LargeLengthsUseHeapScratchCorrectly) {
  Rng rng(13);
  for (int len : {100, 257, 600}) {
    SCOPED_TRACE(testing::Message() << "len=" << len);
    const Poly f = rng.poly(len), g = rng.poly(len - 3);
    const Poly want = schoolbook(f, g);
    Out h(2 * len - 4);
    poly_mul(h.data(), f.data(), len, g.data(), len - 3);
    ASSERT_EQ(first_diff(h.data(), want, 2 * len - 4), -1);
    Out lo(len);
    poly_mul_low(lo.data(), len, f.data(), len, g.data(), len - 3);
    ASSERT_EQ(first_diff(lo.data(), want, len), -1);
    const Poly pf = rng.palindrome(len), pg = rng.palindrome(len);
    Out sr(2 * len - 1);
    poly_mul_selfreciprocal(sr.data(), pf.data(), len, pg.data(), len);
    ASSERT_EQ(first_diff(sr.data(), schoolbook(pf, pg), 2 * len - 1), -1);
    Out mid(len / 2);
    poly_mul_middle(mid.data(), g.data(), len / 2, f.data(), len);
    const Poly fg = schoolbook(g.data(), len / 2, f.data(), len);
    ASSERT_EQ(first_diff(mid.data(), Poly(fg.begin() + (len - len / 2), fg.end()), len / 2), -1);
  }
}

// Every length up to 130, where the scratch moves from the stack to the heap at different points
// for each routine: the scratch bounds must hold (a violated one aborts) and the results must
// agree with each other, the full product checked by evaluation at a random point.
TEST(PolyMul, ScratchBoundsHoldForEveryLength) {
  Rng rng(14);
  const fp2_t x = rng.elem();
  for (int len = 1; len <= 130; len++) {
    SCOPED_TRACE(testing::Message() << "len=" << len);
    const Poly f = rng.poly(3 * len), g = rng.poly(len);
    for (int lenf : {len, len + 1, 2 * len - 1, 2 * len, 3 * len}) {
      Poly full(static_cast<std::size_t>(lenf + len - 1));
      poly_mul(full.data(), f.data(), lenf, g.data(), len);
      fp2_t want;
      fp2_mul(want, eval(f.data(), lenf, x), eval(g.data(), len, x));
      ASSERT_TRUE(fp2_is_equal(eval(full.data(), lenf + len - 1, x), want)) << "poly_mul lenf=" << lenf;
      Out lo(lenf);
      poly_mul_low(lo.data(), lenf, f.data(), lenf, g.data(), len);
      ASSERT_EQ(first_diff(lo.data(), full, lenf), -1) << "poly_mul_low n=" << lenf;
      Out mid(len);
      poly_mul_middle(mid.data(), g.data(), len, f.data(), lenf);
      ASSERT_EQ(first_diff(mid.data(), Poly(full.begin() + (lenf - len), full.end()), len), -1)
          << "poly_mul_middle lenf=" << lenf;
    }
    const Poly pf = rng.palindrome(len), pg = rng.palindrome(len), pg1 = rng.palindrome(len + 1);
    Out sr(2 * len);
    poly_mul_selfreciprocal(sr.data(), pf.data(), len, pg.data(), len);
    fp2_t want;
    fp2_mul(want, eval(pf.data(), len, x), eval(pg.data(), len, x));
    ASSERT_TRUE(fp2_is_equal(eval(sr.data(), 2 * len - 1, x), want)) << "selfreciprocal equal";
    poly_mul_selfreciprocal(sr.data(), pf.data(), len, pg1.data(), len + 1);
    fp2_mul(want, eval(pf.data(), len, x), eval(pg1.data(), len + 1, x));
    ASSERT_TRUE(fp2_is_equal(eval(sr.data(), 2 * len, x), want)) << "selfreciprocal unequal";
  }
}

// ---------------------------------------------------------------------------------------------
// Product trees

namespace {

// Capacity for every node number a tree over n leaves may use.
int tree_capacity(int n) {
  int cap = 1;
  while (cap < n) cap *= 2;
  return 2 * cap + 1;
}

struct Tree {
  explicit Tree(int n) : ptree(static_cast<std::size_t>(tree_capacity(n)), nullptr),
                         deg(static_cast<std::size_t>(tree_capacity(n)), -999) {}
  std::set<int> written() const {
    std::set<int> s;
    for (std::size_t k = 0; k < ptree.size(); k++)
      if (ptree[k] != nullptr) s.insert(static_cast<int>(k));
    return s;
  }
  std::vector<fp2_t*> ptree;
  std::vector<int> deg;
};

enum class Kind { General, SelfRec };

// Checks every node of a built tree: leaves hold copies of their leaves in order, inner nodes hold
// the product of their leaves (compared by evaluation at a random point, independent of poly_mul),
// degrees add up, and self-reciprocal trees have palindromic nodes.
void check_tree(const Tree& t, int root, const std::vector<Poly>& leaves, int first, int n,
                bool palindromic, const fp2_t& x) {
  const fp2_t* node = t.ptree[static_cast<std::size_t>(root)];
  const int deg = t.deg[static_cast<std::size_t>(root)];
  ASSERT_NE(node, nullptr) << "node " << root;
  const int lenf = static_cast<int>(leaves[0].size());
  ASSERT_EQ(deg, n * (lenf - 1)) << "node " << root;
  if (palindromic) {
    for (int i = 0; i <= deg; i++) ASSERT_TRUE(fp2_is_equal(node[i], node[deg - i])) << "node " << root;
  }
  if (n == 1) {
    ASSERT_EQ(first_diff(node, leaves[static_cast<std::size_t>(first)], lenf), -1) << "leaf node " << root;
    return;
  }
  fp2_t want;
  fp_mont_setone(want.re);
  fp_set(want.im, 0);
  for (int j = first; j < first + n; j++) {
    const Poly& lf = leaves[static_cast<std::size_t>(j)];
    fp2_mul(want, want, eval(lf.data(), lenf, x));
  }
  ASSERT_TRUE(fp2_is_equal(eval(node, deg + 1, x), want)) << "node " << root << " over leaves " << first
                                                          << ".." << first + n - 1;
  const int nl = n - n / 2;
  check_tree(t, 2 * root + 1, leaves, first, nl, palindromic, x);
  check_tree(t, 2 * root + 2, leaves, first + nl, n / 2, palindromic, x);
}

}  // namespace

TEST(ProductTree, EveryLeafCountAndLeafLength) {
  Rng rng(20);
  const fp2_t x = rng.elem();
  for (Kind kind : {Kind::General, Kind::SelfRec})
    for (int n = 1; n <= 33; n++)
      for (int lenf = 1; lenf <= 17; lenf++) {
        SCOPED_TRACE(testing::Message() << (kind == Kind::SelfRec ? "selfreciprocal" : "general") << " n=" << n
                                        << " LENF=" << lenf);
        std::vector<Poly> leaves;
        std::vector<const fp2_t*> F;
        for (int j = 0; j < n; j++) leaves.push_back(kind == Kind::SelfRec ? rng.palindrome(lenf) : rng.poly(lenf));
        for (const Poly& lf : leaves) F.push_back(lf.data());
        Tree t(n);
        if (kind == Kind::SelfRec)
          product_tree_selfreciprocal(t.ptree.data(), t.deg.data(), 0, F.data(), lenf, n);
        else
          product_tree(t.ptree.data(), t.deg.data(), 0, F.data(), lenf, n);
        EXPECT_EQ(static_cast<int>(t.written().size()), 2 * n - 1);
        check_tree(t, 0, leaves, 0, n, kind == Kind::SelfRec, x);
        if (n <= 15 && lenf <= 16) {  // the root against the sequential product
          Poly seq = leaves[0];
          for (int j = 1; j < n; j++) seq = schoolbook(seq, leaves[static_cast<std::size_t>(j)]);
          ASSERT_EQ(first_diff(t.ptree[0], seq, t.deg[0] + 1), -1);
        }
        clear_tree(t.ptree.data(), 0, n);
      }
}

TEST(ProductTree, NodeNumbering) {
  struct Case { int n; std::set<int> nodes; };
  const Case cases[] = {
      {1, {0}},
      {2, {0, 1, 2}},
      {3, {0, 1, 2, 3, 4}},
      {6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}},
  };
  Rng rng(21);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n);
    const Poly flat = rng.poly(2 * c.n);
    Tree t(c.n);
    product_tree_LENFeq2(t.ptree.data(), t.deg.data(), 0, flat.data(), c.n);
    EXPECT_EQ(t.written(), c.nodes);
    for (std::size_t k = 0; k < t.deg.size(); k++)
      EXPECT_EQ(t.deg[k] != -999, c.nodes.count(static_cast<int>(k)) == 1) << "deg entry " << k;
    clear_tree(t.ptree.data(), 0, c.n);
  }
  // n = 3: node 1 covers leaves 0 and 1 (nodes 3 and 4), node 2 is leaf 2.
  const Poly flat = rng.poly(6);
  Tree t(3);
  product_tree_LENFeq2(t.ptree.data(), t.deg.data(), 0, flat.data(), 3);
  EXPECT_EQ(first_diff(t.ptree[3], Poly(flat.begin(), flat.begin() + 2), 2), -1);
  EXPECT_EQ(first_diff(t.ptree[4], Poly(flat.begin() + 2, flat.begin() + 4), 2), -1);
  EXPECT_EQ(first_diff(t.ptree[2], Poly(flat.begin() + 4, flat.end()), 2), -1);
  EXPECT_EQ(t.deg[1], 2);
  clear_tree(t.ptree.data(), 0, 3);
}

// The flat builders build the same trees as the pointer builders over the same leaves, and a
// subtree may be built at a node other than 0.
TEST(ProductTree, FlatBuildersMatchPointerBuilders) {
  Rng rng(22);
  for (int n = 1; n <= 33; n++) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    struct Variant { int lenf; bool selfrec; };
    for (const Variant v : {Variant{2, false}, Variant{3, false}, Variant{3, true}}) {
      SCOPED_TRACE(testing::Message() << "LENF=" << v.lenf << " selfrec=" << v.selfrec);
      Poly flat;
      std::vector<Poly> leaves;
      for (int j = 0; j < n; j++) {
        leaves.push_back(v.selfrec ? rng.palindrome(v.lenf) : rng.poly(v.lenf));
        flat.insert(flat.end(), leaves.back().begin(), leaves.back().end());
      }
      std::vector<const fp2_t*> F;
      for (const Poly& lf : leaves) F.push_back(lf.data());
      const int root = 2;  // a subtree: node numbers grow, so use a larger array
      Tree a(4 * n + 4), b(4 * n + 4);
      if (v.selfrec) {
        product_tree_selfreciprocal(a.ptree.data(), a.deg.data(), root, F.data(), 3, n);
        product_tree_selfreciprocal_LENFeq3(b.ptree.data(), b.deg.data(), root, flat.data(), n);
      } else if (v.lenf == 2) {
        product_tree(a.ptree.data(), a.deg.data(), root, F.data(), 2, n);
        product_tree_LENFeq2(b.ptree.data(), b.deg.data(), root, flat.data(), n);
      } else {
        product_tree(a.ptree.data(), a.deg.data(), root, F.data(), 3, n);
        product_tree_LENFeq3(b.ptree.data(), b.deg.data(), root, flat.data(), n);
      }
      ASSERT_EQ(a.written(), b.written());
      ASSERT_EQ(a.deg, b.deg);
      for (int k : a.written()) {
        Poly node(a.ptree[static_cast<std::size_t>(k)], a.ptree[static_cast<std::size_t>(k)] + a.deg[static_cast<std::size_t>(k)] + 1);
        ASSERT_EQ(first_diff(b.ptree[static_cast<std::size_t>(k)], node, a.deg[static_cast<std::size_t>(k)] + 1), -1) << "node " << k;
      }
      ASSERT_EQ(a.deg[root], n * (v.lenf - 1));
      clear_tree(a.ptree.data(), root, n);
      clear_tree(b.ptree.data(), root, n);
    }
  }
}

TEST(ProductTree, DegenerateCounts) {
  // clear_tree with n <= 0 frees nothing (these pointers were never allocated) and returns.
  fp2_t not_heap[2];
  fp2_t* ptree[3] = {not_heap, not_heap + 1, not_heap};
  clear_tree(ptree, 0, 0);
  clear_tree(ptree, 0, -4);
  // Building over n <= 0 leaves writes nothing.
  int deg[3] = {-999, -999, -999};
  fp2_t* fresh[3] = {nullptr, nullptr, nullptr};
  product_tree_LENFeq2(fresh, deg, 0, not_heap, 0);
  EXPECT_EQ(fresh[0], nullptr);
  EXPECT_EQ(deg[0], -999);
}

TEST(Product, OfElements) {
  Rng rng(23);
  const Poly a = rng.poly(6);
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  fp2_t out;
  product(out, a.data(), 0);
  EXPECT_TRUE(fp2_is_equal(out, one));
  product(out, a.data(), 1);
  EXPECT_TRUE(fp2_is_equal(out, a[0]));
  fp2_t want = a[0];
  for (int i = 1; i < 6; i++) fp2_mul(want, want, a[static_cast<std::size_t>(i)]);
  product(out, a.data(), 6);
  EXPECT_TRUE(fp2_is_equal(out, want));
  for (std::size_t alias : {std::size_t{0}, std::size_t{5}}) {  // out is one of the factors
    Poly b = a;
    product(b[alias], b.data(), 6);
    EXPECT_TRUE(fp2_is_equal(b[alias], want)) << "out = a[" << alias << "]";
  }
}
