// Ladders and masks, checked against double-and-add on the affine reference of ec_reference.hpp,
// on a random curve and on its quadratic twist, and record for record against the plain routes of
// the ladders' algorithms (reference/ladder_routes.hpp) on general points. The exceptional
// configurations are checked against PARI in ladder_edges_test.cpp.
#include <iso254/ec/ec.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ec_reference.hpp"
#include "reference/ladder_routes.hpp"

using namespace iso254;
using namespace iso254::ec_test;

namespace {

// A 256-bit scalar as four 64-bit words, least significant first: {1, 0, 0, 0} is one and bit 255
// is the top bit of w[3].
struct Scalar {
  std::uint64_t w[4];
};

// Each word is padded to 16 digits, top word first, so the result has 64 digits whatever the value
// and fits in buf with its terminator.
std::string hex(const Scalar& s) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%016llx%016llx%016llx%016llx", (unsigned long long)s.w[3],
                (unsigned long long)s.w[2], (unsigned long long)s.w[1], (unsigned long long)s.w[0]);
  return buf;
}

bool is_zero(const Scalar& s) { return !(s.w[0] | s.w[1] | s.w[2] | s.w[3]); }

// The edge scalars and a few random ones, with bit 255 set in some.
std::vector<Scalar> edge_scalars(Rng& rng) {
  const std::uint64_t all = ~std::uint64_t{0};
  // In order: 0, 1, 2, 3, then 2^255 (a lone top bit), 2^256 - 1 and the even 2^256 - 2. Zero is
  // in the list, so a caller must know how its ladder treats a zero scalar.
  std::vector<Scalar> v = {
      {{0, 0, 0, 0}},          {{1, 0, 0, 0}},           {{2, 0, 0, 0}},
      {{3, 0, 0, 0}},          {{0, 0, 0, 1ull << 63}},  {{all, all, all, all}},
      {{all - 1, all, all, all}},
  };
  for (int i = 0; i < 3; i++) {
    Scalar s;
    rng.scalar(s.w);
    // Only the second random scalar has bit 255 forced; the other two keep what the generator
    // gave.
    if (i == 1) s.w[3] |= 1ull << 63;
    v.push_back(s);
  }
  return v;
}

// The flag picks the side for ref_curve and is also added to the seed, so the two sides run on
// different random data.
struct Side {
  const char* name;
  bool twist;
};
constexpr Side kSides[] = {{"curve", false}, {"twist", true}};

// One seeded test setting: a random curve in projective form, the affine reference for the same A,
// and two reference points of the chosen side with their difference. The library gets the
// projective copies and the reference the affine ones, so both compute on the same points.
struct Curve2 {
  Rng rng;
  fp2_t A;
  ec_curve_t E;
  RefCurve ref;
  Aff P, Q;
  ec_point_t Pp, Qp, PQp;
  // Everything is drawn from the one generator in statement order, so a seed reproduces the whole
  // setting. An added or moved draw changes all the values after it, including the scalars a test
  // later takes from rng.
  Curve2(std::uint64_t seed, bool twist) : rng(seed) {
    A = rng.fp2();
    E = curve_of(A, rng.fp2_nonzero());
    ref = ref_curve(A, twist);
    P = ref.random_point(rng);
    Q = ref.random_point(rng);
    Pp = to_proj(P, rng.fp2_nonzero());
    Qp = to_proj(Q, rng.fp2_nonzero());
    // The ladders take x(P - Q) as their third input, not x(P + Q). It gets its own random factor,
    // so the three points share no common scaling.
    PQp = to_proj(ref.add(P, ref.neg(Q)), rng.fp2_nonzero());
  }
};

