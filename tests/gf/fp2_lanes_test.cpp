// The GF(p^2) vector kernels against the element operations, bit for bit: on the emulated lanes
// on every machine, and on AVX-512 IFMA where this CPU runs it (skipped with the reason
// elsewhere). Edge values of the radix-2^52 arithmetic (limb boundaries, p - 1, the largest limbs
// below p, every pair of them in both halves), edge-biased random elements, every length 0..67
// (full blocks and tails, with a sentinel past the end), outputs aliasing inputs, and the
// lane-resident form (conversions, products, sums) on partial blocks.
#include "gf/shared/fp2_lanes.hpp"

#include <gtest/gtest.h>

#include <iso254/config.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "reference/field_ref.hpp"

using namespace iso254;
using gf_detail::fp2x8_kernels;
using gf_detail::fp2x8_t;

namespace {

bool same(const fp2_t& a, const fp2_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fp_t edge values of the test support plus the boundaries of the 52-bit limbs: 2^(52k) - 1
// and 2^(52k) for k = 1..4, 2^253 - 1 (every limb full) and 2^253, p - 2^52, p - 2^104, p - 2^208.
std::vector<fp_t> edge_fps() {
  std::vector<fp_t> v = test::fp_edge_values();
  const mpz_class one = 1, P = test::prime();
  std::vector<mpz_class> raws;
  for (unsigned k = 1; k <= 4; ++k) {
    raws.push_back((one << (52 * k)) - 1);
    raws.push_back(one << (52 * k));
  }
  raws.insert(raws.end(), {(one << 253) - 1, one << 253, P - (one << 52), P - (one << 104), P - (one << 208)});
  for (const mpz_class& x : raws) v.push_back(test::mpz_to_raw(x));
  return v;
}

// Every (re, im) pair of edge values.
std::vector<fp2_t> edge_operands() {
  const std::vector<fp_t> e = edge_fps();
  std::vector<fp2_t> v;
  for (const fp_t& re : e) {
    for (const fp_t& im : e) v.push_back({re, im});
  }
  return v;
}

// The edge pairs, then edge-biased random elements, count in all.
std::vector<fp2_t> operands(std::uint64_t seed, std::size_t count) {
  std::vector<fp2_t> v = edge_operands();
  test::TestRng rng(seed);
  while (v.size() < count) v.push_back(rng.fp2());
  v.resize(count);
  return v;
}

std::vector<fp2_t> rotated(const std::vector<fp2_t>& a, std::size_t step) {
  std::vector<fp2_t> b(a.size());
  for (std::size_t k = 0; k < a.size(); k++) b[k] = a[(k + step) % a.size()];
  return b;
}

void expect_products(const std::vector<fp2_t>& mul, const std::vector<fp2_t>& sqr,
                     const std::vector<fp2_t>& a, const std::vector<fp2_t>& b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) {
    fp2_t want;
    fp2_mul(want, a[k], b[k]);
    EXPECT_TRUE(same(mul[k], want)) << "mul at " << k << ": " << test::fp2_hex(a[k]) << " * " << test::fp2_hex(b[k]);
    fp2_sqr(want, a[k]);
    EXPECT_TRUE(same(sqr[k], want)) << "sqr at " << k << ": " << test::fp2_hex(a[k]);
  }
}

// The kernels of the parameter, or a skip where this CPU does not run them.
class Fp2Lanes : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string name = GetParam();
    if (name == "emulated") {
      kernels_ = &gf_detail::fp2x8_emulated;
      return;
    }
#if defined(__x86_64__)
    if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) {
      kernels_ = &gf_detail::fp2x8_avx512ifma;
      return;
    }
    GTEST_SKIP() << "this CPU (or its OS) offers no AVX-512 IFMA: the native kernels are not run "
                    "here; the emulated ones (the same kernel source) are";
#else
    GTEST_SKIP() << "the AVX-512 IFMA kernels are x86-64 only";
#endif
  }

  const fp2x8_kernels* kernels_ = nullptr;
};

