// The checked mode of the field layer: every field operation stops on an input that is not fully
// reduced, naming itself, and accepts the largest element p - 1. Off, the checks are not there.
#include <iso254/verify.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

using namespace iso254;

namespace {

TEST(Verify, OffTheConditionIsNotEvaluated) {
  if (ISO254_VERIFY) GTEST_SKIP() << "checked mode";
  int evaluated = 0;
  ISO254_VERIFY_CHECK(++evaluated < 0, "never evaluated");
  EXPECT_EQ(evaluated, 0);
}

TEST(Verify, OnTheConditionIsEvaluatedOnce) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  int evaluated = 0;
  ISO254_VERIFY_CHECK(++evaluated == 1, "evaluated once");
  EXPECT_EQ(evaluated, 1);
  EXPECT_DEATH(ISO254_VERIFY_CHECK(evaluated == 0, "a named invariant"),
               "^iso254: invariant broken: a named invariant\n$");
}

// p - 1, the largest element (p itself, a raw pattern, is the smallest value that is none).
fp_t p_minus_one() {
  fp_t a = p;
  a.limb[0] -= 1;  // p's low limb is all ones
  return a;
}

struct FpCase {
  const char* fn;
  std::function<void(const fp_t& x)> call;  // x stands at the checked position
};

// Each operation with x in each input position it checks, the other inputs being elements.
std::vector<FpCase> fp_cases() {
  const fp_t one = [] { fp_t t; fp_mont_setone(t); return t; }();
  return {
      {"fp_add", [=](const fp_t& x) { fp_t c; fp_add(c, x, one); }},
      {"fp_add", [=](const fp_t& x) { fp_t c; fp_add(c, one, x); }},
      {"fp_sub", [=](const fp_t& x) { fp_t c; fp_sub(c, x, one); }},
      {"fp_sub", [=](const fp_t& x) { fp_t c; fp_sub(c, one, x); }},
      {"fp_neg", [](const fp_t& x) { fp_t c; fp_neg(c, x); }},
      {"fp_mul", [=](const fp_t& x) { fp_t c; fp_mul(c, x, one); }},
      {"fp_mul", [=](const fp_t& x) { fp_t c; fp_mul(c, one, x); }},
      {"fp_sqr", [](const fp_t& x) { fp_t c; fp_sqr(c, x); }},
      {"fp_is_zero", [](const fp_t& x) { (void)fp_is_zero(x); }},
      {"fp_is_equal", [=](const fp_t& x) { (void)fp_is_equal(x, one); }},
      {"fp_is_equal", [=](const fp_t& x) { (void)fp_is_equal(one, x); }},
      {"fp_exp3div4", [](const fp_t& x) { fp_t c; fp_exp3div4(c, x); }},
      {"fp_inv", [](const fp_t& x) { fp_t c = x; fp_inv(c); }},
      {"fp_is_square", [](const fp_t& x) { (void)fp_is_square(x); }},
      {"fp_sqrt", [](const fp_t& x) { fp_t c = x; fp_sqrt(c); }},
  };
}

TEST(Verify, FpOperationsStopOnUnreducedInputs) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  const fp_t top = p_minus_one();
  const fp_t all_ones = {{~0ULL, ~0ULL, ~0ULL, ~0ULL}};
  for (const FpCase& c : fp_cases()) {
    SCOPED_TRACE(c.fn);
    c.call(top);  // p - 1 passes
    const std::string message =
        std::string("^iso254: invariant broken: fp_t input not fully reduced \\(below p\\) in ") +
        c.fn + "\n$";
    EXPECT_DEATH(c.call(p), message);
    EXPECT_DEATH(c.call(all_ones), message);
  }
}

struct Fp2Case {
  const char* fn;
  std::function<void(const fp2_t& x)> call;
};

std::vector<Fp2Case> fp2_cases() {
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  return {
      {"fp2_mul", [=](const fp2_t& x) { fp2_t c; fp2_mul(c, x, one); }},
      {"fp2_mul", [=](const fp2_t& x) { fp2_t c; fp2_mul(c, one, x); }},
      {"fp2_sqr", [](const fp2_t& x) { fp2_t c; fp2_sqr(c, x); }},
      {"fp2_inv", [](const fp2_t& x) { fp2_t c = x; fp2_inv(c); }},
      {"fp2_is_square", [](const fp2_t& x) { (void)fp2_is_square(x); }},
      {"fp2_sqrt", [](const fp2_t& x) { fp2_t c = x; fp2_sqrt(c); }},
      {"fp2_frob", [](const fp2_t& x) { fp2_t c; fp2_frob(c, x); }},
      {"fp2_cmp", [=](const fp2_t& x) { (void)fp2_cmp(x, one); }},
      {"fp2_cmp", [=](const fp2_t& x) { (void)fp2_cmp(one, x); }},
  };
}

// The fp2_t operations that do not go through the checked fp_t ones check both halves themselves.
TEST(Verify, Fp2OperationsStopOnAnUnreducedHalf) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  const fp_t top = p_minus_one();
  for (const Fp2Case& c : fp2_cases()) {
    SCOPED_TRACE(c.fn);
    c.call({top, top});
    const std::string message = std::string(
                                    "^iso254: invariant broken: fp2_t input not fully reduced "
                                    "\\(both halves below p\\) in ") +
                                c.fn + "\n$";
    EXPECT_DEATH(c.call({p, top}), message);
    EXPECT_DEATH(c.call({top, p}), message);
  }
}

// The conversions take any 256-bit pattern: no check may fire on them.
TEST(Verify, ConversionsAcceptAnyPattern) {
  const fp_t all_ones = {{~0ULL, ~0ULL, ~0ULL, ~0ULL}};
  fp_t c;
  fp_tomont(c, all_ones);
  fp_frommont(c, all_ones);
  fp2_t d = {all_ones, p};
  fp2_tomont(d, d);
  d = {all_ones, p};
  fp2_frommont(d, d);
  fp_t e = p;
  fp_tomont(e, e);
  EXPECT_TRUE(fp_is_zero(e));  // p = 0 mod p
}

}  // namespace
