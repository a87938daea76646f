// Kani's embedding against the one-dimensional isogenies it encodes: the chain's codomain is a
// model of E' x E0, and F(R, O) = (-phi(R), sigma(R)) on random points of E0 (outside every
// torsion group the chain uses), on a point of E0[2^126] and on the kernel of phi, for 3^e chains
// and for a degree-39 isogeny by Vélu (degrees must be 3 mod 4: 2^n - q is a sum of two odd-even
// squares, 1 mod 4).
#include <iso254/theta/kani.hpp>

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "tests/support/vector_file.hpp"
#include "tests/theta/theta_test_util.hpp"

using namespace iso254;
using namespace iso254::thetatest;

namespace {

const fp2_t kZero{};

// phi_x and sigma_x of F(R, O) against the one-dimensional images phiR on Ep and sigma on full
// points; the kernel generator last in R maps to O.
void check_images(const theta_kani_t& K, const std::vector<ec_point_t>& R,
                  const std::vector<ec_point_t>& phiR, const ec_curve_t& Ep, std::uint64_t a,
                  std::uint64_t b) {
  const int m = static_cast<int>(R.size());
  ec_curve_t E0;
  ec_curve_set_start(E0);
  theta_chain_t F;
  ASSERT_TRUE(theta_kani_chain(F, K));
  std::vector<ec_point_t> phi_x(m), sigma_x(m);
  ASSERT_TRUE(theta_kani_eval(phi_x.data(), sigma_x.data(), F, R.data(), m));
  ASSERT_TRUE(same_j(F.E3, Ep));
  ASSERT_TRUE(same_j(F.E4, E0));
  for (int i = 0; i < m; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ec_is_equal(map_point(F.E3, Ep, phi_x[i]), phiR[i]));
    EXPECT_TRUE(equal_up_to_iota(map_point(F.E4, E0, sigma_x[i]), gaussian_on_E0(R[i], a, b)));
  }
  EXPECT_TRUE(ec_is_zero(phi_x[m - 1]));
}

struct kani_case {
  int e;  // phi of degree 3^e
  std::uint64_t seed;
  int n;  // 0: theta_kani_params_vartime finds n, a, b
  std::uint64_t a, b;
};

void check_kani_3(const kani_case& c) {
  SCOPED_TRACE(c.e);
  int n = c.n;
  std::uint64_t a = c.a, b = c.b;
  if (n == 0) {
    std::uint64_t q = 1;
    for (int i = 0; i < c.e; i++) q *= 3;
    ASSERT_TRUE(theta_kani_params_vartime(n, a, b, q));
  }
  std::mt19937_64 rng(c.seed);
  const std::uint64_t k[4] = {rng(), rng(), rng() >> 2, 0};
  theta_kani_t K;
  ASSERT_TRUE(theta_kani_embed_3(K, k, c.e, a, b, n));

  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  ec_point_t Kphi;
  isogeny_kernel_from_basis(Kphi, B3, k, E0);
  for (int i = c.e; i < ISOGENY_CHAIN_3_MAX_E; i++) xTPL(Kphi, Kphi, E0);
  const std::vector<ec_point_t> R = {random_point(rng, kZero), random_point(rng, kZero), B2.Q,
                                     Kphi};
  std::vector<ec_point_t> phiR = R;
  ec_curve_a24_t Ep24;
  ASSERT_TRUE(isogeny_chain_3(Ep24, phiR.data(), static_cast<int>(R.size()), E0, Kphi, c.e));
  ec_curve_t Ep;
  ec_curve_from_A24(Ep, Ep24);
  check_images(K, R, phiR, Ep, a, b);
}

// Degree 3 (n = 2: the gluing, then the splitting step), 3^5 and 3^21 (n from the search), 3^77
// at the largest length n = 124 (a, b from Cornacchia in PARI/GP: qfbsolve(Qfb(1, 0, 1), r)).
TEST(Kani, ThreePowerChains) {
  for (const kani_case& c :
       {kani_case{1, 1, 0, 0, 0}, kani_case{5, 2, 0, 0, 0}, kani_case{21, 3, 0, 0, 0},
        kani_case{77, 4, 124, 3965794204328383018u, 256365309770729373u}})
    check_kani_3(c);
}