// Every pair of edge elements meets: a against b rotated by several steps, and each against itself.
TEST_P(Fp2Lanes, EdgeProductsMatchTheElementOperations) {
  const std::vector<fp2_t> a = edge_operands();
  ASSERT_GT(a.size(), 1000u);
  for (std::size_t step : {0u, 1u, 2u, 37u, 38u, 500u}) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const std::vector<fp2_t> b = rotated(a, step);
    std::vector<fp2_t> mul(a.size()), sqr(a.size());
    kernels_->mul_batch(mul.data(), a.data(), b.data(), a.size());
    kernels_->sqr_batch(sqr.data(), a.data(), a.size());
    expect_products(mul, sqr, a, b, a.size());
  }
}

// Lengths 0..67 (tails of every size), random and edge operands; nothing written past n.
TEST_P(Fp2Lanes, BatchesOfEveryLength) {
  fp2_t sentinel;
  fp2_set(sentinel, 77);
  for (std::size_t n = 0; n <= 67; n++) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    std::vector<fp2_t> a = operands(100 + n, 2000), b = rotated(a, 3 * n + 1);
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(17 * n));  // different edge pairs per n
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(17 * n));
    std::vector<fp2_t> mul(n + 1, sentinel), sqr(n + 1, sentinel);
    kernels_->mul_batch(mul.data(), a.data(), b.data(), n);
    kernels_->sqr_batch(sqr.data(), a.data(), n);
    expect_products(mul, sqr, a, b, n);
    EXPECT_TRUE(same(mul[n], sentinel));
    EXPECT_TRUE(same(sqr[n], sentinel));
  }
}

TEST_P(Fp2Lanes, OutputsMayBeInputs) {
  const std::size_t n = 29;
  const std::vector<fp2_t> a = operands(7, 2000), b = rotated(a, 11);
  std::vector<fp2_t> mul(n), sqr(n);
  kernels_->mul_batch(mul.data(), a.data(), b.data(), n);
  kernels_->sqr_batch(sqr.data(), a.data(), n);
  std::vector<fp2_t> x = a, y = b, z = a;
  kernels_->mul_batch(x.data(), x.data(), b.data(), n);  // c = a
  kernels_->mul_batch(y.data(), a.data(), y.data(), n);  // c = b
  kernels_->sqr_batch(z.data(), z.data(), n);            // c = a
  for (std::size_t k = 0; k < n; k++) {
    EXPECT_TRUE(same(x[k], mul[k])) << k;
    EXPECT_TRUE(same(y[k], mul[k])) << k;
    EXPECT_TRUE(same(z[k], sqr[k])) << k;
  }
  std::vector<fp2_t> w = a;
  kernels_->mul_batch(w.data(), w.data(), w.data(), n);  // c = a = b
  for (std::size_t k = 0; k < n; k++) EXPECT_TRUE(same(w[k], sqr[k])) << k;
}

