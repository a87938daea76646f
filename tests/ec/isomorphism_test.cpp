// Montgomery models against PARI/GP (tests/vectors/isomorphisms.txt, made by
// tools/oracle/isomorphism_vectors.gp with ellchangecurve and ellchangepoint): the canonical model
// and its map from every scaling of every model, the maps between models both ways, j-invariants,
// images of points, pairs that are not isomorphic (different j, quadratic twists). Identities:
// inverse maps, points of the curve and of its twist, a basis carried to a basis. Refusals.
#include <iso254/ec/isomorphism.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <iso254/ec/basis.hpp>
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/validation.hpp>
#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

const std::vector<vector_block>& blocks() {
  static const std::vector<vector_block> b = read_blocks(ISO254_ISOMORPHISM_VECTORS);
  return b;
}

std::vector<vector_block> blocks_of(const std::string& kind) { return test::blocks_of_kind(blocks(), kind); }

// The field elements of a value "re im re im ...".
std::vector<fp2_t> parse_fp2s(const std::string& text) {
  std::istringstream s(text);
  std::vector<fp2_t> out;
  std::string re, im;
  while (s >> re >> im) out.push_back(parse_fp2(re + " " + im));
  return out;
}

// (lambda A : lambda) for a random lambda != 0.
ec_curve_t scaled_curve(const fp2_t& A, ec_test::Rng& rng) {
  ec_curve_t E;
  E.C = rng.fp2_nonzero();
  fp2_mul(E.A, A, E.C);
  return E;
}

bool same_map(const ec_isom_t& iso, const fp2_t& r, const fp2_t& s) {
  return fp2_is_equal(iso.r, r) && fp2_is_equal(iso.s, s);
}

ec_point_t affine_point(const fp2_t& x) {
  ec_point_t P;
  ec_point_from_x(P, x);
  return P;
}

TEST(Isomorphism, CanonicalModelsMatchPari) {
  ec_test::Rng rng(0x15);
  int curves = 0;
  for (const vector_block& b : blocks_of("curve")) {
    SCOPED_TRACE(b.at("note"));
    const fp2_t A = parse_fp2(b.at("A")), j = parse_fp2(b.at("j"));
    const std::vector<fp2_t> can = parse_fp2s(b.at("canonical"));
    const ec_point_t P = affine_point(parse_fp2(b.at("P")));
    const int models = std::stoi(b.at("models"));
    const ec_curve_t E = scaled_curve(A, rng);
    ec_curve_t C;
    ec_isom_t iso;
    ASSERT_TRUE(ec_curve_canonical_vartime(C, iso, E));
    EXPECT_TRUE(fp2_is_equal(C.A, can[0]));
    EXPECT_TRUE(same_map(iso, can[1], can[2]));
    ec_point_t R;
    ec_isom_apply(R, iso, P);
    EXPECT_TRUE(ec_is_equal(R, affine_point(parse_fp2(b.at("image0")))));

    for (int n = 0; n < models; n++) {
      SCOPED_TRACE(testing::Message() << "model " << n);
      const std::vector<fp2_t> m = parse_fp2s(b.at("model" + std::to_string(n)));
      const std::vector<fp2_t> back = parse_fp2s(b.at("back" + std::to_string(n)));
      const ec_curve_t M = scaled_curve(m[0], rng);
      fp2_t jm;
      ec_j_inv(jm, M);
      EXPECT_TRUE(fp2_is_equal(jm, j));
      ASSERT_TRUE(ec_isomorphism_vartime(iso, E, M));
      EXPECT_TRUE(same_map(iso, m[1], m[2]));
      ec_isom_apply(R, iso, P);
      EXPECT_TRUE(ec_is_equal(R, affine_point(parse_fp2(b.at("image" + std::to_string(n))))));
      ASSERT_TRUE(ec_isomorphism_vartime(iso, M, E));
      EXPECT_TRUE(same_map(iso, back[0], back[1]));
      // Every model has the same canonical model.
      ec_curve_t CM;
      ASSERT_TRUE(ec_curve_canonical_vartime(CM, iso, M));
      EXPECT_TRUE(fp2_is_equal(CM.A, can[0]));
    }
    curves++;
  }
  EXPECT_EQ(curves, 7);
}

