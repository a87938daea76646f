// Odd-degree isogenies: Vélu (kps_t, xisog_t, xeval_t) and square-root Vélu (kps_s, xisog_s,
// xeval_s and their sized forms) on genuine kernels of degree 3, 13 and 11, and both methods on the
// multiples of a point of large order for degrees up to about 1000 against a plain reference.
#include <iso254/isogeny/kps.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include <iso254/isogeny/context.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

// The genuine kernel generators of the torsion primes and points of the other torsion to push
// through, on the start curve.
struct Kernels {
  ec_curve_a24_t A24 = start_curve();
  ec_point_t PA = load_point(xPA), QA = load_point(xQA);  // order 3^78 * 13
  ec_point_t PB = load_point(xPB);                         // order 11 (twist)
  ec_point_t P2 = load_point(xP2);                         // order 2^126

  // Kernel generator of prime index i: [3^77 13]PA (3), [3^78]PA (13), PB (11).
  ec_point_t kernel(int i) const {
    if (i == 0) return mul(mul_pow(PA, 3, 77, A24), 13, A24);
    if (i == 1) return mul_pow(PA, 3, 78, A24);
    return PB;
  }
};

const std::vector<prime_power> kOrderA = {{3, 78}, {13, 1}};
const std::vector<prime_power> kOrder2 = {{2, 126}};

// A point of the other torsion than the kernel's, with its order: for 3 and 13 the twist point PB
// and P2; for 11, PA and P2.
struct Probe {
  ec_point_t P;
  std::vector<prime_power> order;
};
std::vector<Probe> probes(const Kernels& k, int i) {
  std::vector<Probe> v;
  if (i == 2) {
    v.push_back({k.PA, kOrderA});
  } else {
    v.push_back({k.PB, {{11, 1}}});
  }
  v.push_back({k.P2, kOrder2});
  return v;
}

TEST(OddIsogeny, VeluKernelPointsMapToInfinityAndOrdersAreKept) {
  const Kernels k;
  for (int i = 0; i < 3; i++) {
    const std::uint64_t l = TORSION_ODD_PRIMES[i];
    SCOPED_TRACE(testing::Message() << "l = " << l);
    const ec_point_t K = k.kernel(i);
    ASSERT_TRUE(has_order(K, {{l, 1}}, k.A24));
    kps_t(i, K, k.A24);
    ec_curve_a24_t B;
    xisog_t(B, i, k.A24);
    for (std::uint64_t s = 1; s < l; s++) {
      ec_point_t img;
      xeval_t(img, i, mul(K, s, k.A24));
      EXPECT_TRUE(ec_is_zero(img)) << "multiple " << s;
    }
    for (const Probe& pr : probes(k, i)) {
      ec_point_t img;
      xeval_t(img, i, pr.P);
      EXPECT_TRUE(has_order(img, pr.order, B));
    }
    kps_clear(i);
  }
}

// For l = 3 the image of a point of order 3 * 13 whose [13]-multiple generated the kernel has
// order 13 on the codomain; QA (whose multiples avoid the kernel) keeps its order 3^78 13.
TEST(OddIsogeny, ImageOfTheGeneratingPointLosesTheKernelPart) {
  const Kernels k;
  const ec_point_t R = mul_pow(k.PA, 3, 77, k.A24);  // order 3 * 13
  kps_t(0, mul(R, 13, k.A24), k.A24);
  ec_curve_a24_t B;
  ec_point_t img;
  xisog_t(B, 0, k.A24);
  xeval_t(img, 0, R);
  EXPECT_TRUE(has_order(img, {{13, 1}}, B));
  xeval_t(img, 0, k.QA);
  EXPECT_TRUE(has_order(img, kOrderA, B));
}

TEST(OddIsogeny, CodomainDoesNotDependOnTheGenerator) {
  const Kernels k;
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(testing::Message() << "l = " << TORSION_ODD_PRIMES[i]);
    const ec_point_t K = k.kernel(i);
    ec_curve_a24_t B1, B2;
    ec_point_t Q1, Q2;
    kps_t(i, K, k.A24);
    xisog_t(B1, i, k.A24);
    xeval_t(Q1, i, k.P2);
    kps_t(i, mul(K, 2, k.A24), k.A24);
    xisog_t(B2, i, k.A24);
    xeval_t(Q2, i, k.P2);
    // [2]K has the multiples 2, 4, ..., 2d, the same points up to sign: the products differ only
    // by the scaling of the pairs, so codomain and images are projectively the same.
    EXPECT_TRUE(fp2_is_equal(j_of(B1), j_of(B2)));
    EXPECT_TRUE(same_a24(B1, B2));
    EXPECT_TRUE(same_point(Q1, Q2));
  }
}

