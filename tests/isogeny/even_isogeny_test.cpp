// Isogenies of degree 2 and 4 (xisog_2, xeval_2, kps_4, xisog_4, xeval_4, xisog_4_singular,
// xeval_4_singular) on genuine points of E0[2^126]: the kernel maps to infinity, points of the
// other torsion keep their orders, the array forms work in place. The codomains and images are
// compared with PARI/GP in pari_vectors_test.cpp.
#include <iso254/isogeny/kps.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

const std::vector<prime_power> kOrderA = {{3, 78}, {13, 1}};
const std::vector<prime_power> kOrderB = {{11, 1}};
std::vector<prime_power> two_power(int e) { return {{2, e}}; }

struct Points {
  ec_curve_a24_t A24 = start_curve();
  ec_point_t P2 = load_point(xP2), Q2 = load_point(xQ2), PQ2 = load_point(xPQ2);
  ec_point_t PA = load_point(xPA), PB = load_point(xPB);

  // x(Q2 + [2]P2): [2^124] of it is the other singular kernel point.
  ec_point_t Q2_plus_2P2() const {
    const std::uint64_t two[4] = {2, 0, 0, 0};
    ec_curve_t E;
    fp2_set(E.A, 0);
    E.C = one();
    ec_point_t R;
    ec_ladder3pt(R, two, Q2, P2, PQ2, E);
    return R;
  }

};

bool is_plus_minus_one(const ec_point_t& K) {
  fp2_t m;
  fp2_neg(m, K.z);
  return fp2_is_equal(K.x, K.z) || fp2_is_equal(K.x, m);
}

TEST(EvenIsogeny, TwoIsogenyCodomainAndImages) {
  const Points pt;
  const ec_point_t K = mul_pow(pt.P2, 2, 125, pt.A24);  // (+-i : 1), not (0 : 1)
  ec_curve_a24_t B;
  xisog_2(B, K);
  ec_point_t in[4] = {K, pt.P2, pt.PA, pt.PB}, out[4];
  xeval_2(out, in, 4);
  EXPECT_TRUE(ec_is_zero(out[0]));
  EXPECT_TRUE(has_order(out[1], two_power(125), B));
  EXPECT_TRUE(has_order(out[2], kOrderA, B));
  EXPECT_TRUE(has_order(out[3], kOrderB, B));
}

TEST(EvenIsogeny, FourIsogenyCodomainAndImages) {
  const Points pt;
  const ec_point_t K = mul_pow(pt.P2, 2, 124, pt.A24);
  ASSERT_FALSE(is_plus_minus_one(K));
  ec_curve_a24_t B;
  xisog_4(B, K);
  ec_point_t in[6] = {K, mul(K, 2, pt.A24), pt.P2, pt.Q2, pt.PA, pt.PB}, out[6];
  xeval_4(out, in, 6);
  EXPECT_TRUE(ec_is_zero(out[0]));
  EXPECT_TRUE(ec_is_zero(out[1]));
  EXPECT_TRUE(has_order(out[2], two_power(124), B));
  EXPECT_TRUE(has_order(out[3], two_power(126), B));
  EXPECT_TRUE(has_order(out[4], kOrderA, B));
  EXPECT_TRUE(has_order(out[5], kOrderB, B));

  // kps_4 leaves the slots xeval_4 reads as xisog_4 does: the same image records.
  ec_point_t again[6];
  kps_4(K);
  xeval_4(again, in, 6);
  for (int m = 0; m < 6; m++) {
    EXPECT_TRUE(fp2_is_equal(again[m].x, out[m].x) && fp2_is_equal(again[m].z, out[m].z)) << m;
  }
}

