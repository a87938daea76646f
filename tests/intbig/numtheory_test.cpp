// Digit conversion, extended gcd with annihilator, inversion, CRT and modular square roots.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <iso254/intbig/intbig.hpp>
#include "tests/intbig/ibz_util.hpp"

using namespace iso254;
using iso254::testing_util::pow2_plus;
using iso254::testing_util::str;
using iso254::testing_util::Z;

namespace {

constexpr std::uint64_t kSentinel = 0x5e5e5e5e5e5e5e5e;

// ---- Digits -------------------------------------------------------------------------------------

// ibz_to_digits writes exactly ceil(bitsize/64) words (one for 0) and drops the sign;
// ibz_copy_digits brings the magnitude back, also with extra leading zero digits.
TEST(IbzDigits, RoundTripOfMagnitude) {
  const char* values[] = {"0",
                          "5",
                          "-5",
                          "0xffffffffffffffff",
                          "0x10000000000000000",
                          "-0x10000000000000002",
                          "0x1963a25b437f65500174f9dace0d9ec8000000000000000000",
                          "1617406613339667622221321"};
  for (const char* text : values) {
    SCOPED_TRACE(text);
    Z a(text), abs_a, back, padded;
    ibz_abs(abs_a, a);
    const std::size_t n = (ibz_bitsize(a) + 63) / 64;
    std::vector<std::uint64_t> d(n + 2, kSentinel);
    ibz_to_digits(d.data(), a);
    EXPECT_EQ(d[n], kSentinel) << "wrote past ceil(bitsize/64) words";
    ibz_copy_digits(back, d.data(), static_cast<int>(n));
    EXPECT_EQ(ibz_cmp(back, abs_a), 0) << str(back);
    d[n] = d[n + 1] = 0;  // leading zero digits change nothing
    ibz_copy_digits(padded, d.data(), static_cast<int>(n + 2));
    EXPECT_EQ(ibz_cmp(padded, abs_a), 0);
  }
}

TEST(IbzDigits, KnownDigits) {
  Z zero, m5(-5), r(99);
  std::uint64_t d[2] = {kSentinel, kSentinel};
  ibz_to_digits(d, zero);
  EXPECT_EQ(d[0], 0u);
  EXPECT_EQ(d[1], kSentinel);
  ibz_to_digits(d, m5);
  EXPECT_EQ(d[0], 5u);
  ibz_copy_digits(r, d, 1);
  EXPECT_EQ(ibz_get(r), 5);
  const std::uint64_t two[2] = {2, 1};  // 2^64 + 2
  ibz_copy_digits(r, two, 2);
  EXPECT_EQ(str(r), "18446744073709551618");
  ibz_copy_digits(r, two, 0);  // no digits: 0
  EXPECT_TRUE(ibz_is_zero(r));
}

// ---- Extended gcd with annihilator --------------------------------------------------------------

TEST(IbzXgcdAnn, BezoutAndAnnihilator) {
  const char* pairs[][2] = {
      {"12", "18"}, {"-12", "18"}, {"12", "-18"},
      {"0", "5"},   {"5", "0"},    {"7", "-3"},
      {"1", "1"},   {"-6", "-6"},  {"0x1000000000000000000000003", "0x60000000000000000000000012"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair[0] << ", " << pair[1]);
    Z a(pair[0]), b(pair[1]), g, s, t, u, v, gcd, x, y;
    ibz_xgcd_ann(g, s, t, u, v, a, b);
    ibz_gcd(gcd, a, b);
    EXPECT_EQ(ibz_cmp(g, gcd), 0);
    ibz_mul(x, u, a);  // u*a + v*b = g
    ibz_mul(y, v, b);
    ibz_add(x, x, y);
    EXPECT_EQ(ibz_cmp(x, g), 0);
    ibz_mul(x, s, g);  // s = b/g, t = -a/g
    EXPECT_EQ(ibz_cmp(x, b), 0);
    ibz_mul(x, t, g);
    ibz_neg(x, x);
    EXPECT_EQ(ibz_cmp(x, a), 0);
  }
  // Worked example: g = 6, s = 3, t = -2.
  Z a(12), b(18), g, s, t, u, v;
  ibz_xgcd_ann(g, s, t, u, v, a, b);
  EXPECT_EQ(ibz_get(g), 6);
  EXPECT_EQ(ibz_get(s), 3);
  EXPECT_EQ(ibz_get(t), -2);
}

TEST(IbzXgcdAnn, BothZeroGivesZeros) {
  Z a(0), b(0), g(9), s(9), t(9), u(9), v(9);
  ibz_xgcd_ann(g, s, t, u, v, a, b);  // no division by zero
  for (const Z* z : {&g, &s, &t, &u, &v}) EXPECT_TRUE(ibz_is_zero(*z));
}

TEST(IbzXgcdAnn, OutputsMayBeTheInputs) {
  Z a(12), b(18), t, u, v;
  ibz_xgcd_ann(a, b, t, u, v, a, b);  // g into a, s into b
  EXPECT_EQ(ibz_get(a), 6);
  EXPECT_EQ(ibz_get(b), 3);
  EXPECT_EQ(ibz_get(t), -2);
}

// ---- Inversion and CRT --------------------------------------------------------------------------

TEST(IbzInvmod, InverseOrRefusal) {
  struct Case {
    const char* a;
    const char* m;
    int ok;
    const char* r;  // nullptr: r keeps 777
  };
  const Case cases[] = {
      {"3", "7", 1, "5"},     {"-3", "7", 1, "2"},    {"10", "7", 1, "5"},    {"3", "-7", 1, "5"},
      {"2", "4", 0, nullptr}, {"0", "7", 0, nullptr}, {"3", "0", 0, nullptr},  // m = 0: no abort
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " mod " << c.m);
    Z a(c.a), m(c.m), r(777);
    EXPECT_EQ(ibz_invmod(r, a, m), c.ok);
    EXPECT_EQ(str(r), c.r ? c.r : "777");
  }
  Z a(3), m(7);
  ASSERT_EQ(ibz_invmod(a, a, m), 1);  // in place
  EXPECT_EQ(ibz_get(a), 5);
}

