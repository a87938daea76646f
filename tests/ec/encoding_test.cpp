// Curve and point encodings (normalised affine values through fp2_encode, infinity as 64 bytes of
// 0xFF) and the record loaders of the curve layer.
#include <iso254/ec/encoding.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <iso254/ec/ec.hpp>
#include "ec_reference.hpp"

using namespace iso254;
using namespace iso254::ec_test;

namespace {

using bytes = std::array<std::uint8_t, EC_POINT_ENCODED_BYTES>;

bytes encoded(const fp2_t& a) {
  bytes b;
  fp2_encode(b.data(), a);
  return b;
}

bytes filled(std::uint8_t v) {
  bytes b;
  b.fill(v);
  return b;
}

// Compares raw bytes, which is stricter than fp2_eq or a projective comparison: two records of the
// same point with different scaling count as different. The rejection tests use it to show that
// the output was not written at all.
template <class T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// An encoding no decoder may accept: p itself in one half, 7 in the other.
bytes with_p_in_half(int half) {
  bytes b = encoded(fp2_small(7));
  // The encoding of 7 has 7 in the low half and 0 in the high half. For half 0 the 7 must be
  // copied up before the loop overwrites it; for half 1 it is already in place.
  if (half == 0) std::memcpy(b.data() + 32, b.data(), 32);
  // Writes p in little-endian order: byte i comes from limb i / 8, so i = 9 takes bits 8 to 15 of
  // limb 1.
  for (int i = 0; i < 32; ++i)
    b[32 * half + i] = static_cast<std::uint8_t>(p.limb[i / 8] >> (8 * (i % 8)));
  return b;
}

TEST(EcLoaders, StartCurvePointsAndA24) {
  ec_curve_t E;
  ec_curve_set_start(E);
  EXPECT_TRUE(fp2_is_zero(E.A));
  EXPECT_TRUE(fp2_eq(E.C, fp2_one()));
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  EXPECT_TRUE(fp2_eq(A24.x, fp2_small(2)));
  EXPECT_TRUE(fp2_eq(A24.z, fp2_small(4)));

  Rng rng(700);
  const ec_curve_t F = curve_of(rng.fp2(), rng.fp2_nonzero());
  ec_curve_to_A24(A24, F);
  EXPECT_TRUE(same(A24, a24_of(F)));
  ec_curve_t back;
  ec_curve_from_A24(back, A24);  // a multiple (4) of (A : C)
  fp2_t l, r;
  fp2_mul(l, back.A, F.C);
  fp2_mul(r, F.A, back.C);
  EXPECT_TRUE(fp2_eq(l, r));

  const fp2_t x = rng.fp2();
  ec_point_t P;
  ec_point_from_x(P, x);
  EXPECT_TRUE(fp2_eq(P.x, x));
  EXPECT_TRUE(fp2_eq(P.z, fp2_one()));
}

TEST(CurveEncoding, NormalisesAndRoundTrips) {
  Rng rng(701);
  for (int i = 0; i < 20; ++i) {
    const fp2_t A = rng.fp2();
    const ec_curve_t E = curve_of(A, rng.fp2_nonzero());  // (lambda A : lambda)
    bytes b;
    EXPECT_TRUE(ec_curve_encode(b.data(), E));
    EXPECT_EQ(b, encoded(A));
    ec_curve_t D = curve_of(fp2_small(9));
    ASSERT_TRUE(ec_curve_decode(D, b.data()));
    EXPECT_TRUE(fp2_eq(D.A, A));
    EXPECT_TRUE(fp2_eq(D.C, fp2_one()));
  }
  ec_curve_t E0;
  ec_curve_set_start(E0);
  bytes b;
  EXPECT_TRUE(ec_curve_encode(b.data(), E0));
  EXPECT_EQ(b, filled(0));
}

// C = 0 is no curve: whatever A, the encoder refuses and writes the 0xFF pattern, which no curve
// decodes to, over all of the output.
TEST(CurveEncoding, RefusesCEqualToZero) {
  Rng rng(703);
  for (const fp2_t& A : {fp2_small(0), fp2_one(), rng.fp2()}) {
    bytes b = encoded(fp2_small(7));
    EXPECT_FALSE(ec_curve_encode(b.data(), ec_curve_t{A, fp2_small(0)}));
    EXPECT_EQ(b, filled(0xff));
    ec_curve_t D;
    EXPECT_FALSE(ec_curve_decode(D, b.data()));
  }
}

TEST(CurveEncoding, RejectsNonCanonicalBytes) {
  for (const bytes& b : {with_p_in_half(0), with_p_in_half(1), filled(0xff)}) {
    ec_curve_t E = curve_of(fp2_small(5), fp2_small(6));
    EXPECT_FALSE(ec_curve_decode(E, b.data()));
    EXPECT_TRUE(same(E, ec_curve_t{}));  // (0 : 0), all bytes zero
  }
}

TEST(PointEncoding, AffineXAndInfinity) {
  Rng rng(702);
  for (int i = 0; i < 20; ++i) {
    const fp2_t x = rng.fp2();
    const ec_point_t P = to_proj(Aff{false, x, {}}, rng.fp2_nonzero());  // (lambda x : lambda)
    bytes b;
    ec_point_encode(b.data(), P);
    EXPECT_EQ(b, encoded(x));
    // Starts at infinity, so the decoder has to set Z as well as X.
    ec_point_t D = to_proj(Aff{});
    ASSERT_TRUE(ec_point_decode(D, b.data()));
    EXPECT_TRUE(fp2_eq(D.x, x));
    EXPECT_TRUE(fp2_eq(D.z, fp2_one()));
  }
  // x = 0, the point (0, 0), is a field element like any other.
  bytes b;
  ec_point_encode(b.data(), to_proj(Aff{false, fp2_small(0), {}}));
  EXPECT_EQ(b, filled(0));

  // Every record with Z = 0 encodes as the infinity pattern, which decodes as (1 : 0).
  ec_point_t canonical;
  ec_init(canonical);
  ec_point_t zero_record;
  std::memset(&zero_record, 0, sizeof zero_record);
  // Covers (1 : 0), (lambda : 0) and (0 : 0): the value of X must not affect the encoding once Z
  // is zero.
  for (const ec_point_t& inf : {canonical, to_proj(Aff{}, rng.fp2_nonzero()), zero_record}) {
    ec_point_encode(b.data(), inf);
    EXPECT_EQ(b, filled(0xff));
  }
  ec_point_t D = to_proj(Aff{false, fp2_small(3), {}});
  ASSERT_TRUE(ec_point_decode(D, filled(0xff).data()));
  EXPECT_TRUE(same(D, canonical));
}

TEST(PointEncoding, RejectsEverythingElse) {
  bytes near_inf_low = filled(0xff), near_inf_high = filled(0xff), inf_then_valid = filled(0xff);
  near_inf_low[0] = 0xfe;     // re = 2^256 - 2
  near_inf_high[63] = 0x00;   // im now valid, re still 2^256 - 1
  for (int i = 32; i < 64; ++i) inf_then_valid[i] = 0;  // re = 2^256 - 1, im = 0
  for (const bytes& b :
       {with_p_in_half(0), with_p_in_half(1), near_inf_low, near_inf_high, inf_then_valid}) {
    ec_point_t P = to_proj(Aff{false, fp2_small(4), {}}, fp2_small(5));
    EXPECT_FALSE(ec_point_decode(P, b.data()));
    EXPECT_TRUE(same(P, ec_point_t{}));  // (0 : 0), all bytes zero
  }
}

}  // namespace
