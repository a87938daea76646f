// Byte encodings: round trips at the field bounds, the bytes of a known element, and refusal of
// out-of-range values and of encodings that are no normal form.
#include <gtest/gtest.h>

#include <cstring>

#include <iso254/quaternion/encoding.hpp>

#include "tests/quaternion/quat_fixture.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

constexpr std::size_t F = QUAT_ENCODING_FIELD_BYTES;

bool all_zero(const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; i++)
    if (b[i]) return false;
  return true;
}

TEST(QuatEncoding, ElementBytesAndRoundTripsAtTheBounds) {
  // (-1 + 2 i + 256 j - 3 k) / 5: little-endian fields, two's complement coordinates.
  Elem x(5, -1, 2, 256, -3), y;
  std::uint8_t buf[QUAT_ELEM_ENCODED_BYTES];
  ASSERT_TRUE(quat_elem_encode(buf, x.v));
  EXPECT_EQ(buf[0], 5);
  EXPECT_TRUE(all_zero(buf + 1, F - 1));
  for (std::size_t i = 0; i < F; i++) EXPECT_EQ(buf[F + i], 0xff);
  EXPECT_EQ(buf[2 * F], 2);
  EXPECT_EQ(buf[3 * F], 0);
  EXPECT_EQ(buf[3 * F + 1], 1);
  EXPECT_EQ(buf[4 * F], 0xfd);
  ASSERT_TRUE(quat_elem_decode(y.v, buf));
  EXPECT_TRUE(quat_elem_equal(x.v, y.v));
  // The extremes of every field: denom 2^512 - 1, coordinates -2^511 and 2^511 - 1.
  Elem big;
  ibz_set(big.v.denom, 0);
  mpz_setbit(big.v.denom, 512);
  mpz_sub_ui(big.v.denom, big.v.denom, 1);
  mpz_setbit(big.v.coord[0], 511);
  mpz_neg(big.v.coord[0], big.v.coord[0]);
  mpz_setbit(big.v.coord[1], 511);
  mpz_sub_ui(big.v.coord[1], big.v.coord[1], 1);
  ibz_set(big.v.coord[2], 1);
  ASSERT_TRUE(quat_elem_encode(buf, big.v));
  ASSERT_TRUE(quat_elem_decode(y.v, buf));
  EXPECT_TRUE(quat_elem_equal(big.v, y.v));
  EXPECT_EQ(ibz_cmp(y.v.denom, big.v.denom), 0);
}

TEST(QuatEncoding, RefusesValuesOutsideTheFieldsAndNonNormalForms) {
  std::uint8_t buf[QUAT_ELEM_ENCODED_BYTES];
  Elem over;  // 2^511 does not fit a signed field
  mpz_setbit(over.v.coord[3], 511);
  std::memset(buf, 0x5a, sizeof buf);
  EXPECT_FALSE(quat_elem_encode(buf, over.v));
  EXPECT_TRUE(all_zero(buf, sizeof buf));
  Elem below;  // -2^511 - 1 neither
  mpz_setbit(below.v.coord[0], 511);
  mpz_add_ui(below.v.coord[0], below.v.coord[0], 1);
  mpz_neg(below.v.coord[0], below.v.coord[0]);
  EXPECT_FALSE(quat_elem_encode(buf, below.v));
  // Decoding: a zero denominator and a common factor are refused, the output set to 0.
  const Elem zero;
  struct Case {
    const char* what;
    std::uint8_t denom, c0;
  } cases[] = {{"zero denominator", 0, 1}, {"common factor 2", 4, 2}};
  for (const Case& c : cases) {
    std::memset(buf, 0, sizeof buf);
    buf[0] = c.denom;
    buf[F] = c.c0;
    Elem y(3, 1, 1, 1, 1);
    EXPECT_FALSE(quat_elem_decode(y.v, buf)) << c.what;
    EXPECT_TRUE(quat_elem_equal(y.v, zero.v)) << c.what;
    EXPECT_TRUE(ibz_is_one(y.v.denom)) << c.what;
  }
}

TEST(QuatEncoding, IdealRoundTripAndRefusals) {
  // O0 alpha + O0 125 for alpha = 11 + 2 i + 125 j: nrd = 125 + 125^2 p.
  Elem alpha(1, 11, 2, 125, 0);
  Z N(125);
  Ideal I, back, O0;
  ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, N.v));
  std::uint8_t buf[QUAT_LEFT_IDEAL_ENCODED_BYTES];
  ASSERT_TRUE(quat_left_ideal_encode(buf, I.v));
  ASSERT_TRUE(quat_left_ideal_decode(back.v, buf));
  EXPECT_TRUE(quat_left_ideal_equal(back.v, I.v));
  EXPECT_TRUE(mpq_equal(back.v.norm, I.v.norm));
  // Fields: denom, then basis[0][0..3], basis[1][1..3], basis[2][2..3], basis[3][3].
  struct Case {
    const char* what;
    std::size_t field;
    std::uint8_t value;
  } cases[] = {{"zero denominator", 0, 0},
               {"zero diagonal", 1, 0},
               {"entry not reduced modulo its diagonal", 2, 0xff},
               {"a lattice that is no O0-ideal", 10, 3}};
  for (const Case& c : cases) {
    std::uint8_t bad[QUAT_LEFT_IDEAL_ENCODED_BYTES];
    std::memcpy(bad, buf, sizeof bad);
    std::memset(bad + c.field * F, 0, F);
    bad[c.field * F] = c.value;
    Ideal J;
    quat_left_ideal_copy(J.v, I.v);
    EXPECT_FALSE(quat_left_ideal_decode(J.v, bad)) << c.what;
    EXPECT_TRUE(quat_left_ideal_equal(J.v, O0.v)) << c.what;
    EXPECT_EQ(mpq_cmp_ui(J.v.norm, 1, 1), 0) << c.what;
  }
}

}  // namespace
