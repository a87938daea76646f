// The chains on the lanes route against the scalar route, bit for bit (codomain records, pushed
// points' projective representatives, flag): through the emulated kernels on every machine and
// the AVX-512 IFMA kernels where this CPU runs them, on random kernels and 0..20 pushed points
// (empty, partial and several blocks, tails above and below the route's smallest block), the
// kernel above (0, 0) of a first 4-isogeny step, and a refused kernel. The public chains take the
// process's route (run again with ISO254_FORCE_SCALAR=1 by ctest).
#include "isogeny/chain_lanes.hpp"
#include "isogeny/chain_strategy.hpp"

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

namespace {

using namespace iso254;
using isogeny_detail::chain_lanes_kernels;

fp2_t random_fp2(std::mt19937_64& rng) {
  fp2_t a;
  for (auto& l : a.re.limb) l = rng();
  for (auto& l : a.im.limb) l = rng();
  fp2_tomont(a, a);
  return a;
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
    if (GetParam() == "emulated") {
      lanes_ = &isogeny_detail::chain_lanes_emulated;
      return;
    }
#if defined(__x86_64__)
    if (!gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features()))
      GTEST_SKIP() << "this CPU or OS does not run AVX-512 IFMA (the emulated kernels run instead)";
    lanes_ = &isogeny_detail::chain_lanes_avx512ifma;
#else
    GTEST_SKIP() << "no AVX-512 IFMA kernels off x86-64";
#endif
  }

  // The same chain on the lanes route and on the scalar route.
  void expect_routes_agree(int l, int e, const ec_point_t& K, const std::vector<ec_point_t>& pts,
                           const std::string& what) {
    expect_identical(run(lanes_, l, e, K, pts), run(nullptr, l, e, K, pts), what);
  }

  const chain_lanes_kernels* lanes_ = nullptr;
};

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
