/*
 * Checks the ibz_t and ibq_t wrappers over GMP: division rounding, signs, predicates, parsing,
 * square roots, rationals, and the read-only constants. Operands live in Z and Q objects, which
 * initialise and release the GMP values, so a test that stops early at an ASSERT still frees them.
 * Most cases are table rows whose results are read back through ibz_get, or through str when a
 * value may exceed a word or is a rational. Where a refusal must leave the output alone, the
 * output is loaded beforehand with a value that no successful row produces.
 */
#include <iso254/intbig/intbig.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include "tests/intbig/ibz_util.hpp"

using namespace iso254;
using iso254::testing_util::Q;
using iso254::testing_util::str;
using iso254::testing_util::Z;

namespace {

// Truncating and floor division pick different quotients and remainder signs; mod is non-negative.
TEST(IbzDivision, TruncatingFloorAndModSigns) {
  struct Case {
    std::int64_t a, b, tq, tr, fq, fr, mod;
  };
  // For -7 / 2 the exact quotient is -3.5: truncation gives -3 with remainder -1, floor gives -4
  // with remainder 1. The row 7 / -2 separates floor from mod, since the floor remainder takes the
  // divisor's sign (-1) while mod stays at 1.
  const Case cases[] = {
      {-7, 2, -3, -1, -4, 1, 1}, {7, -2, -3, 1, -4, -1, 1}, {-7, -2, 3, -1, 3, -1, 1},
      {7, 2, 3, 1, 3, 1, 1},     {-8, 2, -4, 0, -4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    Z a(c.a), b(c.b), q, r;
    ibz_div(q, r, a, b);
    EXPECT_EQ(ibz_get(q), c.tq);
    EXPECT_EQ(ibz_get(r), c.tr);
    ibz_div_floor(q, r, a, b);
    EXPECT_EQ(ibz_get(q), c.fq);
    EXPECT_EQ(ibz_get(r), c.fr);
    ibz_mod(r, a, b);
    EXPECT_EQ(ibz_get(r), c.mod);
    // The divisor is passed as unsigned long, so a negative b would wrap to a huge modulus; those
    // rows skip this check.
    if (c.b > 0) {
      EXPECT_EQ(ibz_mod_ui(a, static_cast<unsigned long>(c.b)), static_cast<unsigned long>(c.mod));
    }
  }
  // Shifts truncate toward zero too: -7 / 4 = -1.
  Z a(-7), q;
  // The exact value is -1.75, so a shift that rounds down would give -2 instead.
  ibz_div_2exp(q, a, 2);
  EXPECT_EQ(ibz_get(q), -1);
}

// The sign operations act on the size field: in place they keep the limbs where they are.
TEST(IbzSign, NegAndAbsInPlaceAndCopied) {
  Z big("-0x123456789abcdef0123456789abcdef");
  // The limb pointer is taken before the first in-place call; a reallocation or a detour through a
  // temporary that is swapped in would change it.
  const mp_limb_t* limbs = big.v->_mp_d;
  ibz_neg(big, big);
  EXPECT_EQ(str(big), "1512366075204170929049582354406559215");
  EXPECT_EQ(big.v->_mp_d, limbs);
  // Makes the value negative again, so that ibz_abs has a sign to remove.
  ibz_neg(big, big);
  ibz_abs(big, big);
  EXPECT_EQ(str(big), "1512366075204170929049582354406559215");
  EXPECT_EQ(big.v->_mp_d, limbs);
  ibz_abs(big, big);  // already non-negative: unchanged
  EXPECT_EQ(str(big), "1512366075204170929049582354406559215");

  Z five(5), zero(0), r;
  ibz_neg(r, five);
  EXPECT_EQ(ibz_get(r), -5);
  ibz_abs(r, r);
  EXPECT_EQ(ibz_get(r), 5);
  // GMP stores zero with size 0, so negating the size must still read as zero.
  ibz_neg(r, zero);
  EXPECT_TRUE(ibz_is_zero(r));
  EXPECT_EQ(ibz_get(five), 5);  // the source is untouched

  Q q, n;
  Z num(-2), den(3);
  ASSERT_EQ(ibq_set(q, num, den), 1);
  ibq_neg(n, q);
  EXPECT_EQ(str(n), "2/3");
  EXPECT_EQ(str(q), "-2/3");
  ibq_abs(q, q);
  EXPECT_EQ(str(q), "2/3");
  ibq_neg(q, q);
  EXPECT_EQ(str(q), "-2/3");
}

// Predicates answer exactly 0 or 1, whatever GMP's underlying value.
TEST(IbzPredicates, ReturnZeroOrOne) {
  Z m3(-3), m4(-4), zero(0), one(1), mone(-1), big("0x100000000000000000000000000000000"),
      half("0x10000000000000000"), six(6), three(3), four(4), f(255);
  EXPECT_EQ(ibz_is_even(m3), 0);
  EXPECT_EQ(ibz_is_even(m4), 1);
  EXPECT_EQ(ibz_is_even(zero), 1);
  EXPECT_EQ(ibz_is_zero(zero), 1);
  EXPECT_EQ(ibz_is_zero(one), 0);
  EXPECT_EQ(ibz_is_one(one), 1);
  EXPECT_EQ(ibz_is_one(mone), 0);
  EXPECT_EQ(ibz_divides(six, three), 1);
  EXPECT_EQ(ibz_divides(six, four), 0);
  EXPECT_EQ(ibz_divides(big, half), 1);  // multi-limb divisor
  // Zero divides zero because 0 = q * 0 has a solution; 6 = q * 0 has none, so the next line
  // expects 0.
  EXPECT_EQ(ibz_divides(zero, zero), 1);
  EXPECT_EQ(ibz_divides(six, zero), 0);
  // Zero counts as one bit, as mpz_sizeinbase reports it. 2^128 needs 129 bits.
  EXPECT_EQ(ibz_bitsize(zero), 1u);
  EXPECT_EQ(ibz_bitsize(f), 8u);
  EXPECT_EQ(ibz_bitsize(big), 129u);
}

TEST(IbzSetFromStr, ReportsMalformedText) {
  Z r;
  // Here 1 means parsed and 0 means refused, unlike mpz_set_str, which returns 0 on success. The
  // value of r after a refusal is not checked.
  EXPECT_EQ(ibz_set_from_str(r, "ffa", 16), 1);
  EXPECT_EQ(ibz_get(r), 0xffa);
  EXPECT_EQ(ibz_set_from_str(r, "-123", 10), 1);
  EXPECT_EQ(ibz_get(r), -123);
  EXPECT_EQ(ibz_set_from_str(r, "ffg", 16), 0);
  EXPECT_EQ(ibz_set_from_str(r, "12a", 10), 0);
}

TEST(IbzSqrt, SquaresOnly) {
  struct Case {
    const char* a;
    int ok;
    const char* root;  // expected root, or nullptr when r must stay as it was
  };
  // The rows with 2^126 and 2^126 + 1 differ only in the lowest bit, so a root test that looks at
  // leading digits alone would accept both.
  const Case cases[] = {
      {"0", 1, "0"},
      {"1", 1, "1"},
      {"-4", 0, nullptr},
      {"10", 0, nullptr},
      {"0x40000000000000000000000000000000", 1, "9223372036854775808"},  // 2^126 -> 2^63
      {"0x40000000000000000000000000000001", 0, nullptr},
      {"0x10000000000000000000000000000000200000000000000000000000000000001", 1,
       "340282366920938463463374607431768211457"},  // (2^128 + 1)^2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    Z a(c.a), r(777);
    EXPECT_EQ(ibz_sqrt(r, a), c.ok);
    EXPECT_EQ(str(r), c.root ? c.root : "777");
  }
  // 99 lies between 81 and 100: not a square, but its floor root is 9.
  Z a(99), r;
  ibz_sqrt_floor(r, a);
  EXPECT_EQ(ibz_get(r), 9);
}

// ibq_set canonicalises; integral rationals convert, others do not touch the output.
TEST(Ibq, SetCanonicalisesAndConverts) {
  struct Case {
    std::int64_t num, den;
    const char* q;
    int is_one, is_ibz, is_zero;
    std::int64_t as_int;
  };
  // In 6 / -4 the common factor 2 cancels and the sign moves to the numerator, giving -3/2. It is
  // not integral, so its as_int is ignored and z must keep 777.
  const Case cases[] = {
      {123, -123, "-1/1", 0, 1, 0, -1}, {123, 123, "1/1", 1, 1, 0, 1}, {0, 123, "0/1", 0, 1, 1, 0},
      {6, -4, "-3/2", 0, 0, 0, 0},      {-10, -5, "2/1", 0, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << "/" << c.den);
    Z num(c.num), den(c.den), z(777);
    Q q;
    ASSERT_EQ(ibq_set(q, num, den), 1);
    EXPECT_EQ(str(q), c.q);
    EXPECT_EQ(ibq_is_one(q), c.is_one);
    EXPECT_EQ(ibq_is_ibz(q), c.is_ibz);
    EXPECT_EQ(ibq_is_zero(q), c.is_zero);
    EXPECT_EQ(ibq_to_ibz(z, q), c.is_ibz);
    EXPECT_EQ(ibz_get(z), c.is_ibz ? c.as_int : 777);
  }
  // A zero denominator is refused and leaves q.
  Z num(5), zero(0), two(2);
  Q q;
  // Gives q a known value, 5/2, for the refused call to preserve.
  ASSERT_EQ(ibq_set(q, num, two), 1);
  EXPECT_EQ(ibq_set(q, num, zero), 0);
  EXPECT_EQ(str(q), "5/2");
}

TEST(Ibq, InverseOfZeroRefused) {
  Q zero, q, r;
  EXPECT_EQ(ibq_inv(r, zero), 0);
  Z m2(-2), three(3);
  ASSERT_EQ(ibq_set(q, m2, three), 1);
  EXPECT_EQ(ibq_inv(zero, zero), 0);  // in place, still refused
  EXPECT_EQ(str(zero), "0/1");
  EXPECT_EQ(ibq_inv(r, q), 1);
  EXPECT_EQ(str(r), "-3/2");  // the sign moves to the numerator
  // q still holds -2/3, because the call before wrote to r. In place, numerator and denominator
  // must trade places without one overwriting the other.
  EXPECT_EQ(ibq_inv(q, q), 1);
  EXPECT_EQ(str(q), "-3/2");
}

// ---- Constants ----------------------------------------------------------------------------------

void expect_read_only(const ibz_t& x) {
  // An allocation of 0 is GMP's mark for a value over storage it does not own, as mpz_roinit_n
  // sets up. Such a value may be an input but must not be an output.
  EXPECT_EQ(x->_mp_alloc, 0);
  EXPECT_NE(x->_mp_d, nullptr);
}

TEST(IbzConstants, SmallConstantsAreReadOnly) {
  expect_read_only(ibz_const_zero);
  EXPECT_EQ(ibz_const_zero->_mp_size, 0);
  EXPECT_EQ(ibz_const_zero->_mp_d[0], 0u);  // aims at one zero word
  const ibz_t* small[] = {&ibz_const_one, &ibz_const_two, &ibz_const_three};
  for (int i = 0; i < 3; ++i) {
    expect_read_only(*small[i]);
    EXPECT_EQ(mpz_get_ui(*small[i]), static_cast<unsigned long>(i + 1));
  }
  // Uses the constants as ordinary operands: 0 + 1 + 2 must compare equal to 3.
  Z sum;
  ibz_add(sum, ibz_const_zero, ibz_const_one);
  ibz_add(sum, sum, ibz_const_two);
  EXPECT_EQ(ibz_cmp(sum, ibz_const_three), 0);
}

// The torsion constants against their definitions, computed here with GMP.
TEST(IbzConstants, TorsionConstantsMatchTheirDefinitions) {
  auto pw = [](unsigned long base, unsigned long e, mpz_t out) { mpz_ui_pow_ui(out, base, e); };
  Z two126, three78, p, odd_plus, odd, t23;
  pw(2, 126, two126);
  pw(3, 78, three78);
  // The products build on each other, so their order matters: t23 = 2^126 * 3^78, odd_plus = 3^78
  // * 13, odd = odd_plus * 11, and p = t23 * 13 - 1.
  mpz_mul(t23, two126, three78);
  mpz_mul_ui(odd_plus, three78, 13);
  mpz_mul_ui(odd, odd_plus, 11);
  mpz_mul_ui(p, t23, 13);
  mpz_sub_ui(p, p, 1);
  Z thirteen(13), eleven(11), c143(143);

  struct Case {
    const char* name;
    const ibz_t* constant;
    const ibz_t* expected;
    int limbs;
  };
  // The last column is the exact limb count. 3^78 * 13 has 128 bits and just fills two limbs; the
  // further factor 11 makes 131 bits and needs a third.
  const Case cases[] = {
      {"CHARACTERISTIC", &CHARACTERISTIC, &p.v, 4},
      {"TORSION_ODD", &TORSION_ODD, &odd.v, 3},
      {"TORSION_ODD_PRIMEPOWERS[0]", &TORSION_ODD_PRIMEPOWERS[0], &three78.v, 2},
      {"TORSION_ODD_PRIMEPOWERS[1]", &TORSION_ODD_PRIMEPOWERS[1], &thirteen.v, 1},
      {"TORSION_ODD_PRIMEPOWERS[2]", &TORSION_ODD_PRIMEPOWERS[2], &eleven.v, 1},
      {"TORSION_ODD_PLUS", &TORSION_ODD_PLUS, &odd_plus.v, 2},
      {"TORSION_ODD_MINUS", &TORSION_ODD_MINUS, &eleven.v, 1},
      {"TORSION_PLUS_2POWER", &TORSION_PLUS_2POWER, &two126.v, 2},
      {"TORSION_PLUS_3POWER", &TORSION_PLUS_3POWER, &three78.v, 2},
      {"TORSION_PLUS_23POWER", &TORSION_PLUS_23POWER, &t23.v, 4},
      {"DEGREE_COMMITMENT", &DEGREE_COMMITMENT, &c143.v, 1},
      {"DEGREE_COMMITMENT_PLUS", &DEGREE_COMMITMENT_PLUS, &thirteen.v, 1},
      {"DEGREE_COMMITMENT_MINUS", &DEGREE_COMMITMENT_MINUS, &eleven.v, 1},
      {"DEGREE_CHALLENGE", &DEGREE_CHALLENGE, &t23.v, 4},
  };
  std::vector<const mp_limb_t*> storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_read_only(*c.constant);
    // GMP negates the size field for negative numbers and leaves out leading zero limbs, so this
    // equality also fixes the sign and the normal form.
    EXPECT_EQ((*c.constant)->_mp_size, c.limbs);
    EXPECT_EQ(mpz_cmp(*c.constant, *c.expected), 0) << str(*c.constant);
    // Constants of equal value, such as the several 11s, must still have separate limb storage.
    // The pointer is recorded only after the comparison, or it would match itself.
    for (const mp_limb_t* other : storage) EXPECT_NE((*c.constant)->_mp_d, other);
    storage.push_back((*c.constant)->_mp_d);
  }
  // With 30 rounds this is a probabilistic test, not a proof of primality.
  EXPECT_EQ(ibz_probab_prime(CHARACTERISTIC, 30), 1);
}

}  // namespace