TEST(OddIsogeny, InfinityMapsToInfinity) {
  const Kernels k;
  kps_t(1, k.kernel(1), k.A24);
  ec_point_t O, img;
  ec_init(O);
  xeval_t(img, 1, O);
  EXPECT_TRUE(ec_is_zero(img));
  EXPECT_FALSE(fp2_is_zero(img.x));
}

// After kps_t the Edwards pairs are the multiples P, 2P, ..., dP.
TEST(OddIsogeny, VeluSetHoldsTheMultiples) {
  const Kernels k;
  const ec_point_t K = k.kernel(1);
  kps_t(1, K, k.A24);
  for (int j = 0; j < 6; j++) {
    ec_point_t M;
    ASSERT_TRUE(kps_velu_pair(M, isogeny_ctx_default(), j));
    eds2mont(M);
    EXPECT_TRUE(same_point(M, mul(K, static_cast<std::uint64_t>(j + 1), k.A24))) << "K[" << j << "]";
  }
  ec_point_t M;
  EXPECT_FALSE(kps_velu_pair(M, isogeny_ctx_default(), 6));  // d = 6 pairs
  EXPECT_FALSE(kps_velu_pair(M, isogeny_ctx_default(), -1));
}

// Square root on the genuine kernels of 3, 13 and 11, with the table sizes and explicit ones,
// against Vélu: the same codomain record up to scaling, the same images, the kernel to infinity.
// With sI = 0 the baby steps reach past the kernel's order ((0, 4, 1) for 3: 7P = 5P + 2P with
// difference 3P = O); the set needs none of them, and the checked mode must not stop there.
struct SqrtCase {
  int i;
  int sI, sJ, sK;
};

TEST(OddIsogeny, SquareRootMatchesVeluOnGenuineKernels) {
  const Kernels k;
  const SqrtCase cases[] = {
      {1, sizeI[1], sizeJ[1], sizeK[1]}, {2, sizeI[2], sizeJ[2], sizeK[2]},
      {0, sizeI[0], sizeJ[0], sizeK[0]}, {2, 1, 2, 1},
      {1, 1, 2, 2},                      {1, 1, 3, 0},
      {0, 0, 4, 1},                      {1, 0, 20, 6},
  };
  for (const SqrtCase& c : cases) {
    const std::uint64_t l = TORSION_ODD_PRIMES[c.i];
    SCOPED_TRACE(testing::Message() << "l = " << l << " (" << c.sI << ", " << c.sJ << ", " << c.sK << ")");
    const ec_point_t K = k.kernel(c.i);
    ec_curve_a24_t Bt, Bs;
    kps_t(c.i, K, k.A24);
    xisog_t(Bt, c.i, k.A24);
    std::vector<ec_point_t> imgs_t;
    for (const Probe& pr : probes(k, c.i)) {
      ec_point_t img;
      xeval_t(img, c.i, pr.P);
      imgs_t.push_back(img);
    }

    const bool table = c.sI == sizeI[c.i] && c.sJ == sizeJ[c.i] && c.sK == sizeK[c.i];
    if (table) {
      kps_s(c.i, K, k.A24);
    } else {
      ASSERT_TRUE(kps_s_sized(l, c.sI, c.sJ, c.sK, K, k.A24));
    }
    if (table) {
      xisog_s(Bs, c.i, k.A24);
    } else {
      xisog_s_sized(Bs, k.A24);
    }
    EXPECT_TRUE(same_a24(Bs, Bt));
    int m = 0;
    for (const Probe& pr : probes(k, c.i)) {
      ec_point_t img;
      xeval_s(img, c.i, pr.P, k.A24);
      EXPECT_TRUE(same_point(img, imgs_t[m++]));
      EXPECT_TRUE(has_order(img, pr.order, Bs));
    }
    for (std::uint64_t s = 1; s < l; s++) {
      ec_point_t img;
      xeval_s_sized(img, mul(K, s, k.A24), k.A24);
      EXPECT_TRUE(ec_is_zero(img)) << "multiple " << s;
    }
    kps_clear(c.i);
    EXPECT_EQ(kps_tree_leaves(isogeny_ctx_default()), 0);
  }
}