// The lane-resident form: the layout the header documents, the conversions both ways (zero lanes
// past n), and mul, sqr, add and sub on blocks, in place too, against the element operations.
TEST_P(Fp2Lanes, LaneResidentForm) {
  for (std::size_t n : {1u, 8u, 13u, 40u}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    std::vector<fp2_t> a = operands(50 + n, 2000), b = rotated(a, 5 + n);
    a.erase(a.begin(), a.begin() + 1100);
    b.erase(b.begin(), b.begin() + 1100);
    const std::size_t blocks = (n + 7) / 8;
    std::vector<fp2x8_t> xa(blocks), xb(blocks), xc(blocks);
    std::memset(xa.data(), 0xa5, blocks * sizeof(fp2x8_t));  // the lanes past n are written too
    kernels_->from_fp2(xa.data(), a.data(), n);
    kernels_->from_fp2(xb.data(), b.data(), n);
    for (std::size_t k = 0; k < 8 * blocks; k++) {
      const fp2x8_t& x = xa[k / 8];
      const mpz_class re = test::raw_to_mpz(k < n ? a[k].re : fp_t{}), im = test::raw_to_mpz(k < n ? a[k].im : fp_t{});
      for (unsigned j = 0; j < 5; j++) {
        const mpz_class limb_mask = (mpz_class(1) << 52) - 1;
        EXPECT_EQ(mpz_class((re >> (52 * j)) & limb_mask), mpz_class(static_cast<unsigned long>(x.re[j][k % 8])));
        EXPECT_EQ(mpz_class((im >> (52 * j)) & limb_mask), mpz_class(static_cast<unsigned long>(x.im[j][k % 8])));
      }
    }
    using block_op = void (*)(fp2x8_t*, const fp2x8_t*, const fp2x8_t*, std::size_t);
    using element_op = void (*)(fp2_t&, const fp2_t&, const fp2_t&);
    struct Case {
      const char* name;
      block_op lanes;
      element_op element;
    };
    const Case cases[] = {
        {"mul", kernels_->mul, [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_mul(c, x, y); }},
        {"add", kernels_->add, [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_add(c, x, y); }},
        {"sub", kernels_->sub, [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_sub(c, x, y); }},
        {"sqr", nullptr, [](fp2_t& c, const fp2_t& x, const fp2_t&) { fp2_sqr(c, x); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      for (bool in_place : {false, true}) {
        std::vector<fp2x8_t> out = in_place ? xa : xc;
        fp2x8_t* dst = out.data();
        const fp2x8_t* first = in_place ? dst : xa.data();
        if (c.lanes != nullptr) {
          c.lanes(dst, first, xb.data(), blocks);
        } else {
          kernels_->sqr(dst, first, blocks);
        }
        std::vector<fp2_t> got(n + 1);
        fp2_set(got[n], 77);
        kernels_->to_fp2(got.data(), dst, n);
        for (std::size_t k = 0; k < n; k++) {
          fp2_t want;
          c.element(want, a[k], b[k]);
          EXPECT_TRUE(same(got[k], want)) << "at " << k << (in_place ? ", in place" : "");
        }
        fp2_t raw77;
        fp2_set(raw77, 77);
        EXPECT_TRUE(same(got[n], raw77));
        for (const fp2x8_t& x : out) EXPECT_TRUE(gf_detail::fp2x8_is_reduced(x));
      }
    }
  }
}

// In the checked mode an input that is not fully reduced stops the kernels, in a batch (a half
// equal to p in the last element of a tail) and in the lane-resident form (a lane of value p, a
// limb of 2^52).
TEST_P(Fp2Lanes, CheckedModeStopsOnUnreducedInputs) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  std::vector<fp2_t> a = operands(3, 9), c(9);
  kernels_->mul_batch(c.data(), a.data(), a.data(), a.size());  // reduced: passes
  a[8].im = p;
  EXPECT_DEATH(kernels_->mul_batch(c.data(), a.data(), c.data(), a.size()),
               "^iso254: invariant broken: fp2_t input not fully reduced in fp2_mul_batch\n$");
  EXPECT_DEATH(kernels_->sqr_batch(c.data(), a.data(), a.size()),
               "^iso254: invariant broken: fp2_t input not fully reduced in fp2_sqr_batch\n$");
  a[8].im = a[7].im;
  fp2x8_t x[2], y[2];
  kernels_->from_fp2(x, a.data(), a.size());
  std::memcpy(y, x, sizeof x);
  kernels_->mul(y, x, x, 2);  // reduced: passes
  const mpz_class P = test::prime();
  for (unsigned j = 0; j < 5; j++) x[1].re[j][3] = mpz_class((P >> (52 * j)) & ((mpz_class(1) << 52) - 1)).get_ui();
  EXPECT_DEATH(kernels_->mul(y, y, x, 2), "^iso254: invariant broken: fp2x8_t input not fully reduced in fp2x8 mul\n$");
  x[1].re[0][3] = 1ULL << 52;
  x[1].re[1][3] = 0;
  EXPECT_DEATH(kernels_->sqr(y, x, 2), "^iso254: invariant broken: fp2x8_t input not fully reduced in fp2x8 sqr\n$");
}

INSTANTIATE_TEST_SUITE_P(Kernels, Fp2Lanes, testing::Values("emulated", "avx512ifma"),
                         [](const testing::TestParamInfo<const char*>& kernel) { return std::string(kernel.param); });

}  // namespace
