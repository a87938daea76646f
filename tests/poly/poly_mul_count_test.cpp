// The number of fp2_mul calls of each product. This test compiles the poly sources itself with
// ISO254_POLY_COUNT_FP2_MUL, which routes every multiplication of the module through a counter.
#include <iso254/poly/poly-mul.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "reference/poly_ref.hpp"

namespace iso254 {
extern long poly_fp2_mul_count;
}

using namespace iso254;
using namespace iso254::polytest;

namespace {

template <class Fn>
long count(Fn fn) {
  poly_fp2_mul_count = 0;
  fn();
  return poly_fp2_mul_count;
}

// The multiplications of the documented poly_mul: the written-out sizes, then the split of the
// longer input at nf = lenf / 2 into an unbalanced pair of products (leng <= nf) or Karatsuba's
// three (leng > nf), the middle one m x m only for odd lenf = leng.
long mul_cost(int lenf, int leng) {
  if (lenf < leng) return mul_cost(leng, lenf);
  if (leng <= 0) return 0;
  if (leng == 1) return lenf;
  if (lenf == 2) return 3;
  if (lenf == 3) return leng == 2 ? 5 : 6;
  const int nf = lenf / 2, m = lenf - nf;
  if (leng <= nf) return mul_cost(nf, leng) + mul_cost(m, leng);
  const long middle = (lenf & 1) && leng == lenf ? mul_cost(m, m) : mul_cost(m, nf);
  return mul_cost(nf, nf) + mul_cost(m, leng - nf) + middle;
}

// The multiplications of the documented poly_mul_low: lengths cut to n, the written-out sizes,
// the full product when it fits, else the even/odd split into three truncated products.
long low_cost(int n, int lenf, int leng) {
  if (leng > lenf) return low_cost(n, leng, lenf);
  if (leng > n) {
    lenf = leng = n;
  } else if (lenf > n) {
    lenf = n;
  }
  if (n <= 0 || leng <= 0) return 0;
  if (n == 1) return 1;
  if (lenf + leng - 1 <= n) return mul_cost(lenf, leng);
  if (n == 2) return 3;
  if (n == 3) return leng == 2 ? 4 : 5;
  if (n == 4 && leng == 4) return 8;
  const int cf = lenf - lenf / 2, ff = lenf / 2, cg = leng - leng / 2, fg = leng / 2;
  const int ne = std::min(n - n / 2, cf + cg - 1), no = std::min(n / 2, ff + fg - 1);
  const int nr = std::min(cf + cg - 1, n / 2);
  return low_cost(ne, cf, cg) + low_cost(no, ff, fg) + low_cost(nr, cf, cg);
}

}  // namespace

// Unequal lengths on both sides of every branch point (the written-out sizes, leng = nf against
// nf + 1 at each split, odd and even lengths), in both argument orders, and negative lengths
// (nothing to multiply). All below the length where poly_mul leaves the Karatsuba recursion.
TEST(PolyMulCount, UnequalLengthsFollowTheSplitRule) {
  EXPECT_EQ(mul_cost(8, 5), 22);
  EXPECT_EQ(mul_cost(64, 33), 518);
  EXPECT_EQ(mul_cost(64, 32), 486);
  Rng rng(4);
  const Poly f = rng.poly(300), g = rng.poly(300);
  std::vector<fp2_t> h(600);
  int failures = 0;
  auto expect_cost = [&](int lenf, int leng) {
    const long want = mul_cost(lenf, leng);
    const long got = count([&] { poly_mul(h.data(), f.data(), lenf, g.data(), leng); });
    const long swapped = count([&] { poly_mul(h.data(), g.data(), leng, f.data(), lenf); });
    if ((got != want || swapped != want) && ++failures <= 5) {
      ADD_FAILURE() << "poly_mul(" << lenf << ", " << leng << "): " << got << " and " << swapped
                    << " multiplications, the rule gives " << want;
    }
  };
  for (int lenf = -4; lenf <= 72; lenf++)
    for (int leng = -4; leng <= lenf; leng++) expect_cost(lenf, leng);
  for (int leng : {1, 2, 3, 37, 38, 75, 76, 95}) expect_cost(300, leng);
  EXPECT_EQ(failures, 0);
}

