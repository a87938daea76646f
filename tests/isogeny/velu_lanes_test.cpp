// Square-root Vélu with the steps' factors on the lanes against the scalar formulas, bit for bit
// (codomain records and the images' projective representatives): through the emulated kernels on
// every machine and the AVX-512 IFMA kernels where this CPU runs them. The sizes put sJ and sK on
// every side of a block (one step, a short tail kept scalar, a tail in the lanes, whole blocks,
// the largest the record holds) and include a set without baby and giant steps; the kernels
// alone must not depend on how many steps share their last block. The selected route is checked
// once more with ISO254_FORCE_SCALAR=1 by ctest.
#include "isogeny/velu_lanes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>

#include "gf/shared/lanes_route.hpp"
#include "tests/support/lane_routes.hpp"
#include "tests/support/random_fp2.hpp"

namespace {

using namespace iso254;
using isogeny_detail::velu_lanes_kernels;

using test::random_fp2;

ec_point_t random_point(std::mt19937_64& rng) { return {random_fp2(rng), random_fp2(rng)}; }

struct Sizes {
  int sI, sJ, sK;
};

struct VeluRun {
  ec_curve_a24_t B;
  ec_point_t images[3];
};

// One square-root isogeny of the given sizes (kernel step, codomain, three images) with the
// factors on the route of lanes.
VeluRun run(const velu_lanes_kernels* lanes, const Sizes& z, const ec_point_t& P, const ec_curve_a24_t& A24,
            const ec_point_t (&Q)[3]) {
  const velu_lanes_kernels* saved = isogeny_detail::set_velu_lanes(lanes);
  const std::uint64_t l = 2 * (2 * static_cast<std::uint64_t>(z.sI) * z.sJ + z.sK) + 1;
  VeluRun r{};
  EXPECT_TRUE(kps_s_sized(l, z.sI, z.sJ, z.sK, P, A24));
  xisog_s_sized(r.B, A24);
  for (int m = 0; m < 3; m++) xeval_s_sized(r.images[m], Q[m], A24);
  kps_clear(0);
  isogeny_detail::set_velu_lanes(saved);
  return r;
}

class VeluLanes : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    lanes_ = test::lanes_of_route(GetParam(), isogeny_detail::velu_lanes_emulated,
                                  ISO254_TEST_NATIVE_LANES(isogeny_detail::velu_lanes_avx512ifma));
    if (lanes_ == nullptr) GTEST_SKIP() << test::kNoNativeLanes;
  }

  const velu_lanes_kernels* lanes_ = nullptr;
};

TEST_P(VeluLanes, IsogeniesAgreeWithTheScalarFormulas) {
  std::mt19937_64 rng(0x76656c75);
  for (const Sizes z : {Sizes{1, 1, 1}, Sizes{3, 2, 2}, Sizes{4, 3, 5}, Sizes{2, 8, 8}, Sizes{5, 10, 10},
                        Sizes{15, 16, 24}, Sizes{7, 17, 11}, Sizes{KPS_S_MAX_I, KPS_S_MAX_J, 9},
                        Sizes{0, 0, 19}}) {
    ec_curve_a24_t A24{random_fp2(rng), random_fp2(rng)};
    const ec_point_t P = random_point(rng);
    const ec_point_t Q[3] = {random_point(rng), random_point(rng), random_point(rng)};
    const VeluRun got = run(lanes_, z, P, A24, Q), want = run(nullptr, z, P, A24, Q);
    const std::string what = "sI " + std::to_string(z.sI) + " sJ " + std::to_string(z.sJ) + " sK " +
                             std::to_string(z.sK);
    EXPECT_EQ(std::memcmp(&got.B, &want.B, sizeof got.B), 0) << what;
    EXPECT_EQ(std::memcmp(got.images, want.images, sizeof got.images), 0) << what;
  }
}

// Each kernel on n = 1 .. 16 steps gives the first n results of the kernel on 16 and writes
// nothing past them (the padding of the last block stays in the lanes).
TEST_P(VeluLanes, ResultsDoNotDependOnTheBlockFill) {
  constexpr int kSteps = 16;
  std::mt19937_64 rng(0x66696c6c);
  std::vector<ec_point_t> pts(kSteps);
  std::vector<fp2_t> x4(kSteps);
  for (int j = 0; j < kSteps; j++) {
    pts[j] = random_point(rng);
    x4[j] = random_fp2(rng);
  }
  const isogeny_detail::velu_eval_point e{random_fp2(rng), random_fp2(rng), random_fp2(rng),
                                          random_fp2(rng), random_fp2(rng), random_fp2(rng)};
  const fp2_t c24 = random_fp2(rng), t = random_fp2(rng);
  struct Outputs {
    fp2_t e0[3 * kSteps + 1], e1[3 * kSteps + 1], q[3 * kSteps + 1], dk[kSteps + 1], sk[kSteps + 1];
  };
  auto compute = [&](Outputs& o, int n) {
    lanes_->codomain_quadratics(o.e0, o.e1, pts.data(), x4.data(), n, c24, t);
    lanes_->eval_quadratics(o.q, pts.data(), x4.data(), n, e);
    lanes_->eval_linears(o.dk, o.sk, pts.data(), n, e);
  };
  Outputs full{};
  compute(full, kSteps);
  for (int n = 1; n <= kSteps; n++) {
    Outputs o;
    std::memset(&o, 0xa5, sizeof o);
    compute(o, n);
    const std::size_t quad = 3 * static_cast<std::size_t>(n) * sizeof(fp2_t), lin = n * sizeof(fp2_t);
    EXPECT_EQ(std::memcmp(o.e0, full.e0, quad), 0) << n;
    EXPECT_EQ(std::memcmp(o.e1, full.e1, quad), 0) << n;
    EXPECT_EQ(std::memcmp(o.q, full.q, quad), 0) << n;
    EXPECT_EQ(std::memcmp(o.dk, full.dk, lin), 0) << n;
    EXPECT_EQ(std::memcmp(o.sk, full.sk, lin), 0) << n;
    const auto untouched = [](const fp2_t& a) {
      const auto* b = reinterpret_cast<const unsigned char*>(&a);
      for (std::size_t i = 0; i < sizeof a; i++)
        if (b[i] != 0xa5) return false;
      return true;
    };
    EXPECT_TRUE(untouched(o.e0[3 * n]) && untouched(o.e1[3 * n]) && untouched(o.q[3 * n]) &&
                untouched(o.dk[n]) && untouched(o.sk[n]))
        << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, VeluLanes, ::testing::Values("emulated", "avx512ifma"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(VeluLanesRoute, SquareRootStepsTakeTheSelectedRoute) {
  const velu_lanes_kernels* selected = isogeny_detail::velu_lanes();
  const std::string route = fp2_batch_route();
  EXPECT_EQ(selected == nullptr, route == "scalar");
  if (selected != nullptr) {
    EXPECT_EQ(route, selected->name);
  }
}

}  // namespace
