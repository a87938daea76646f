// fp2-test [loops]: checks the GF(p^2) arithmetic on repeatable pseudo-random elements.
//
// Each iteration evaluates the identities below; the first one that fails is reported with its
// operands and the program exits with status 1. Without an argument it runs 512 iterations. A
// count that is not a whole number from 0 up prints the usage line on standard error and exits
// with status 1.

#include <cstdint>
#include <cstdio>

#include <iso254/gf/fp2.hpp>
#include "programs/common.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

std::int32_t TEST_LOOPS = 512;

const char* const kUsage = "usage: fp2-test [loops]   (loops: a whole decimal number, 0 or more)";

fp2_t montgomery_one() {
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  return one;
}

void check(bool holds, const char* identity, std::int32_t iteration, const fp2_t& x, const fp2_t& y) {
  if (holds) return;
  std::printf("fp2-test: identity %s fails in iteration %d\n", identity, iteration);
  fp2_print("x", x);
  fp2_print("y", y);
  report_mismatch("fp2-test: FAILED");
}

// One iteration: the computations in their fixed order, each followed by the identity it checks.
void test_iteration(std::int32_t i) {
  fp2_t a, b, c, d;
  fp2_random(a);
  fp2_random(b);

  c = a;
  c.re.limb[0] += 1;
  d = b;
  d.re.limb[0] -= 1;
  check(!fp2_isequal(c, a), "a + 1 (perturbed) != a", i, c, a);
  check(!fp2_isequal(d, b), "b - 1 (perturbed) != b", i, d, b);

  fp2_set(b, 0);
  c = a;
  fp2_neg(a, a);
  fp2_sub(c, b, c);
  check(fp2_isequal(a, c), "-a = 0 - a", i, a, c);

  a = montgomery_one();
  fp2_set(b, 0);
  fp2_sub(d, c, c);
  check(fp2_is_zero(d), "c - c = 0", i, c, d);
  fp2_mul(d, c, b);
  check(fp2_is_zero(d), "c * 0 = 0", i, c, d);
  a = montgomery_one();
  fp2_mul(d, c, a);
  check(fp2_isequal(d, c), "c * 1 = c", i, c, d);

  fp2_random(a);
  b = a;
  fp2_inv(a);
  fp2_mul(c, a, b);
  check(fp2_isone(c), "a^-1 * a = 1", i, b, c);

  fp2_random(a);
  fp2_sqr(b, a);
  fp2_mul(c, a, a);
  check(fp2_isequal(b, c), "a^2 = a * a", i, a, b);
  fp2_t root = b, minus_a;
  fp2_sqrt(root);
  fp2_neg(minus_a, a);
  check(fp2_isequal(root, a) || fp2_isequal(root, minus_a), "sqrt(a^2) = +-a", i, a, root);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) TEST_LOOPS = count_or_usage(argv[1], kUsage);

  std::int32_t i;
  for (i = 0; i < TEST_LOOPS; i++) {
    print_progress(i, TEST_LOOPS, "fp2_t arithmetic");
    test_iteration(i);
  }
  if (TEST_LOOPS != 0) std::printf("[%2d%%] Tested fp2_t arithmetic:\tNo errors!\n", percent(i, TEST_LOOPS));
  std::printf("-- All tests passed.\n");
  return finish_output(0);
}