// Only the first xMUL result is held against the affine reference. The other routes are compared
// with that result through same_record, which ties them to the reference as well.
TEST(EcLadders, XmulMatchesReference) {
  for (const Side& side : kSides) {
    Curve2 s(100 + side.twist, side.twist);
    for (const Scalar& k : edge_scalars(s.rng)) {
      const Aff expect = s.ref.mul(s.P, k.w, 4);
      ec_point_t R, R2;
      xMUL(R, s.Pp, k.w, s.E);
      EXPECT_TRUE(same_x(R, expect)) << side.name << " k=" << hex(k);
      ec_mul(R2, s.E, k.w, s.Pp);
      EXPECT_TRUE(same_record(R, R2));
      // R2 is both input and output here, so xMUL must not lose the point while it still needs it.
      R2 = s.Pp;
      xMUL(R2, R2, k.w, s.E);  // in place
      EXPECT_TRUE(same_record(R, R2));
      // The same ladder over a given bit length, on the A24 form.
      xMULv2(R2, s.Pp, k.w, 256, a24_of(s.E));
      EXPECT_TRUE(same_record(R, R2));
    }
  }
}

// The smallest scalars against results known without a reference: [2]P from xDBL, [1]P = P and
// [0]P at infinity. Equality is tested as points, since a ladder and a doubling need not end with
// the same projective factor.
TEST(EcLadders, XmulSmallMultiples) {
  Curve2 s(110, false);
  ec_point_t R, D;
  const std::uint64_t two[4] = {2, 0, 0, 0}, one[4] = {1, 0, 0, 0}, zero[4] = {0, 0, 0, 0};
  xMUL(R, s.Pp, two, s.E);
  xDBL(D, s.Pp, s.E);
  EXPECT_TRUE(ec_is_equal(R, D));
  xMUL(R, s.Pp, one, s.E);
  EXPECT_TRUE(ec_is_equal(R, s.Pp));
  xMUL(R, s.Pp, zero, s.E);
  EXPECT_TRUE(ec_is_zero(R));
}

TEST(EcLadders, XmulV2BitLength) {
  Curve2 s(120, true);
  const ec_curve_a24_t A24 = a24_of(s.E);
  ec_point_t R, O;
  ec_init(O);
  const std::uint64_t three = 3;
  // A bit length of zero or less means an empty scalar, whatever the word holds. The comparison is
  // on the bytes of ec_init's point, which is stricter than a test for infinity.
  for (int kbits : {0, -1, -100}) {
    xMULv2(R, s.Pp, &three, kbits, A24);
    EXPECT_EQ(std::memcmp(&R, &O, sizeof R), 0) << kbits;  // exactly (1 : 0)
  }
  // 3 is 11 in binary, so a length of 2 covers it and one word is enough.
  xMULv2(R, s.Pp, &three, 2, A24);
  EXPECT_TRUE(same_x(R, s.ref.mul_small(s.P, 3)));
  // Bits at and above kbits are ignored; the words above them are not read.
  Scalar k;
  s.rng.scalar(k.w);
  for (int kbits : {1, 63, 64, 65, 130, 255}) {
    // low is k reduced mod 2^kbits and serves as the reference scalar. For kbits = 65 it keeps
    // word 0 and the lowest bit of word 1.
    Scalar low = k;
    for (int n = kbits; n < 256; n++) low.w[n / 64] &= ~(1ull << (n % 64));
    // The vector holds just the (kbits + 63) / 64 words that carry used bits, 1 for kbits = 64 and
    // 2 for 65, so a memory checker can see a read beyond them.
    std::vector<std::uint64_t> words(low.w, low.w + (kbits + 63) / 64);
    words.back() = k.w[words.size() - 1];  // keep the high bits of the top word set
    xMULv2(R, s.Pp, words.data(), kbits, A24);
    EXPECT_TRUE(same_x(R, s.ref.mul(s.P, low.w, 4))) << kbits;
  }
}

TEST(EcLadders, ThreePointLadderMatchesReference) {
  for (const Side& side : kSides) {
    Curve2 s(130 + side.twist, side.twist);
    for (const Scalar& m : edge_scalars(s.rng)) {
      // The scalar multiplies the second point and the first is added once: P + [m]Q. For m = 0
      // the expected result is P itself.
      const Aff expect = s.ref.add(s.P, s.ref.mul(s.Q, m.w, 4));
      ec_point_t R;
      ec_ladder3pt(R, m.w, s.Pp, s.Qp, s.PQp, s.E);
      EXPECT_TRUE(same_x(R, expect)) << side.name << " m=" << hex(m);
      for (int which = 0; which < 3; which++) {  // output aliasing each input
        // The copies are renewed on each pass because the call overwrites one of them. The result
        // must equal R, which was computed into separate storage.
        ec_point_t a = s.Pp, b = s.Qp, d = s.PQp;
        ec_point_t* out = which == 0 ? &a : which == 1 ? &b : &d;
        ec_ladder3pt(*out, m.w, a, b, d, s.E);
        EXPECT_TRUE(same_record(*out, R)) << which;
      }
    }
  }
}

