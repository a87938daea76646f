// The number of fp2_mul calls of each product. This test compiles poly-mul.cpp itself with
// ISO254_POLY_COUNT_FP2_MUL, which routes every multiplication of the module through a counter.
#include <iso254/poly/poly-mul.hpp>

#include <gtest/gtest.h>

#include <vector>

#include "tests/poly/poly_mul_test_util.hpp"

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

}  // namespace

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