// The codomain's j-invariant against PARI's: the 3^e chains of E0 in tests/vectors/chains.txt
// (PARI's ellisogeny, tools/oracle/chain_vectors.gp) on the shipped basis, e odd up to 21.
TEST(Kani, CodomainAgainstPari) {
  ec_basis_t B3;
  ec_basis_load_3_torsion(B3);
  int checked = 0;
  for (const test::vector_block& b : test::read_blocks(ISO254_CHAIN_VECTORS)) {
    auto get = [&](const char* key) {
      const auto it = b.find(key);
      return it == b.end() ? std::string() : it->second;
    };
    if (get("op") != "chain" || get("curve") != "E0" || get("l") != "3") continue;
    const int e = std::stoi(get("e"));
    ec_point_t P;
    ec_point_from_x(P, test::parse_fp2(get("P")));
    if (e % 2 == 0 || e > 21 || !ec_is_equal(P, B3.P)) continue;
    SCOPED_TRACE(e);
    std::uint64_t k[4];
    test::hex_words(get("k"), k);
    std::uint64_t q = 1;
    for (int i = 0; i < e; i++) q *= 3;
    int n;
    std::uint64_t a, b2;
    ASSERT_TRUE(theta_kani_params_vartime(n, a, b2, q));
    theta_kani_t K;
    ASSERT_TRUE(theta_kani_embed_3(K, k, e, a, b2, n));
    theta_chain_t F;
    ASSERT_TRUE(theta_kani_chain(F, K));
    fp2_t j;
    ec_j_inv(j, F.E3);
    EXPECT_TRUE(fp2_is_equal(j, test::parse_fp2(get("j"))));
    checked++;
  }
  EXPECT_GE(checked, 3);
}

// The degree-39 isogeny of E0 with kernel <K3 + K13> by Vélu, a 3-isogeny then a 13-isogeny,
// pushing pts; the codomain.
ec_curve_a24_t velu_39(const ec_point_t& K3, const ec_point_t& K13, std::vector<ec_point_t>& pts) {
  ec_curve_a24_t E0, E1, E2;
  ec_curve_set_start_a24(E0);
  kps_t(0, K3, E0);
  xisog_t(E1, 0, E0);
  ec_point_t K13_1;
  xeval_t(K13_1, 0, K13);
  for (auto& P : pts) xeval_t(P, 0, P);
  kps_t(1, K13_1, E1);
  xisog_t(E2, 1, E1);
  for (auto& P : pts) xeval_t(P, 1, P);
  return E2;
}

// psi with kernel sigma(ker phi) computed here (sigma on full points), embedded by
// theta_kani_embed.
TEST(Kani, VeluThirtyNine) {
  int n;
  std::uint64_t a, b;
  ASSERT_TRUE(theta_kani_params_vartime(n, a, b, 39));
  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  ec_basis_t Bodd, B2, B3;
  ec_basis_load_plus_odd_torsion(Bodd);
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  ec_point_t K13 = Bodd.P, K3 = B3.Q;
  for (int i = 0; i < 78; i++) xTPL(K13, K13, E0);
  for (int i = 0; i < 77; i++) xTPL(K3, K3, E0);

  std::vector<ec_point_t> basis = {B2.P, B2.Q, B2.PQ};
  for (int i = n + 2; i < 126; i++)
    for (auto& P : basis) xDBLv2(P, P, E0);
  ec_curve_t C;
  ec_curve_from_A24(C, velu_39(gaussian_on_E0(K3, a, b), gaussian_on_E0(K13, a, b), basis));
  theta_kani_t K;
  ASSERT_TRUE(theta_kani_embed(K, C, ec_basis_t{basis[0], basis[1], basis[2]}, a, b, n));

  std::mt19937_64 rng(39);
  const std::vector<ec_point_t> R = {random_point(rng, kZero), random_point(rng, kZero), B2.P,
                                     K13};
  std::vector<ec_point_t> phiR = R;
  ec_curve_t Ep;
  ec_curve_from_A24(Ep, velu_39(K3, K13, phiR));
  check_images(K, R, phiR, Ep, a, b);
}