TEST(EcLadders, BiscalarMatchesReferenceForAllParities) {
  for (const Side& side : kSides) {
    Curve2 s(140 + side.twist, side.twist);
    std::vector<std::pair<Scalar, Scalar>> pairs;
    const std::uint64_t all = ~std::uint64_t{0};
    // Every parity pair on random scalars, with and without bit 255; k = l; the extremes.
    for (int par = 0; par < 4; par++) {
      for (int top = 0; top < 2; top++) {
        Scalar k, l;
        s.rng.scalar(k.w);
        s.rng.scalar(l.w);
        k.w[0] = (k.w[0] & ~1ull) | (par & 1);
        l.w[0] = (l.w[0] & ~1ull) | (par >> 1);
        if (top) {
          k.w[3] |= 1ull << 63;
          l.w[3] |= 1ull << 63;
        } else {
          // Shifting only the top word brings k below 2^251 and leaves its parity in w[0] alone. l
          // keeps its random top bits, so the two lengths usually differ.
          k.w[3] >>= 5;
        }
        pairs.push_back({k, l});
      }
      Scalar k;
      s.rng.scalar(k.w);
      k.w[0] = (k.w[0] & ~1ull) | (par & 1);
      pairs.push_back({k, k});
    }
    // The fixed pairs start with the four parity combinations of 1 and 2. None of them has a zero
    // scalar, for which the two functions compared below give different results.
    pairs.push_back({{{1, 0, 0, 0}}, {{1, 0, 0, 0}}});
    pairs.push_back({{{2, 0, 0, 0}}, {{1, 0, 0, 0}}});
    pairs.push_back({{{1, 0, 0, 0}}, {{2, 0, 0, 0}}});
    pairs.push_back({{{2, 0, 0, 0}}, {{2, 0, 0, 0}}});
    pairs.push_back({{{all, all, all, all}}, {{all - 1, all, all, all}}});
    pairs.push_back({{{0, 0, 0, 1ull << 63}}, {{3, 0, 0, 0}}});

    ec_basis_t B{s.Pp, s.Qp, s.PQp};
    for (const auto& [k, l] : pairs) {
      const Aff expect = s.ref.add(s.ref.mul(s.P, k.w, 4), s.ref.mul(s.Q, l.w, 4));
      ec_point_t S, S2;
      xDBLMUL(S, s.Pp, k.w, s.Qp, l.w, s.PQp, s.E);
      EXPECT_TRUE(same_x(S, expect)) << side.name << " k=" << hex(k) << " l=" << hex(l);
      ec_biscalar_mul(S2, s.E, k.w, l.w, B);
      EXPECT_TRUE(same_record(S, S2));
    }
    // Output aliasing each input.
    const auto& [k, l] = pairs[0];
    ec_point_t S;
    // The result without aliasing, to compare with. pairs[0] comes from par = 0 and top = 0, so
    // both scalars are even.
    xDBLMUL(S, s.Pp, k.w, s.Qp, l.w, s.PQp, s.E);
    for (int which = 0; which < 3; which++) {
      ec_point_t a = s.Pp, b = s.Qp, d = s.PQp;
      ec_point_t* out = which == 0 ? &a : which == 1 ? &b : &d;
      xDBLMUL(*out, a, k.w, b, l.w, d, s.E);
      EXPECT_TRUE(same_record(*out, S)) << which;
    }
    // The three-point ladder is the biscalar ladder with k = 1.
    const Scalar& m = pairs[1].second;
    const std::uint64_t one[4] = {1, 0, 0, 0};
    ec_point_t R3;
    ec_ladder3pt(R3, m.w, s.Pp, s.Qp, s.PQp, s.E);
    xDBLMUL(S, s.Pp, one, s.Qp, m.w, s.PQp, s.E);
    // Two different algorithms reach this point, so only the points are compared, not their
    // records.
    EXPECT_TRUE(ec_is_equal(R3, S));
  }
}

