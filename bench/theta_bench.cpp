// bench_theta: (2,2)-isogeny chains in theta coordinates and Kani's evaluation, against the
// one-dimensional chains they are compared with, in one run:
//   a chain of length 124 with gluing and splitting, pushing two points, against the 2^126 chain
//   (isogeny_chain_2) pushing three (target: at most 6x), and that chain by route (scalar, lanes);
//   a new point of E0 pushed through the computed chain of Kani's embedding of a 3^77-isogeny,
//   against the 3^77 chain itself pushing that point (target: at most 1.2x). 3^77 is the largest
//   power of 3 that fits: 2^124 - 3^78 = 11 x ... is not a sum of two squares, and n = 124 is the
//   longest chain the 2^126 torsion feeds (points of order 2^(n+2)).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_support.hpp"
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/theta/chain.hpp>
#include <iso254/theta/kani.hpp>

#include "gf/shared/lanes_route.hpp"
#include "theta/chain_lanes.hpp"

using namespace iso254;

namespace {

// sigma = a + b i with 3^77 + a^2 + b^2 = 2^124 (PARI/GP: qfbsolve(Qfb(1, 0, 1), 2^124 - 3^77)).
constexpr std::uint64_t KANI_A = 3965794204328383018u, KANI_B = 256365309770729373u;
constexpr int KANI_E = 77, KANI_N = 124;

struct Inputs {
  ec_curve_a24_t E0;
  ec_point_t K2, K3, R, pts[3];
  theta_kani_t kani;
  theta_chain_t F;
  bool ok;

  Inputs() {
    ec_curve_set_start_a24(E0);
    ec_basis_t B2, B3;
    ec_basis_load_2_torsion(B2);
    ec_basis_load_3_torsion(B3);
    const std::uint64_t k[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0, 0};
    isogeny_kernel_from_basis(K2, B2, k, E0);
    isogeny_kernel_from_basis(K3, B3, k, E0);
    for (int i = KANI_E; i < ISOGENY_CHAIN_3_MAX_E; i++) xTPL(K3, K3, E0);
    pts[0] = B2.Q;
    pts[1] = B3.P;
    pts[2] = iso254_bench::load_point(xPA);
    R = pts[2];
    ok = theta_kani_embed_3(kani, k, KANI_E, KANI_A, KANI_B, KANI_N) && theta_kani_chain(F, kani);
  }
};

const Inputs& in() {
  static const Inputs inputs;
  return inputs;
}

void BM_fp2_mul(benchmark::State& state) {
  fp2_t a = iso254_bench::mont_one(), b = a;
  fp2_add(b, b, a);
  iso254_bench::time_fp2_mul(state, a, b);
}
BENCHMARK(BM_fp2_mul);

// The one-dimensional 2^126 chain pushing three points (as bench_isogeny's BM_chain_strategy/2).
void BM_chain_2_126_three_points(benchmark::State& state) {
  const Inputs& c = in();
  for (auto _ : state) {
    ec_point_t pts[3] = {c.pts[0], c.pts[1], c.pts[2]};
    ec_curve_a24_t B;
    benchmark::DoNotOptimize(isogeny_chain_2(B, pts, 3, c.E0, c.K2, 126));
    benchmark::DoNotOptimize(pts);
  }
}
BENCHMARK(BM_chain_2_126_three_points)->Unit(benchmark::kMicrosecond);

// The (2,2)-chain of length 124 of Kani's embedding (gluing, 122 generic steps, splitting)
// pushing two points of E0 x C.
void BM_theta_chain_124_two_points(benchmark::State& state) {
  const Inputs& c = in();
  ec_curve_t E0;
  ec_curve_set_start(E0);
  for (auto _ : state) {
    ec_pair_t pts[2];
    pts[0].P1 = c.pts[0];
    pts[1].P1 = c.pts[2];
    ec_init(pts[0].P2);
    ec_init(pts[1].P2);
    ec_curve_t E3, E4;
    benchmark::DoNotOptimize(theta_chain(E3, E4, pts, 2, E0, c.kani.C, c.kani.ker, KANI_N));
    benchmark::DoNotOptimize(pts);
  }
}
BENCHMARK(BM_theta_chain_124_two_points)->Unit(benchmark::kMicrosecond);

// The same chain on the scalar route or the native lanes (argument 0 or 1), whichever the process
// selects.
void BM_theta_chain_route(benchmark::State& state) {
  const theta_detail::theta_lanes_kernels* lanes = nullptr;
  if (state.range(0) == 1) {
#if defined(__x86_64__)
    if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features()))
      lanes = &theta_detail::theta_lanes_avx512ifma;
#endif
    if (lanes == nullptr) {
      state.SkipWithError("needs avx512ifma");
      return;
    }
  }
  const Inputs& c = in();
  ec_curve_t E0;
  ec_curve_set_start(E0);
  for (auto _ : state) {
    ec_pair_t pts[2];
    pts[0].P1 = c.pts[0];
    pts[1].P1 = c.pts[2];
    ec_init(pts[0].P2);
    ec_init(pts[1].P2);
    theta_chain_t F;
    const bool ok = theta_detail::theta_chain_compute_on(lanes, F, E0, c.kani.C, c.kani.ker, KANI_N) &&
                    theta_detail::theta_chain_eval_on(lanes, pts, 2, F);
    if (!ok) state.SkipWithError("the chain refused its kernel");
    benchmark::DoNotOptimize(pts);
  }
}
BENCHMARK(BM_theta_chain_route)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// phi(R) for a new point R of E0 through the computed chain F (theta_kani_eval).
void BM_kani_eval_3_77(benchmark::State& state) {
  const Inputs& c = in();
  for (auto _ : state) {
    ec_point_t phi;
    benchmark::DoNotOptimize(theta_kani_eval(&phi, nullptr, c.F, &c.R, 1));
    benchmark::DoNotOptimize(phi);
  }
}
BENCHMARK(BM_kani_eval_3_77)->Unit(benchmark::kMicrosecond);

// The 3^77 chain itself, pushing R.
void BM_chain_3_77_one_point(benchmark::State& state) {
  const Inputs& c = in();
  for (auto _ : state) {
    ec_point_t pt = c.R;
    ec_curve_a24_t B;
    benchmark::DoNotOptimize(isogeny_chain_3(B, &pt, 1, c.E0, c.K3, KANI_E));
    benchmark::DoNotOptimize(pt);
  }
}
BENCHMARK(BM_chain_3_77_one_point)->Unit(benchmark::kMicrosecond);

// The chain's computation alone, and one more point through it, for the cost at the declarations.
void BM_theta_chain_compute_124(benchmark::State& state) {
  const Inputs& c = in();
  for (auto _ : state) {
    theta_chain_t F;
    benchmark::DoNotOptimize(theta_kani_chain(F, c.kani));
    benchmark::DoNotOptimize(F.null);
  }
}
BENCHMARK(BM_theta_chain_compute_124)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!in().ok) {
    std::fprintf(stderr, "bench_theta: the Kani embedding of the benchmark was refused\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
