// The batched GF(p^2) routines: element by element equal to the inline operations, on random and
// edge values, in place and out of place, on the route this process selected; the route itself,
// and the vector route against the scalar one where the CPU runs it.
#include <iso254/gf/fp2_batch.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gf/shared/lanes_route.hpp"
#include "gf/shared/fp2_lanes.hpp"

using namespace iso254;

namespace {

bool same(const fp2_t& a, const fp2_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

fp_t from_small(std::uint64_t v) {
  fp_t x;
  fp_set_small(x, v);
  return x;
}

// Edge values (0, 1, -1, i, -i, 1 + i, p - 1 in both halves, a raw 1, the largest limbs below p)
// followed by random elements, count in all.
std::vector<fp2_t> operands(std::uint64_t seed, std::size_t count) {
  fp_t zero, one, minus_one, top;
  fp_set(zero, 0);
  one = from_small(1);
  fp_neg(minus_one, one);
  top = p;
  top.limb[0] -= 1;  // p - 1 as a raw pattern, below p
  fp_t raw_one;
  fp_set(raw_one, 1);
  std::vector<fp2_t> v = {{zero, zero},      {one, zero},        {minus_one, zero}, {zero, one},
                          {zero, minus_one}, {one, one},         {top, top},        {raw_one, top},
                          {top, zero},       {minus_one, minus_one}};
  std::mt19937_64 gen(seed);
  while (v.size() < count) {
    fp2_t raw, a;
    for (auto& w : raw.re.limb) w = gen();
    for (auto& w : raw.im.limb) w = gen();
    fp2_tomont(a, raw);
    v.push_back(a);
  }
  v.resize(count);
  return v;
}

// Every (a, b) pair of edge values meets once: b is a rotated by a different step per batch.
std::vector<fp2_t> rotated(const std::vector<fp2_t>& a, std::size_t step) {
  std::vector<fp2_t> b(a.size());
  for (std::size_t k = 0; k < a.size(); k++) b[k] = a[(k + step) % a.size()];
  return b;
}

TEST(Fp2Batch, EqualsTheElementOperations) {
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 64u, 100u}) {
    const std::vector<fp2_t> a = operands(n, n < 10 ? 10 : n);
    for (std::size_t step = 0; step < 10; step++) {
      SCOPED_TRACE(testing::Message() << "n " << n << ", step " << step);
      const std::vector<fp2_t> b = rotated(a, step);
      fp2_t sentinel;  // past the end: never written
      fp2_set(sentinel, 77);
      std::vector<fp2_t> mul(n + 1, sentinel), sqr = mul, add = mul, sub = mul;
      fp2_mul_batch(mul.data(), a.data(), b.data(), n);
      fp2_sqr_batch(sqr.data(), a.data(), n);
      fp2_add_batch(add.data(), a.data(), b.data(), n);
      fp2_sub_batch(sub.data(), a.data(), b.data(), n);
      for (std::size_t k = 0; k < n; k++) {
        fp2_t want;
        fp2_mul(want, a[k], b[k]);
        EXPECT_TRUE(same(mul[k], want)) << "mul at " << k;
        fp2_sqr(want, a[k]);
        EXPECT_TRUE(same(sqr[k], want)) << "sqr at " << k;
        fp2_add(want, a[k], b[k]);
        EXPECT_TRUE(same(add[k], want)) << "add at " << k;
        fp2_sub(want, a[k], b[k]);
        EXPECT_TRUE(same(sub[k], want)) << "sub at " << k;
      }
      for (const auto* out : {&mul, &sqr, &add, &sub}) EXPECT_TRUE(same((*out)[n], sentinel));
    }
  }
}

