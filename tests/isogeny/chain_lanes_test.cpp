// The chains on the lanes route against the scalar route, bit for bit (codomain records, pushed
// points' projective representatives, flag): through the emulated kernels on every machine and
// the AVX-512 IFMA kernels where this CPU runs them; the kernels alone against the scalar formulas
// on elements at the edges of their bounds; the chains on random kernels and 0..20 pushed points
// (empty, partial and several blocks, tails above and below the route's smallest block), the
// kernel above (0, 0) of a first 4-isogeny step, and a refused kernel. The public chains take the
// process's route (run again with ISO254_FORCE_SCALAR=1 by ctest).
#include "isogeny/chain_lanes.hpp"
#include "isogeny/chain_strategy.hpp"
#include "isogeny/step_formulas.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include <iso254/isogeny/chain.hpp>

#include "gf/shared/lanes_route.hpp"
#include "tests/support/lane_routes.hpp"
#include "tests/support/random_fp2.hpp"

namespace {

using namespace iso254;
using isogeny_detail::chain_lanes_kernels;

using test::random_fp2;

// Fully reduced elements at the edges of the lane arithmetic's bounds (stored words 0, 1, p - 2,
// p - 1 in either half: sums reach 2p - 2, differences p - 1 + p), then random ones.
std::vector<fp2_t> edge_elements(std::mt19937_64& rng) {
  const fp_t zero{}, one{{1, 0, 0, 0}}, pm1{{gf_detail::P0 - 1, gf_detail::P1, gf_detail::P2, gf_detail::P3}},
             pm2{{gf_detail::P0 - 2, gf_detail::P1, gf_detail::P2, gf_detail::P3}};
  std::vector<fp2_t> v;
  for (const fp_t& re : {zero, one, pm2, pm1})
    for (const fp_t& im : {zero, one, pm2, pm1}) v.push_back({re, im});
  for (int i = 0; i < 16; i++) v.push_back(random_fp2(rng));
  return v;
}

struct ChainRun {
  bool ok;
  ec_curve_a24_t B;
  std::vector<ec_point_t> pts;
};

// The chain of degree l^e on E0 with kernel K, pushing pts, on the route of lanes.
ChainRun run(const chain_lanes_kernels* lanes, int l, int e, const ec_point_t& K, std::vector<ec_point_t> pts) {
  ChainRun r{false, {}, std::move(pts)};
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  r.B = A24;
  const int n = static_cast<int>(r.pts.size());
  r.ok = l == 2 ? isogeny_detail::isogeny_chain_2_on(lanes, isogeny_detail::CHAIN4_STRATEGY.split, r.B, r.pts.data(), n,
                                                     A24, K, e)
                : isogeny_detail::isogeny_chain_3_on(lanes, isogeny_detail::CHAIN3_STRATEGY.split, r.B, r.pts.data(), n,
                                                     A24, K, e);
  return r;
}

void expect_identical(const ChainRun& got, const ChainRun& want, const std::string& what) {
  EXPECT_EQ(got.ok, want.ok) << what;
  EXPECT_EQ(std::memcmp(&got.B, &want.B, sizeof got.B), 0) << what;
  ASSERT_EQ(got.pts.size(), want.pts.size());
  for (std::size_t m = 0; m < got.pts.size(); m++)
    EXPECT_EQ(std::memcmp(&got.pts[m], &want.pts[m], sizeof(ec_point_t)), 0) << what << ", point " << m;
}

// The kernel [l^(E - order)](P + [k]Q) of the basis (order e: a chain of length e accepts it).
ec_point_t kernel(int l, const ec_basis_t& basis, std::mt19937_64& rng, bool even_k, int order) {
  std::uint64_t k[4] = {rng(), rng(), rng(), rng()};
  if (even_k) k[0] &= ~std::uint64_t{1};
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  ec_point_t K;
  isogeny_kernel_from_basis(K, basis, k, A24);
  for (int t = 0; t < (l == 2 ? ISOGENY_CHAIN_2_MAX_E : ISOGENY_CHAIN_3_MAX_E) - order; t++)
    l == 2 ? xDBLv2(K, K, A24) : xTPL(K, K, A24);
  return K;
}

class ChainLanes : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    lanes_ = test::lanes_of_route(GetParam(), isogeny_detail::chain_lanes_emulated,
                                  ISO254_TEST_NATIVE_LANES(isogeny_detail::chain_lanes_avx512ifma));
    if (lanes_ == nullptr) GTEST_SKIP() << test::kNoNativeLanes;
  }

  // The same chain on the lanes route and on the scalar route.
  void expect_routes_agree(int l, int e, const ec_point_t& K, const std::vector<ec_point_t>& pts,
                           const std::string& what) {
    expect_identical(run(lanes_, l, e, K, pts), run(nullptr, l, e, K, pts), what);
  }

  const chain_lanes_kernels* lanes_ = nullptr;
};