// The two singular kernels (1 : 1) and (-1 : 1), given projectively (not normalised) as the
// ladder leaves them.
TEST(EvenIsogeny, SingularFourIsogenies) {
  const Points pt;
  // Generators G of order 2^126 with the kernels [2^124]G.
  const ec_point_t gens[2] = {pt.Q2, pt.Q2_plus_2P2()};
  bool seen_plus = false, seen_minus = false;
  for (int c = 0; c < 2; c++) {
    SCOPED_TRACE(c == 0 ? "[2^124]Q2" : "[2^124](Q2 + 2P2)");
    const ec_point_t K = mul_pow(gens[c], 2, 124, pt.A24);
    ASSERT_TRUE(is_plus_minus_one(K));
    (fp2_is_equal(K.x, K.z) ? seen_plus : seen_minus) = true;
    ec_curve_a24_t B;
    xisog_4_singular(B, K, pt.A24);
    ec_point_t in[6] = {K, mul(K, 2, pt.A24), pt.P2, gens[c], pt.PA, pt.PB}, out[6];
    xeval_4_singular(out, in, 6, K);
    EXPECT_TRUE(ec_is_zero(out[0]));
    EXPECT_TRUE(ec_is_zero(out[1]));
    EXPECT_TRUE(has_order(out[2], two_power(126), B));
    EXPECT_TRUE(has_order(out[3], two_power(124), B));
    EXPECT_TRUE(has_order(out[4], kOrderA, B));
    EXPECT_TRUE(has_order(out[5], kOrderB, B));
  }
  EXPECT_TRUE(seen_plus && seen_minus);
}

// The array forms: out = in gives what separate arrays give, and n <= 0 writes nothing.
TEST(EvenIsogeny, ArrayFormsInPlaceAndEmpty) {
  const Points pt;
  const ec_point_t K2 = mul_pow(pt.P2, 2, 125, pt.A24);
  const ec_point_t K4 = mul_pow(pt.P2, 2, 124, pt.A24);
  const ec_point_t K4s = mul_pow(pt.Q2, 2, 124, pt.A24);
  ec_curve_a24_t B;
  struct Form {
    const char* name;
    void (*setup)(ec_curve_a24_t& B, const ec_point_t& K, const ec_curve_a24_t& E);
    void (*eval)(ec_point_t* out, const ec_point_t* in, int n, const ec_point_t& K);
    ec_point_t K;
  };
  const Form forms[] = {
      {"xeval_2", [](ec_curve_a24_t& b, const ec_point_t& k, const ec_curve_a24_t&) { xisog_2(b, k); },
       [](ec_point_t* o, const ec_point_t* i, int n, const ec_point_t&) { xeval_2(o, i, n); }, K2},
      {"xeval_4", [](ec_curve_a24_t& b, const ec_point_t& k, const ec_curve_a24_t&) { xisog_4(b, k); },
       [](ec_point_t* o, const ec_point_t* i, int n, const ec_point_t&) { xeval_4(o, i, n); }, K4},
      {"xeval_4_singular",
       [](ec_curve_a24_t& b, const ec_point_t& k, const ec_curve_a24_t& e) { xisog_4_singular(b, k, e); },
       [](ec_point_t* o, const ec_point_t* i, int n, const ec_point_t& k) { xeval_4_singular(o, i, n, k); },
       K4s},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    f.setup(B, f.K, pt.A24);
    const ec_point_t in[3] = {pt.P2, pt.PA, pt.PB};
    ec_point_t sep[3], same[3] = {in[0], in[1], in[2]};
    f.eval(sep, in, 3, f.K);
    f.eval(same, same, 3, f.K);
    for (int m = 0; m < 3; m++)
      EXPECT_TRUE(fp2_is_equal(sep[m].x, same[m].x) && fp2_is_equal(sep[m].z, same[m].z)) << m;
    ec_point_t untouched[1] = {pt.Q2};
    f.eval(untouched, in, 0, f.K);
    f.eval(untouched, in, -1, f.K);
    EXPECT_TRUE(fp2_is_equal(untouched[0].x, pt.Q2.x) && fp2_is_equal(untouched[0].z, pt.Q2.z));
  }
}

}  // namespace