TEST(IbzCrt, CombinesResidues) {
  struct Case {
    const char *a, *b, *ma, *mb, *r;
  };
  const Case cases[] = {
      {"2", "3", "3", "5", "8"},
      {"-1", "-1", "3", "5", "14"},  // residues outside [0, m) are reduced
      {"0", "0", "3", "5", "0"},
      {"5", "0", "7", "1", "5"},
      // Mersenne primes 2^127 - 1 and 2^89 - 1
      {"123456789", "987654321", "0x7fffffffffffffffffffffffffffffff", "0x1ffffffffffffffffffffff",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " mod " << c.ma << ", " << c.b << " mod " << c.mb);
    Z a(c.a), b(c.b), ma(c.ma), mb(c.mb), r, x, y, m;
    ibz_crt(r, a, b, ma, mb);
    if (c.r) {
      EXPECT_EQ(str(r), c.r);
    }
    ibz_mul(m, ma, mb);
    EXPECT_GE(mpz_sgn(r.v), 0);
    EXPECT_LT(ibz_cmp(r, m), 0);
    ibz_mod(x, r, ma);
    ibz_mod(y, a, ma);
    EXPECT_EQ(ibz_cmp(x, y), 0);
    ibz_mod(x, r, mb);
    ibz_mod(y, b, mb);
    EXPECT_EQ(ibz_cmp(x, y), 0);
  }
}

TEST(IbzCrt, ZeroModulusAndAliasing) {
  Z a(2), b(3), zero(0), five(5), r(777);
  ibz_crt(r, a, b, zero, five);  // no division by zero
  EXPECT_TRUE(ibz_is_zero(r));
  Z three(3);
  ibz_crt(a, a, b, three, five);  // r is a
  EXPECT_EQ(ibz_get(a), 8);
}

// ---- Square roots -------------------------------------------------------------------------------

// Every residue y of a small odd prime: a root exactly when y is a non-zero square (brute force).
TEST(IbzSqrtModP, EveryResidueOfSmallPrimes) {
  const unsigned long primes[] = {3,    7,  11, 23,  // 3 mod 4
                                  5,    13, 29, 37,  // 5 mod 8
                                  17,   41, 97, 257,
                                  65537};  // 1 mod 8: 2-adic valuations 4, 3, 5, 8, 16
  for (const unsigned long p : primes) {
    SCOPED_TRACE(testing::Message() << "p = " << p);
    std::vector<char> square(p, 0);
    for (unsigned long x = 1; x < p; ++x) square[x * x % p] = 1;
    Z pz(static_cast<std::int64_t>(p)), y, r, check;
    int failures = 0;
    for (unsigned long v = 0; v < p && failures < 5; ++v) {
      mpz_set_ui(y, v);
      mpz_set_ui(r, 777);
      const int ok = ibz_sqrt_mod_p(r, y, pz);
      if (ok != square[v]) {
        ADD_FAILURE() << "y = " << v << ": returned " << ok;
        ++failures;
        continue;
      }
      if (!ok) {
        if (mpz_cmp_ui(r.v, 777) != 0) ADD_FAILURE() << "y = " << v << ": r written on failure";
        continue;
      }
      mpz_mul(check, r, r);
      if (mpz_cmp_ui(r.v, p) >= 0 || mpz_fdiv_ui(check, p) != v) {
        ADD_FAILURE() << "y = " << v << ": bad root " << str(r);
        ++failures;
      }
    }
  }
}

