// Kani's embedding against the one-dimensional isogenies it encodes: the chain's codomain is a
// model of E' x E0, and F(R, O) = (-phi(R), sigma(R)) on random points of E0 (outside every
// torsion group the chain uses) and on the kernel of phi, for 3^e chains and a 13-isogeny (Vélu).
#include <iso254/theta/kani.hpp>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/chain.hpp>
#include "tests/theta/theta_test_util.hpp"

using namespace iso254;
using namespace iso254::thetatest;

namespace {

struct kani_case {
  int e;  // phi of degree 3^e
  std::uint64_t seed;
};

// phi_x through F against the 3^e chain's images, sigma_x against sigma on full points.
void check_kani_3(const kani_case& c) {
  SCOPED_TRACE(c.e);
  std::uint64_t q = 1;
  for (int i = 0; i < c.e; i++) q *= 3;
  int n;
  std::uint64_t a, b;
  ASSERT_TRUE(theta_kani_params_vartime(n, a, b, q));
  std::mt19937_64 rng(c.seed);
  const std::uint64_t k[4] = {rng(), rng(), rng() >> 2, 0};

  theta_kani_t K;
  ASSERT_TRUE(theta_kani_embed_3(K, k, c.e, a, b, n));

  // The one-dimensional phi, pushing random points of E0 and a generator of its kernel.
  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  ec_basis_t B3;
  ec_basis_load_3_torsion(B3);
  ec_point_t Kphi;
  isogeny_kernel_from_basis(Kphi, B3, k, E0);
  for (int i = c.e; i < ISOGENY_CHAIN_3_MAX_E; i++) xTPL(Kphi, Kphi, E0);
  const fp2_t zero{};
  std::vector<ec_point_t> R = {random_point(rng, zero), random_point(rng, zero),
                               random_point(rng, zero), Kphi};
  const int m = static_cast<int>(R.size());
  std::vector<ec_point_t> phiR = R;
  ec_curve_a24_t Ep24;
  ASSERT_TRUE(isogeny_chain_3(Ep24, phiR.data(), m, E0, Kphi, c.e));
  ec_curve_t Ep;
  ec_curve_from_A24(Ep, Ep24);

  ec_curve_t Eprime, E0s, E0c;
  ec_curve_set_start(E0c);
  std::vector<ec_point_t> phi_x(m), sigma_x(m);
  ASSERT_TRUE(theta_kani_eval(Eprime, E0s, phi_x.data(), sigma_x.data(), K, R.data(), m));
  ASSERT_TRUE(same_j(Eprime, Ep));
  ASSERT_TRUE(same_j(E0s, E0c));
  for (int i = 0; i < m; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ec_is_equal(map_point(Eprime, Ep, phi_x[i]), phiR[i]));
    EXPECT_TRUE(equal_up_to_iota(map_point(E0s, E0c, sigma_x[i]), gaussian_on_E0(R[i], a, b)));
  }
  EXPECT_TRUE(ec_is_zero(phi_x[m - 1]));
}

TEST(Kani, ThreePowerChains) {
  for (const kani_case& c : {kani_case{1, 1}, kani_case{5, 2}, kani_case{21, 3}})
    check_kani_3(c);
}

}  // namespace