// xDBLMUL processes a zero scalar as 2^256; ec_biscalar_mul gives [k]P + [l]Q for zero scalars too.
TEST(EcLadders, ZeroScalars) {
  for (const Side& side : kSides) {
    SCOPED_TRACE(side.name);
    Curve2 s(150 + side.twist, side.twist);
    const ec_basis_t B{s.Pp, s.Qp, s.PQp};
    // 2^256 needs a fifth word, hence the word count 5 in the reference calls that use it.
    const std::uint64_t two256[5] = {0, 0, 0, 0, 1};
    const Scalar zero{{0, 0, 0, 0}};
    Scalar l;
    s.rng.scalar(l.w);
    ec_point_t S;
    // k = 0: [2^256]P + [l]Q, and [l]Q.
    xDBLMUL(S, s.Pp, zero.w, s.Qp, l.w, s.PQp, s.E);
    EXPECT_TRUE(same_x(S, s.ref.add(s.ref.mul(s.P, two256, 5), s.ref.mul(s.Q, l.w, 4))));
    ec_biscalar_mul(S, s.E, zero.w, l.w, B);
    EXPECT_TRUE(same_x(S, s.ref.mul(s.Q, l.w, 4)));
    // l = 0: [k]P + [2^256]Q, and [k]P.
    xDBLMUL(S, s.Pp, l.w, s.Qp, zero.w, s.PQp, s.E);
    EXPECT_TRUE(same_x(S, s.ref.add(s.ref.mul(s.P, l.w, 4), s.ref.mul(s.Q, two256, 5))));
    ec_biscalar_mul(S, s.E, l.w, zero.w, B);
    EXPECT_TRUE(same_x(S, s.ref.mul(s.P, l.w, 4)));
    // Both zero: [2^256](P + Q), and infinity.
    xDBLMUL(S, s.Pp, zero.w, s.Qp, zero.w, s.PQp, s.E);
    EXPECT_TRUE(same_x(S, s.ref.mul(s.ref.add(s.P, s.Q), two256, 5)));
    ec_biscalar_mul(S, s.E, zero.w, zero.w, B);
    EXPECT_TRUE(same_x(S, Aff{}));
  }
}

// On general points the masks change nothing: every ladder gives the very record of its plain route
// (the biscalar one where no scalar is zero).
TEST(EcLadders, GeneralPointsGiveThePlainRoutesRecords) {
  for (const Side& side : kSides) {
    Curve2 s(160 + side.twist, side.twist);
    const ec_curve_a24_t A24 = a24_of(s.E);
    const ec_basis_t B{s.Pp, s.Qp, s.PQp};
    const std::vector<Scalar> ks = edge_scalars(s.rng);
    // edge_scalars returns ten values, so the inner loop covers 100 pairs (k, l) on each side, the
    // pairs with a zero included.
    for (const Scalar& k : ks) {
      SCOPED_TRACE(std::string(side.name) + " k=" + hex(k));
      ec_point_t want, got;
      ladder_routes::xmul(want, s.Pp, k.w, 256, A24);
      xMUL(got, s.Pp, k.w, s.E);
      EXPECT_TRUE(same_record(got, want)) << "xMUL";
      ec_mul(got, s.E, k.w, s.Pp);
      EXPECT_TRUE(same_record(got, want)) << "ec_mul";
      xMULv2(got, s.Pp, k.w, 256, A24);
      EXPECT_TRUE(same_record(got, want)) << "xMULv2";
      ladder_routes::ladder3pt(want, k.w, s.Pp, s.Qp, s.PQp, A24);
      ec_ladder3pt(got, k.w, s.Pp, s.Qp, s.PQp, s.E);
      EXPECT_TRUE(same_record(got, want)) << "ec_ladder3pt";
      for (const Scalar& l : ks) {
        // The plain route is compared with xDBLMUL for zero scalars too, so this check has to stay
        // before the continue.
        ladder_routes::xdblmul(want, s.Pp, k.w, s.Qp, l.w, s.PQp, s.E);
        xDBLMUL(got, s.Pp, k.w, s.Qp, l.w, s.PQp, s.E);
        EXPECT_TRUE(same_record(got, want)) << "xDBLMUL l=" << hex(l);
        // With a zero scalar ec_biscalar_mul computes the true [k]P + [l]Q, while want holds the
        // value for 2^256, so the two records cannot be compared.
        if (is_zero(k) || is_zero(l)) continue;
        ec_biscalar_mul(got, s.E, k.w, l.w, B);
        EXPECT_TRUE(same_record(got, want)) << "ec_biscalar_mul l=" << hex(l);
      }
    }
  }
}