TEST(Isomorphism, PairsMatchPari) {
  ec_test::Rng rng(0x16);
  for (const vector_block& b : blocks_of("pair")) {
    SCOPED_TRACE(b.at("note"));
    const ec_curve_t E1 = scaled_curve(parse_fp2(b.at("A1")), rng);
    const ec_curve_t E2 = scaled_curve(parse_fp2(b.at("A2")), rng);
    ec_isom_t iso;
    std::memset(&iso, 0x6c, sizeof iso);
    const ec_isom_t before = iso;
    if (b.at("isomorphic") == "1") {
      ASSERT_TRUE(ec_isomorphism_vartime(iso, E1, E2));
      const std::vector<fp2_t> m = parse_fp2s(b.at("map"));
      EXPECT_TRUE(same_map(iso, m[0], m[1]));
    } else {
      EXPECT_FALSE(ec_isomorphism_vartime(iso, E1, E2));
      EXPECT_EQ(0, std::memcmp(&iso, &before, sizeof iso));
    }
  }
}

TEST(Isomorphism, RefusesCurvesThatAreNotMontgomery) {
  fp2_t two, zero{}, one;
  fp2_set_small(two, 2);
  fp2_set_one(one);
  ec_curve_t good, bad[3];
  ec_curve_set_start(good);
  bad[0] = {two, zero};  // C = 0
  bad[1] = {two, one};   // A = 2C
  fp2_neg(bad[2].A, two);
  bad[2].C = one;  // A = -2C
  for (const ec_curve_t& E : bad) {
    ec_curve_t C;
    ec_isom_t iso;
    std::memset(&C, 0x11, sizeof C);
    std::memset(&iso, 0x22, sizeof iso);
    const ec_curve_t Cb = C;
    const ec_isom_t isob = iso;
    EXPECT_FALSE(ec_curve_canonical_vartime(C, iso, E));
    EXPECT_FALSE(ec_isomorphism_vartime(iso, E, good));
    EXPECT_FALSE(ec_isomorphism_vartime(iso, good, E));
    EXPECT_EQ(0, std::memcmp(&C, &Cb, sizeof C));
    EXPECT_EQ(0, std::memcmp(&iso, &isob, sizeof iso));
  }
}

// On every curve of the vectors: the inverse map undoes the map; points of the curve go to the
// curve of the canonical model and points of the twist to its twist; on the curves of the class,
// the canonical basis of E[2^126] goes to a basis of the canonical model (same logarithms of an
// image point). E0's canonical model is E0 with the identity.
TEST(Isomorphism, MapsCarryPointsAndBases) {
  ec_test::Rng rng(0x17);
  for (const vector_block& b : blocks_of("curve")) {
    SCOPED_TRACE(b.at("note"));
    const ec_curve_t E = scaled_curve(parse_fp2(b.at("A")), rng);
    ec_curve_t C;
    ec_isom_t iso, inv;
    ASSERT_TRUE(ec_curve_canonical_vartime(C, iso, E));
    ec_isom_invert(inv, iso);
    for (int k = 0; k < 8; k++) {
      ec_point_t P{rng.fp2(), rng.fp2_nonzero()}, R, S;
      ec_isom_apply(R, iso, P);
      ec_isom_apply(S, inv, R);
      EXPECT_TRUE(ec_is_equal(S, P));
      EXPECT_EQ(ec_point_is_on_curve_vartime(R, C), ec_point_is_on_curve_vartime(P, E));
      EXPECT_EQ(ec_point_is_on_twist_vartime(R, C), ec_point_is_on_twist_vartime(P, E));
    }
    ec_basis_t B, BC;
    ec_basis_hint_t hint;
    if (!ec_basis_2_vartime(B, hint, E)) continue;  // the curves outside the class
    ec_isom_apply_basis(BC, iso, B);
    std::uint64_t k[4], l[4], a[4], bb[4], a2[4], b2[4];
    rng.scalar(k);
    rng.scalar(l);
    ec_point_t R, RC;
    ec_biscalar_mul(R, E, k, l, B);
    ec_isom_apply(RC, iso, R);
    ASSERT_TRUE(ec_dlog_2(a, bb, B, R, E));
    ASSERT_TRUE(ec_dlog_2(a2, b2, BC, RC, C));
    EXPECT_EQ(0, std::memcmp(a, a2, sizeof a));
    EXPECT_EQ(0, std::memcmp(bb, b2, sizeof bb));
  }
  ec_curve_t E0, C;
  ec_curve_set_start(E0);
  ec_isom_t iso;
  ASSERT_TRUE(ec_curve_canonical_vartime(C, iso, E0));
  fp2_t one;
  fp2_set_one(one);
  EXPECT_TRUE(fp2_is_zero(C.A) && fp2_is_equal(C.C, one));
  EXPECT_TRUE(fp2_is_zero(iso.r) && fp2_is_equal(iso.s, one));
}

}  // namespace
