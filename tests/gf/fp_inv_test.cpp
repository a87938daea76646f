// Inversion in GF(p) and GF(p^2): the division-step routes (constant and variable time) and the
// exponentiation a^(p - 2) that defines them (reference/field_routes.hpp), against GMP's
// mpz_invert, on boundary values, inputs whose limbs are long runs of equal bits (as raw patterns
// and as plain values) and seeded random ones.
#include <iso254/gf/fp2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "reference/field_ref.hpp"
#include "reference/field_routes.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

mpz_class ref_inverse(const mpz_class& x) {  // 0 -> 0
  if (x == 0) return 0;
  mpz_class r;
  mpz_invert(r.get_mpz_t(), x.get_mpz_t(), prime().get_mpz_t());
  return r;
}

// Inputs that stress the division steps: runs of ones and zeros at every length, in the
// representation the steps see (raw limbs) and in the plain value; p/phi (the worst case of
// Euclid's algorithm); boundary and random values.
std::vector<fp_t> inversion_inputs(TestRng& rng, int n_random) {
  const mpz_class& P = prime();
  std::vector<fp_t> v = fp_edge_values();
  for (int k = 1; k < 254; k += 3) {
    const mpz_class two_k = mpz_class(1) << k;
    const mpz_class runs[] = {two_k, two_k - 1, P - two_k, P - two_k + 1, (two_k - 1) << (253 - k)};
    for (const mpz_class& x : runs) {
      v.push_back(mpz_to_raw(ref_mod(x)));
      v.push_back(fp_from_value(x));
    }
  }
  mpz_class phi_p;  // floor(p (sqrt 5 - 1) / 2)
  mpz_sqrt(phi_p.get_mpz_t(), mpz_class(5 * P * P).get_mpz_t());
  phi_p = (phi_p - P) / 2;
  v.push_back(mpz_to_raw(phi_p));
  v.push_back(fp_from_value(phi_p));
  for (int i = 0; i < n_random; ++i) v.push_back(rng.fp());
  return v;
}

TEST(FpInv, EveryRouteMatchesMpzInvert) {
  struct Route {
    const char* name;
    void (*fn)(fp_t&);
  };
  const Route routes[] = {{"fp_inv", fp_inv},
                          {"fp_inv_vartime", fp_inv_vartime},
                          {"fp_inv_by_exponentiation", test::fp_inv_by_exponentiation}};
  TestRng rng(test_seed() + 40);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  for (const fp_t& a : inversion_inputs(rng, test_iters(2000))) {
    const fp_t want = fp_from_value(ref_inverse(fp_value(a)));
    for (const Route& r : routes) {
      fp_t c = a;
      r.fn(c);
      ASSERT_EQ(fp_hex(c), fp_hex(want)) << r.name << " of " << fp_hex(a);
    }
  }
}

// x below 2^bits (bits <= 253, so x < p), from plain words: cheap enough for a wide sweep.
fp_t random_below_bits(TestRng& rng, int bits) {
  fp_t x;
  for (int k = 0; k < 4; ++k) {
    const int left = bits - 64 * k;
    x.limb[k] = left <= 0 ? 0 : left >= 64 ? rng.next() : rng.next() & ((1ULL << left) - 1);
  }
  return x;
}

// p - x for 0 < x < p.
fp_t p_minus(const fp_t& x) {
  fp_t r = fp_from_u64(0);  // 0 - x = p - x
  fp_sub(r, r, x);
  return r;
}

// The variable-time steps take paths of their own: zero runs skipped at once, up to six low bits
// cancelled per addition, the early stop and the shrinking limb counts (short inputs, and p - x
// for short x, whose f and g agree in many top bits). A wide sweep of raw values (any value below
// p is some element's Montgomery form): the result is below p and a * result = 1, so it is the
// inverse, the value fp_inv gives (a product costs far less than fp_inv, which the table above
// compares).
TEST(FpInv, VartimeInvertsManyInputs) {
  TestRng rng(test_seed() + 42);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const fp_t one = fp_from_u64(1);
  const int n = test_iters(100000);
  for (int i = 0; i < n; ++i) {
    fp_t a = random_below_bits(rng, i % 3 == 0 ? 253 : 1 + static_cast<int>(rng.below(253)));
    if (fp_is_zero(a)) continue;
    if (i % 3 == 1) a = p_minus(a);
    fp_t v = a, check;
    fp_inv_vartime(v);
    fp_mul(check, a, v);
    if (!gf_detail::below_p(v) || !std::equal(std::begin(check.limb), std::end(check.limb), std::begin(one.limb)))
      FAIL() << "fp_inv_vartime of " << fp_hex(a) << ": " << fp_hex(v);
  }
}

TEST(Fp2Inv, VartimeMatchesConstantTimeAndReference) {
  TestRng rng(test_seed() + 41);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  std::vector<fp2_t> xs = {fp2_from_u64(0, 0), fp2_from_u64(1, 0), fp2_from_u64(0, 1), fp2_from_u64(1, 1)};
  for (const fp_t& e : fp_edge_values()) xs.push_back({e, rng.fp()});
  for (int i = 0; i < test_iters(300); ++i) xs.push_back(rng.fp2());
  for (const fp2_t& a : xs) {
    const fp2_ref want = ref_inv(fp2_value(a));
    fp2_t c = a, v = a;
    fp2_inv(c);
    fp2_inv_vartime(v);
    ASSERT_EQ(fp2_value(c), want) << fp2_hex(a);
    ASSERT_EQ(fp2_hex(v), fp2_hex(c)) << fp2_hex(a);
  }
}

}  // namespace
