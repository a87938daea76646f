// The fixed-sequence square root of the theta layer (theta/theta_ops.hpp): r^2 = a on random
// squares and on the cases its masks choose between (a real square, a real non-square, 0, i).
#include "theta/theta_ops.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace iso254;

TEST(ThetaSqrt, SquaresItsSquares) {
  std::mt19937_64 rng(7);
  std::vector<fp2_t> cases;
  fp2_t x;
  for (const auto& v : {std::pair<std::uint64_t, std::uint64_t>{4, 0}, {0, 0}, {0, 1}, {1, 0}})
    fp2_set_small(x, v.first, v.second), cases.push_back(x);
  fp2_set_small(x, 1, 0);
  fp2_neg(x, x);  // -1: not a square in GF(p), a square in GF(p^2)
  cases.push_back(x);
  fp2_set_small(x, 3, 0);
  fp2_neg(x, x);
  cases.push_back(x);
  for (int k = 0; k < 20; k++) {
    fp2_set_small(x, rng(), rng());
    fp2_sqr(x, x);
    cases.push_back(x);
  }
  for (std::size_t idx = 0; idx < cases.size(); idx++) {
    const fp2_t& a = cases[idx];
    SCOPED_TRACE(idx);
    fp2_t r, r2;
    theta_detail::fp2_sqrt_ct(r, a);
    fp2_sqr(r2, r);
    EXPECT_TRUE(fp2_is_equal(r2, a));
  }
}