TEST(IbzSqrtModP, KnownValuesAndReduction) {
  Z seven(7), two(2), r;
  ASSERT_EQ(ibz_sqrt_mod_p(r, two, seven), 1);
  EXPECT_EQ(ibz_get(r), 4);
  Z m3(-3);  // -3 = 4 (mod 7): roots 2 and 5
  ASSERT_EQ(ibz_sqrt_mod_p(r, m3, seven), 1);
  EXPECT_TRUE(ibz_get(r) == 2 || ibz_get(r) == 5);
  Z big(7 * 1000 + 2);  // a >= p is reduced first
  ASSERT_EQ(ibz_sqrt_mod_p(r, big, seven), 1);
  EXPECT_EQ(ibz_get(r) * ibz_get(r) % 7, 2);
  Z a(2);
  ASSERT_EQ(ibz_sqrt_mod_p(a, a, seven), 1);  // in place
  EXPECT_EQ(ibz_get(a), 4);
}

// Tonelli-Shanks with p - 1 divisible by 2^e for e well past a machine word.
TEST(IbzSqrtModP, LargeTwoAdicValuation) {
  for (const unsigned long e : {63ul, 64ul, 65ul, 130ul}) {
    SCOPED_TRACE(testing::Message() << "e = " << e);
    Z p, k, a, s, r, check;
    // The first prime k * 2^e + 1 with k odd: p - 1 has valuation exactly e.
    for (unsigned long kk = 1;; kk += 2) {
      pow2_plus(p, e, 0);
      mpz_mul_ui(p, p, kk);
      mpz_add_ui(p, p, 1);
      if (ibz_probab_prime(p, 30)) break;
    }
    gmp_randstate_t st;
    gmp_randinit_mt(st);
    gmp_randseed_ui(st, e);
    for (int i = 0; i < 20; ++i) {
      do mpz_urandomm(a, st, p);
      while (ibz_is_zero(a));
      ibz_mul(s, a, a);
      ibz_mod(s, s, p);
      ASSERT_EQ(ibz_sqrt_mod_p(r, s, p), 1);
      ibz_mul(check, r, r);
      ibz_mod(check, check, p);
      EXPECT_EQ(ibz_cmp(check, s), 0);
      EXPECT_LT(ibz_cmp(r, p), 0);
    }
    gmp_randclear(st);
  }
}

// Moduli that are not odd primes give a meaningless answer, but always an answer.
TEST(IbzSqrtModP, NonPrimeModuliTerminate) {
  struct Case {
    std::int64_t p;
    int expected;  // -1: any result
  };
  const Case cases[] = {
      {9, 0},   {25, 0},  {49, 0},  // squares, 1 mod 8: no Jacobi non-residue exists
      {1, 0},   {2, 0},   {0, 0},   {-7, 0},  {8, 0},
      {33, -1}, {65, -1}, {15, -1}, {21, -1},  // composites of each class
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p = " << c.p);
    Z p(c.p), r;
    for (std::int64_t v = 0; v < 12; ++v) {
      Z y(v);
      const int ok = ibz_sqrt_mod_p(r, y, p);
      if (c.expected >= 0) {
        EXPECT_EQ(ok, c.expected) << "y = " << v;
      }
      EXPECT_TRUE(ok == 0 || ok == 1);
    }
  }
}

TEST(IbzSqrtMod2P, RootWithTheParityOfA) {
  Z seven(7), a(2), r(777);
  ASSERT_EQ(ibz_sqrt_mod_2p(r, a, seven), 1);
  EXPECT_EQ(ibz_get(r), 4);
  Z nine(9);
  ASSERT_EQ(ibz_sqrt_mod_2p(r, nine, seven), 1);
  EXPECT_EQ(ibz_get(r), 11);
  Z zero(0);
  mpz_set_ui(r, 777);
  EXPECT_EQ(ibz_sqrt_mod_2p(r, zero, seven), 0);
  EXPECT_EQ(ibz_get(r), 777);

  // Every y modulo 2p: a root of the parity of y exactly when y mod p is a non-zero square.
  for (const unsigned long p : {7ul, 13ul, 17ul, 97ul}) {
    SCOPED_TRACE(testing::Message() << "p = " << p);
    std::vector<char> square(p, 0);
    for (unsigned long x = 1; x < p; ++x) square[x * x % p] = 1;
    Z pz(static_cast<std::int64_t>(p)), y;
    for (unsigned long v = 0; v < 2 * p; ++v) {
      mpz_set_ui(y, v);
      const int ok = ibz_sqrt_mod_2p(r, y, pz);
      ASSERT_EQ(ok, square[v % p]) << "y = " << v;
      if (!ok) continue;
      const unsigned long root = mpz_get_ui(r);
      EXPECT_LT(root, 2 * p);
      EXPECT_EQ(root * root % (2 * p), v) << "y = " << v;
    }
  }
}

}  // namespace