TEST(Fp2Batch, InPlace) {
  const std::vector<fp2_t> a = operands(5, 33), b = rotated(a, 3);
  std::vector<fp2_t> want(a.size()), x = a, y = b;
  fp2_mul_batch(want.data(), a.data(), b.data(), a.size());
  fp2_mul_batch(x.data(), x.data(), b.data(), a.size());  // c = a
  fp2_mul_batch(y.data(), a.data(), y.data(), a.size());  // c = b
  for (std::size_t k = 0; k < a.size(); k++) {
    EXPECT_TRUE(same(x[k], want[k])) << k;
    EXPECT_TRUE(same(y[k], want[k])) << k;
  }
  x = a;
  fp2_sqr_batch(x.data(), x.data(), a.size());
  fp2_sub_batch(y.data(), y.data(), y.data(), a.size());  // c = a = b
  for (std::size_t k = 0; k < a.size(); k++) {
    fp2_t s;
    fp2_sqr(s, a[k]);
    EXPECT_TRUE(same(x[k], s)) << k;
    EXPECT_TRUE(fp2_is_zero(y[k])) << k;
  }
}

// fp2_inv_batch against fp2_inv element by element: n = 0 and 1, random arrays, zeros at the
// ends, in the middle, in a run and everywhere (each stays zero and leaves the others exact).
TEST(Fp2Batch, InverseEqualsFp2InvWithZeros) {
  fp2_t zero, sentinel;
  fp2_set(zero, 0);
  fp2_set(sentinel, 77);
  fp2_inv_batch(&sentinel, &zero, 0);  // n = 0 writes nothing
  fp2_t raw77;
  fp2_set(raw77, 77);
  EXPECT_TRUE(same(sentinel, raw77));
  struct Case {
    std::size_t n;
    std::vector<std::size_t> zeros;
  };
  const Case cases[] = {{1, {}}, {1, {0}}, {2, {1}}, {9, {}}, {9, {0, 8}}, {33, {4, 5, 6, 20}},
                        {5, {0, 1, 2, 3, 4}}, {100, {0, 50, 99}}};
  std::uint64_t seed = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", " << c.zeros.size() << " zeros");
    std::vector<fp2_t> a = operands(seed++, c.n + 10);
    a.erase(a.begin(), a.begin() + 10);  // random elements only; the zeros are placed below
    for (std::size_t z : c.zeros) a[z] = zero;
    std::vector<fp2_t> inv(c.n + 1, sentinel);
    fp2_inv_batch(inv.data(), a.data(), c.n);
    for (std::size_t k = 0; k < c.n; k++) {
      fp2_t want = a[k];
      fp2_inv(want);
      EXPECT_TRUE(same(inv[k], want)) << "at " << k;
    }
    EXPECT_TRUE(same(inv[c.n], sentinel));
  }
}

// The route follows the CPU and ISO254_FORCE_SCALAR (ctest runs these tests once more with it
// set), and a vector route gives the scalar products on a long batch.
TEST(Fp2Batch, VectorRouteMatchesScalar) {
  const char* forced = std::getenv("ISO254_FORCE_SCALAR");
  const bool scalar_forced = forced != nullptr && std::string(forced) == "1";
  const bool runs_ifma = gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features());
  const std::string route = fp2_batch_route();
  EXPECT_EQ(route, runs_ifma && !scalar_forced ? "avx512ifma" : "scalar");
  EXPECT_EQ(gf_detail::fp2x8_selected() == nullptr, route == "scalar");
  if (route == "scalar") {
    GTEST_SKIP() << (scalar_forced ? "ISO254_FORCE_SCALAR=1 selects the scalar route"
                                   : "this CPU (or its OS) offers no AVX-512 IFMA, so the batches take the "
                                     "scalar route (tests/gf/fp2_lanes_test.cpp runs the kernels emulated)");
  }
  const std::vector<fp2_t> a = operands(9, 4096), b = rotated(a, 1);
  std::vector<fp2_t> mul(a.size()), sqr(a.size());
  fp2_mul_batch(mul.data(), a.data(), b.data(), a.size());
  fp2_sqr_batch(sqr.data(), a.data(), a.size());
  for (std::size_t k = 0; k < a.size(); k++) {
    fp2_t want;
    fp2_mul(want, a[k], b[k]);
    ASSERT_TRUE(same(mul[k], want)) << route << " mul at " << k;
    fp2_sqr(want, a[k]);
    ASSERT_TRUE(same(sqr[k], want)) << route << " sqr at " << k;
  }
}

}  // namespace