TEST(EcMasks, SelectAndSwap) {
  const std::uint64_t ones = ~std::uint64_t{0};
  const std::uint64_t a0[5] = {1, 2, 3, 4, 5}, b0[5] = {10, 20, 30, 40, 50};
  std::uint64_t out[5], a[5], b[5];

  // Mask 0 takes the first source and all ones the second; the tests use no other mask values.
  select_ct(out, a0, b0, 0, 5);
  EXPECT_EQ(std::memcmp(out, a0, sizeof out), 0);
  select_ct(out, a0, b0, ones, 5);
  EXPECT_EQ(std::memcmp(out, b0, sizeof out), 0);
  std::memcpy(out, a0, sizeof out);
  select_ct(out, b0, a0, ones, 0);  // n <= 0: nothing
  select_ct(out, b0, a0, ones, -3);
  EXPECT_EQ(std::memcmp(out, a0, sizeof out), 0);
  // out is a or b.
  std::memcpy(a, a0, sizeof a);
  select_ct(a, a, b0, ones, 5);
  EXPECT_EQ(std::memcmp(a, b0, sizeof a), 0);
  std::memcpy(b, b0, sizeof b);
  select_ct(b, a0, b, ones, 5);
  EXPECT_EQ(std::memcmp(b, b0, sizeof b), 0);

  // Partial overlaps behave like a copy from the untouched source.
  for (std::uint64_t mask : {std::uint64_t{0}, ones}) {
    // out is the five words from buf + 2, so shifts of -2 to 2 keep the source inside the nine
    // words: shift -2 reads 1 to 5 and shift 2 reads 5 to 9.
    for (int shift : {-2, -1, 1, 2}) {
      std::uint64_t buf[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      const std::uint64_t other[5] = {91, 92, 93, 94, 95};
      std::uint64_t* o = buf + 2;
      const std::uint64_t* src = o + shift;
      std::uint64_t expect[5];
      // The expected words are saved before the call, which overwrites part of src. For shift -1
      // and mask 0 they are 2, 3, 4, 5, 6; a plain ascending copy would reread its own output and
      // give 2 five times.
      std::memcpy(expect, mask ? other : src, sizeof expect);
      select_ct(o, src, other, mask, 5);
      EXPECT_EQ(std::memcmp(o, expect, sizeof expect), 0) << "a overlap " << shift << " " << mask;
      // The first call has changed buf, so the second source is tested on a new buffer, with the
      // mask's meaning reversed.
      std::uint64_t buf2[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      o = buf2 + 2;
      src = o + shift;
      std::memcpy(expect, mask ? src : other, sizeof expect);
      select_ct(o, other, src, mask, 5);
      EXPECT_EQ(std::memcmp(o, expect, sizeof expect), 0) << "b overlap " << shift << " " << mask;
    }
  }

  std::memcpy(a, a0, sizeof a);
  std::memcpy(b, b0, sizeof b);
  swap_ct(a, b, 0, 5);
  EXPECT_EQ(std::memcmp(a, a0, sizeof a), 0);
  EXPECT_EQ(std::memcmp(b, b0, sizeof b), 0);
  swap_ct(a, b, ones, 4);  // only the first n words
  EXPECT_EQ(std::memcmp(a, b0, 4 * sizeof a[0]), 0);
  EXPECT_EQ(std::memcmp(b, a0, 4 * sizeof b[0]), 0);
  EXPECT_EQ(a[4], a0[4]);
  EXPECT_EQ(b[4], b0[4]);
  // A negative count must do nothing: a[0] keeps the 10 from the swap before, where another swap
  // would bring back 1.
  swap_ct(a, b, ones, -1);
  EXPECT_EQ(a[0], b0[0]);
}

}  // namespace