// The same for the truncated product: every n up to 40 with both lengths from below n to beyond it.
TEST(PolyMulCount, TruncatedUnequalLengthsFollowTheSplitRule) {
  Rng rng(5);
  const Poly f = rng.poly(48), g = rng.poly(48);
  std::vector<fp2_t> h(48);
  int failures = 0;
  for (int n = 1; n <= 40; n++) {
    for (int lenf = -1; lenf <= n + 3; lenf++) {
      for (int leng = -1; leng <= n + 3; leng++) {
        const long want = low_cost(n, lenf, leng);
        const long got = count([&] { poly_mul_low(h.data(), n, f.data(), lenf, g.data(), leng); });
        if (got != want && ++failures <= 5) {
          ADD_FAILURE() << "poly_mul_low(n = " << n << ", " << lenf << ", " << leng << "): " << got
                        << " multiplications, the rule gives " << want;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(PolyMulCount, TableForEqualLengths) {
  struct Row { int len; long mul, low, selfrec; };
  const Row table[] = {
      {1, 1, 1, 1},   {2, 3, 3, 1},    {3, 6, 5, 3},    {4, 9, 8, 3},     {5, 15, 11, 6},
      {6, 18, 15, 12}, {7, 24, 18, 9}, {8, 27, 24, 18}, {16, 81, 72, 54},
  };
  Rng rng(1);
  for (const Row& r : table) {
    SCOPED_TRACE(testing::Message() << "length " << r.len);
    const Poly f = rng.palindrome(r.len), g = rng.palindrome(r.len);
    std::vector<fp2_t> h(static_cast<std::size_t>(2 * r.len));
    EXPECT_EQ(count([&] { poly_mul(h.data(), f.data(), r.len, g.data(), r.len); }), r.mul);
    EXPECT_EQ(count([&] { poly_mul_low(h.data(), r.len, f.data(), r.len, g.data(), r.len); }), r.low);
    EXPECT_EQ(count([&] { poly_mul_selfreciprocal(h.data(), f.data(), r.len, g.data(), r.len); }), r.selfrec);
  }
}

TEST(PolyMulCount, PowersOfTwo) {
  // Length 2^j: the full product costs 3^j, the truncated one 8 * 3^(j-2) (j >= 2).
  Rng rng(2);
  long three_j = 1;
  for (int j = 0; j <= 7; j++, three_j *= 3) {
    const int len = 1 << j;
    SCOPED_TRACE(testing::Message() << "length " << len);
    const Poly f = rng.poly(len), g = rng.poly(len);
    std::vector<fp2_t> h(static_cast<std::size_t>(2 * len));
    EXPECT_EQ(count([&] { poly_mul(h.data(), f.data(), len, g.data(), len); }), three_j);
    if (j >= 2) {
      EXPECT_EQ(count([&] { poly_mul_low(h.data(), len, f.data(), len, g.data(), len); }), 8 * three_j / 9);
    }
  }
}

TEST(PolyMulCount, SmallCasesAndProduct) {
  Rng rng(3);
  const Poly f = rng.poly(8), g = rng.poly(8);
  std::vector<fp2_t> h(16);
  EXPECT_EQ(count([&] { quasi_poly_mul_middle(h.data(), g.data(), 1, f.data()); }), 1);
  EXPECT_EQ(count([&] { poly_mul(h.data(), f.data(), 3, g.data(), 2); }), 5);
  EXPECT_EQ(count([&] { poly_mul(h.data(), f.data(), 7, g.data(), 1); }), 7);
  EXPECT_EQ(count([&] { poly_mul(h.data(), f.data(), 7, g.data(), 0); }), 0);
  EXPECT_EQ(count([&] { poly_mul_low(h.data(), 3, f.data(), 3, g.data(), 2); }), 4);
  EXPECT_EQ(count([&] { poly_mul_low(h.data(), 1, f.data(), 8, g.data(), 8); }), 1);
  fp2_t out;
  EXPECT_EQ(count([&] { product(out, f.data(), 8); }), 7);
  EXPECT_EQ(count([&] { product(out, f.data(), 0); }), 0);
}

// The switch to the transforms, which make no fp2_mul: every public product takes them from 512
// coefficients on both lengths it multiplies (poly_mul_low: both cut to n; the middle products:
// g and f), and the Karatsuba recursion one coefficient below, in either argument. 512 is the
// crossover the benchmarks measured (POLY_MUL_LONG_LENGTH): moving it is a decision this test
// makes visible.
TEST(PolyMulCount, TheTransformsTakeOverAt512OnBothLengths) {
  Rng rng(6);
  const Poly f = rng.poly(1100), g = rng.poly(1100);
  std::vector<fp2_t> h(2200);
  fp2_t* out = h.data();
  const fp2_t *a = f.data(), *b = g.data();
  struct Case {
    const char* call;
    std::function<void()> run;
    bool transforms;
  };
  const Case cases[] = {
      {"poly_mul(511, 511)", [&] { poly_mul(out, a, 511, b, 511); }, false},
      {"poly_mul(511, 512)", [&] { poly_mul(out, a, 511, b, 512); }, false},
      {"poly_mul(512, 511)", [&] { poly_mul(out, a, 512, b, 511); }, false},
      {"poly_mul(511, 1000)", [&] { poly_mul(out, a, 511, b, 1000); }, false},
      {"poly_mul(512, 512)", [&] { poly_mul(out, a, 512, b, 512); }, true},
      {"poly_mul(512, 1000)", [&] { poly_mul(out, a, 512, b, 1000); }, true},
      {"poly_mul(1000, 512)", [&] { poly_mul(out, a, 1000, b, 512); }, true},
      {"poly_mul_low(511; 600, 600)", [&] { poly_mul_low(out, 511, a, 600, b, 600); }, false},
      {"poly_mul_low(600; 511, 600)", [&] { poly_mul_low(out, 600, a, 511, b, 600); }, false},
      {"poly_mul_low(512; 512, 512)", [&] { poly_mul_low(out, 512, a, 512, b, 512); }, true},
      {"poly_mul_low(512; 1000, 700)", [&] { poly_mul_low(out, 512, a, 1000, b, 700); }, true},
      {"quasi_poly_mul_middle(511)", [&] { quasi_poly_mul_middle(out, a, 511, b); }, false},
      {"quasi_poly_mul_middle(512)", [&] { quasi_poly_mul_middle(out, a, 512, b); }, true},
      {"poly_mul_middle(511, 1021)", [&] { poly_mul_middle(out, a, 511, b, 1021); }, false},
      {"poly_mul_middle(512, 512)", [&] { poly_mul_middle(out, a, 512, b, 512); }, true},
      {"poly_mul_middle(512, 1023)", [&] { poly_mul_middle(out, a, 512, b, 1023); }, true},
  };
  for (const Case& c : cases) {
    const long n = count(c.run);
    EXPECT_EQ(n == 0, c.transforms) << c.call << ": " << n << " fp2_mul calls";
  }
}
