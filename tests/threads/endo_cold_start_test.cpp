// The kernels of E0's endomorphisms first used on several threads at once: their tables of
// x([2^i]P) and x([2^i]Q) are built by the first call, so every thread must see them whole. An
// executable of its own, so that no other test builds the tables first in its process.
#include <iso254/ec/endomorphisms.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace iso254;

namespace {

TEST(EndoColdStart, KernelsOnSeveralThreadsAtOnce) {
  // alpha = (2 + 2i)/2 = 1 + i, of norm 2: its kernel in E0[2] is <(0, 0)> (iota fixes (0, 0)),
  // and in E0[3] it has none (the degree is prime to 3).
  ec_endo_t alpha{};
  alpha.a[0] = 2;
  alpha.b[0] = 2;
  ec_matrix_t M2, M3;
  ASSERT_TRUE(ec_endo_matrix_2(M2, alpha));
  ASSERT_TRUE(ec_endo_matrix_3(M3, alpha));
  constexpr int kThreads = 8;
  std::vector<ec_point_t> K(kThreads);
  std::vector<int> ok(kThreads), refused(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      ok[t] = ec_endo_kernel_2(K[t], M2, 1);
      ec_point_t R;
      refused[t] = !ec_endo_kernel_3(R, M3, 1);
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) {
    EXPECT_TRUE(ok[t] && refused[t]) << t;
    EXPECT_TRUE(ec_is_equal(K[t], K[0])) << t;
  }
  EXPECT_TRUE(fp2_is_zero(K[0].x) && !fp2_is_zero(K[0].z));  // (0 : 1)
}

}  // namespace