// Pairs with both points finite, which need the gluing's translates of the caller's points: the
// image of (R, S) is F(R, O) + F(O, S) or F(R, O) - F(O, S) on each factor (x-only pairs are
// (R, +-S)), and (O, S) lands on the sums too.
TEST(Kani, PairsOfFinitePoints) {
  const std::uint64_t k[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0, 0};
  theta_kani_t K;
  ASSERT_TRUE(theta_kani_embed_3(K, k, 5, 3, 2, 8));
  theta_chain_t F;
  ASSERT_TRUE(theta_kani_chain(F, K));
  std::mt19937_64 rng(17);
  const fp2_t A3 = affine_A(F.E3), A4 = affine_A(F.E4);
  for (int r = 0; r < 3; r++) {
    ec_pair_t pts[3];
    pts[0].P1 = pts[2].P1 = random_point(rng, kZero);
    pts[1].P2 = pts[2].P2 = random_point(rng, affine_A(K.C));
    ec_init(pts[0].P2);
    ec_init(pts[1].P1);
    ASSERT_TRUE(theta_chain_eval(pts, 3, F));
    const auto s1 = sum_and_difference(pts[0].P1, pts[1].P1, A3);
    const auto s2 = sum_and_difference(pts[0].P2, pts[1].P2, A4);
    EXPECT_TRUE(ec_is_equal(pts[2].P1, s1.first) || ec_is_equal(pts[2].P1, s1.second));
    EXPECT_TRUE(ec_is_equal(pts[2].P2, s2.first) || ec_is_equal(pts[2].P2, s2.second));
  }
}

// Refusals: lengths out of range, a kernel whose second factor does not match its first (the
// codomain is not a product: detected), parameters that do not add up.
TEST(Kani, Refusals) {
  const std::uint64_t k[4] = {12345, 0, 0, 0};
  theta_kani_t K;
  EXPECT_FALSE(theta_kani_embed_3(K, k, 5, 3, 2, 9));  // 243 + 13 != 512
  EXPECT_FALSE(theta_kani_embed_3(K, k, 5, 3, 2, 125));
  int n;
  std::uint64_t a, b;
  EXPECT_FALSE(theta_kani_params_vartime(n, a, b, 10));
  EXPECT_FALSE(theta_kani_params_vartime(n, a, b, 13));  // 2^n - 13 = 3 mod 4
  ASSERT_TRUE(theta_kani_embed_3(K, k, 5, 3, 2, 8));

  ec_curve_t E0, E3, E4;
  ec_curve_set_start(E0);
  ec_pair_t pt;
  ec_init(pt.P1);
  ec_init(pt.P2);
  for (int len : {1, 125}) EXPECT_FALSE(theta_chain(E3, E4, &pt, 1, E0, K.C, K.ker, len));
  theta_kernel_t wrong = K.ker;
  std::swap(wrong.K2.P, wrong.K2.Q);
  EXPECT_FALSE(theta_chain(E3, E4, &pt, 1, E0, K.C, wrong, K.n));
  EXPECT_TRUE(fp2_is_zero(E3.C) && fp2_is_zero(E4.C) && fp2_is_zero(pt.P1.z));
  theta_chain_t F;
  EXPECT_FALSE(theta_chain_compute(F, E0, K.C, wrong, K.n));
  EXPECT_FALSE(theta_chain_eval(&pt, 1, F));  // no chain
  ec_init(pt.P1);
  EXPECT_TRUE(theta_chain(E3, E4, &pt, 1, E0, K.C, K.ker, K.n));
}

}  // namespace