// The kernels alone, on points and constants at the edges: every lane as the scalar formulas.
TEST_P(ChainLanes, KernelsAgainstTheScalarFormulasAtTheEdges) {
  std::mt19937_64 rng(0x65646765);
  const std::vector<fp2_t> e = edge_elements(rng);
  const std::size_t m = e.size();
  for (std::size_t r = 0; r < m; r++) {
    const fp2_t &c0 = e[r], &c1 = e[(r + 7) % m], &c2 = e[(r + 13) % m];
    alignas(64) fp2_t x[8], z[8], x3[8], z3[8];
    for (std::size_t t = 0; t < 8; t++) {
      x[t] = x3[t] = e[(r + t) % m];
      z[t] = z3[t] = e[(3 * r + 5 * t + 1) % m];
    }
    lanes_->eval_4(x, z, c0, c1, c2);
    lanes_->eval_3(x3, z3, c0, c1);
    for (std::size_t t = 0; t < 8; t++) {
      const ec_point_t P{e[(r + t) % m], e[(3 * r + 5 * t + 1) % m]};
      ec_point_t R4;
      isogeny_detail::eval_4(R4, c0, c1, c2, P);
      ec_point_t R3;
      isogeny_detail::eval_3(R3, c0, c1, P);
      EXPECT_EQ(std::memcmp(&x[t], &R4.x, sizeof(fp2_t)) | std::memcmp(&z[t], &R4.z, sizeof(fp2_t)), 0)
          << "eval_4, case " << r << ", lane " << t;
      EXPECT_EQ(std::memcmp(&x3[t], &R3.x, sizeof(fp2_t)) | std::memcmp(&z3[t], &R3.z, sizeof(fp2_t)), 0)
          << "eval_3, case " << r << ", lane " << t;
    }
  }
}

TEST_P(ChainLanes, RandomKernelsAndPointCounts) {
  std::mt19937_64 rng(0x6c616e65);
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  const int lengths_2[] = {126, 125, 2, 3, 40}, lengths_3[] = {78, 1, 2, 29};
  for (int n = 0; n <= 20; n++) {
    std::vector<ec_point_t> pts(n);
    for (ec_point_t& P : pts) P = {random_fp2(rng), random_fp2(rng)};
    const int e2 = lengths_2[n % 5], e3 = lengths_3[n % 4];
    expect_routes_agree(2, e2, kernel(2, B2, rng, false, e2), pts, "2^" + std::to_string(e2) + ", n = " + std::to_string(n));
    expect_routes_agree(3, e3, kernel(3, B3, rng, false, e3), pts, "3^" + std::to_string(e3) + ", n = " + std::to_string(n));
  }
}

// Q2 + [k]P2 with k even: the first 4-isogeny's kernel lies above (0, 0), and its singular
// formulas are selected in every lane of the first step (a full block and a tail).
TEST_P(ChainLanes, KernelAboveZeroAndRefusedKernels) {
  std::mt19937_64 rng(0x7a65726f);
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  const ec_basis_t swapped{B2.Q, B2.P, B2.PQ};
  std::vector<ec_point_t> pts(11);
  for (ec_point_t& P : pts) P = {random_fp2(rng), random_fp2(rng)};
  for (int e : {126, 2, 1}) {
    const ec_point_t K = kernel(2, swapped, rng, true, e == 1 ? 2 : e);
    expect_routes_agree(2, e, K, pts, "above (0, 0), 2^" + std::to_string(e));
  }
  const ChainRun refused_2 = run(lanes_, 2, 126, kernel(2, B2, rng, false, 125), pts);
  const ChainRun refused_3 = run(lanes_, 3, 78, kernel(3, B3, rng, false, 77), pts);
  for (const ChainRun* r : {&refused_2, &refused_3}) {
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(std::memcmp(r->pts.data(), pts.data(), pts.size() * sizeof(ec_point_t)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ChainLanes, ::testing::Values("emulated", "avx512ifma"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// The public chains run the kernels of the process's route, the one gf's route table names.
TEST(ChainLanesRoute, PublicChainsTakeTheSelectedRoute) {
  const chain_lanes_kernels* selected = isogeny_detail::chain_lanes_selected();
  const std::string route = fp2_batch_route();
  EXPECT_EQ(selected == nullptr, route == "scalar");
  if (selected != nullptr) {
    EXPECT_EQ(route, selected->name);
  }
  std::mt19937_64 rng(0x726f757465);
  ec_basis_t B2;
  ec_basis_load_2_torsion(B2);
  std::vector<ec_point_t> pts(9);
  for (ec_point_t& P : pts) P = {random_fp2(rng), random_fp2(rng)};
  const ec_point_t K = kernel(2, B2, rng, false, 126);
  ChainRun pub{false, {}, pts};
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  pub.B = A24;
  pub.ok = isogeny_chain_2(pub.B, pub.pts.data(), 9, A24, K, 126);
  expect_identical(pub, run(selected, 2, 126, K, pts), "public chain");
}

}  // namespace