// Both methods on the multiples of a point of order 3^78 13 (so every multiple used is a distinct
// finite point), against the plain products over the same multiples.
TEST(OddIsogeny, BothMethodsMatchTheProductsOverTheirMultiples) {
  const Kernels k;
  struct Case {
    std::uint64_t l;
    int sI, sJ, sK;
  };
  const Case cases[] = {
      {11, 1, 2, 1},  {11, 2, 1, 1},  {13, 1, 2, 2},   {13, 1, 3, 0},    {13, 2, 1, 2},
      {89, 4, 2, 28}, {89, 6, 3, 8},  {89, 5, 4, 4},   {101, 3, 4, 26},  {67, 8, 2, 1},
      {41, 3, 0, 20}, {41, 0, 3, 20}, {9, 1, 1, 2},    {25, 5, 1, 2},    {499, 11, 11, 7},
      {997, 15, 16, 18}, {1021, 16, 15, 30},
  };
  const ec_point_t P = k.PA;
  const ec_point_t Q = k.P2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "l = " << c.l << " (" << c.sI << ", " << c.sJ << ", " << c.sK << ")");
    const velu_reference ref(P, k.A24, c.l, sqrt_multiples(c.sI, c.sJ, c.sK));
    ASSERT_TRUE(kps_s_sized(c.l, c.sI, c.sJ, c.sK, P, k.A24));
    ec_curve_a24_t B;
    ec_point_t img;
    xisog_s_sized(B, k.A24);
    EXPECT_TRUE(same_a24(B, ref.codomain()));
    xeval_s_sized(img, Q, k.A24);
    EXPECT_TRUE(same_point(img, ref.image(Q)));
    kps_clear(0);

    const velu_reference vref(P, k.A24, c.l, velu_multiples(c.l));
    ASSERT_TRUE(kps_t_sized(c.l, P, k.A24));
    xisog_t_sized(B, k.A24);
    EXPECT_TRUE(same_a24(B, vref.codomain()));
    xeval_t_sized(img, Q);
    EXPECT_TRUE(same_point(img, vref.image(Q)));
  }
}

TEST(OddIsogeny, SizedEntryPointsRefuseWhatTheStorageCannotHold) {
  const Kernels k;
  struct Case {
    std::uint64_t l;
    int sI, sJ, sK;
  };
  const Case bad_sqrt[] = {
      {89, 4, 2, 27},                       // sizes do not add up
      {88, 4, 2, 27},                       // even degree
      {1, 0, 0, 0},                         // degree below 3
      {4099, KPS_S_MAX_I + 1, 31, 3},       // too many giant steps
      {4099, 31, KPS_S_MAX_J + 1, 3},       // too many baby steps
      {2 * (KPS_K_CAPACITY + 1) + 1, 0, 0, KPS_K_CAPACITY + 1},  // K too small
      {11, -1, -2, 1},                      // negative sizes
  };
  for (const Case& c : bad_sqrt) {
    SCOPED_TRACE(testing::Message() << "l = " << c.l << " (" << c.sI << ", " << c.sJ << ", " << c.sK << ")");
    EXPECT_FALSE(kps_s_sized(c.l, c.sI, c.sJ, c.sK, k.PA, k.A24));
    EXPECT_EQ(kps_tree_leaves(isogeny_ctx_default()), 0);
  }
  EXPECT_FALSE(kps_t_sized(2 * KPS_K_CAPACITY + 3, k.PA, k.A24));
  EXPECT_FALSE(kps_t_sized(12, k.PA, k.A24));
  EXPECT_TRUE(kps_t_sized(2 * KPS_K_CAPACITY + 1, k.PA, k.A24));
}

// kps_clear frees what kps_s built (the leak checker of the sanitizer build sees the rest), may be
// repeated, and a new square-root set releases a tree left live by the previous one.
TEST(OddIsogeny, ClearReleasesTheSquareRootTree) {
  const Kernels k;
  const isogeny_ctx_t& ctx = isogeny_ctx_default();
  ASSERT_TRUE(kps_s_sized(89, 4, 2, 28, k.PA, k.A24));
  EXPECT_EQ(kps_tree_leaves(ctx), 4);
  ASSERT_TRUE(kps_s_sized(89, 6, 3, 8, k.PA, k.A24));  // the first tree is released here
  EXPECT_EQ(kps_tree_leaves(ctx), 6);
  EXPECT_EQ(isogeny_ctx_kind(ctx), isogeny_kind_t::sqrt_velu);
  kps_clear(2);
  EXPECT_EQ(kps_tree_leaves(ctx), 0);
  EXPECT_EQ(isogeny_ctx_kind(ctx), isogeny_kind_t::none);
  kps_clear(2);
  kps_clear(0);
  EXPECT_EQ(kps_tree_leaves(ctx), 0);
}

TEST(OddIsogeny, TablesMatchTheTorsionConstants) {
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(KPS_ODD_PRIMES[i], TORSION_ODD_PRIMES[i]);
    EXPECT_EQ((TORSION_ODD_PRIMES[i] - 1) / 2, static_cast<std::uint64_t>(2 * sizeI[i] * sizeJ[i] + sizeK[i]));
  }
}

}  // namespace
