// The chains' eight-way evaluations (in bench_isogeny): one block of eight 4-isogeny (3-isogeny)
// evaluations through the AVX-512 IFMA kernel against eight scalar evaluations, library layout in
// and out as the chains use them, and the 2^126 and 3^78 chains with three points on each route,
// along the library's tables and along the optimal trees of a range of price ratios. The rows that
// need the instructions report an error on a CPU without them.
//   eight 4-isogeny evaluations: scalar / avx512ifma >= 5
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/bench_support.hpp"
#include "gf/shared/lanes_route.hpp"
#include "isogeny/chain_lanes.hpp"
#include "isogeny/chain_strategy.hpp"
#include "isogeny/even_formulas.hpp"
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/chain.hpp>

using namespace iso254;

namespace {

using isogeny_detail::chain_lanes_kernels;
using isogeny_detail::chain_counts_t;

// The native kernels, or nullptr (and the benchmark's error) where this CPU does not run them.
const chain_lanes_kernels* native_or_skip(benchmark::State& state) {
#if defined(__x86_64__)
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) return &isogeny_detail::chain_lanes_avx512ifma;
#endif
  state.SkipWithError("needs avx512ifma");
  return nullptr;
}

struct EvalInputs {
  alignas(64) fp2_t x[8];
  alignas(64) fp2_t z[8];
  fp2_t c[3];
  EvalInputs() {
    std::mt19937_64 gen(8);
    for (int i = 0; i < 8; i++) {
      x[i] = iso254_bench::random_fp2(gen);
      z[i] = iso254_bench::random_fp2(gen);
    }
    for (fp2_t& v : c) v = iso254_bench::random_fp2(gen);
  }
};

// Argument l = 4 or 3: one block of eight evaluations of that degree per iteration (the outputs
// feed the next iteration, as in a chain).
void BM_chain_eval_x8_avx512ifma(benchmark::State& state) {
  const chain_lanes_kernels* k = native_or_skip(state);
  if (k == nullptr) return;
  EvalInputs v;
  const bool four = state.range(0) == 4;
  for (auto _ : state) {
    four ? k->eval_4(v.x, v.z, v.c[0], v.c[1], v.c[2]) : k->eval_3(v.x, v.z, v.c[0], v.c[1]);
    benchmark::DoNotOptimize(v.x);
    benchmark::DoNotOptimize(v.z);
  }
}
BENCHMARK(BM_chain_eval_x8_avx512ifma)->Arg(4)->Arg(3);

// The same eight evaluations by the scalar formulas of the chains (degree 3: the xeval of the
// chain's step, 4M + 2S).
void eval_3_scalar(ec_point_t& R, const fp2_t& k1, const fp2_t& k2, const ec_point_t& P) {
  fp2_t t0, t1, s;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(t0, k1, t0);
  fp2_mul(t1, k2, t1);
  fp2_add(s, t0, t1);
  fp2_sub(t0, t1, t0);
  fp2_sqr(s, s);
  fp2_sqr(t0, t0);
  fp2_mul(R.x, P.x, s);
  fp2_mul(R.z, P.z, t0);
}

void BM_chain_eval_x8_scalar(benchmark::State& state) {
  EvalInputs v;
  ec_point_t P[8];
  for (int i = 0; i < 8; i++) P[i] = {v.x[i], v.z[i]};
  const bool four = state.range(0) == 4;
  for (auto _ : state) {
    for (ec_point_t& Q : P) {
      four ? isogeny_detail::eval_4(Q, v.c[0], v.c[1], v.c[2], Q) : eval_3_scalar(Q, v.c[0], v.c[1], Q);
    }
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK(BM_chain_eval_x8_scalar)->Arg(4)->Arg(3);

struct ChainKernels {
  ec_curve_a24_t A24;
  ec_point_t K[4], pts[4][3];  // indexed by l, as in the chain benchmarks of isogeny_bench.cpp
  ChainKernels() {
    ec_curve_set_start_a24(A24);
    ec_basis_t B2, B3;
    ec_basis_load_2_torsion(B2);
    ec_basis_load_3_torsion(B3);
    const std::uint64_t k[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0, 0};
    isogeny_kernel_from_basis(K[2], B2, k, A24);
    isogeny_kernel_from_basis(K[3], B3, k, A24);
    const ec_point_t PA = iso254_bench::load_point(xPA);
    const ec_point_t pts2[3] = {B2.Q, B3.P, PA}, pts3[3] = {B3.Q, B2.P, PA};
    for (int m = 0; m < 3; m++) {
      pts[2][m] = pts2[m];
      pts[3][m] = pts3[m];
    }
  }
};

// The chain of 2^126 or 3^78 with three points along the tree of split, on the scalar route or the
// native one (route 0 or 1).
void time_chain(benchmark::State& state, int l, int route, const std::uint8_t* split) {
  static const ChainKernels c;
  const chain_lanes_kernels* lanes = nullptr;
  if (route == 1 && (lanes = native_or_skip(state)) == nullptr) return;
  for (auto _ : state) {
    ec_point_t pts[3] = {c.pts[l][0], c.pts[l][1], c.pts[l][2]};
    ec_curve_a24_t B;
    const bool ok = l == 2 ? isogeny_detail::isogeny_chain_2_on(lanes, split, B, pts, 3, c.A24, c.K[2], 126)
                           : isogeny_detail::isogeny_chain_3_on(lanes, split, B, pts, 3, c.A24, c.K[3], 78);
    if (!ok) state.SkipWithError("the chain refused its kernel");
    benchmark::DoNotOptimize(pts);
    benchmark::DoNotOptimize(B);
  }
}

// Arguments l, route: the library's tables (what isogeny_chain_2 and isogeny_chain_3 run on that
// route).
void BM_chain_route(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  time_chain(state, l, static_cast<int>(state.range(1)),
             l == 2 ? isogeny_detail::CHAIN4_STRATEGY.split : isogeny_detail::CHAIN3_STRATEGY.split);
}
BENCHMARK(BM_chain_route)->ArgsProduct({{2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Arguments l, route, ratio (hundredths): along the optimal tree of that multiplication/evaluation
// price ratio, the measurements the tables were chosen from (isogeny/chain_strategy.hpp). Counters
// muls and evals: the tree's operations.
void BM_chain_ratio(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  const auto s = ec_detail::optimal_strategy<isogeny_detail::CHAIN_MAX_LEAVES>(state.range(2), 100);
  time_chain(state, l, static_cast<int>(state.range(1)), s.split);
  const chain_counts_t cc = isogeny_detail::chain_count(s.split, l == 2 ? 63 : 78, false);
  state.counters["muls"] = double(cc.muls);
  state.counters["evals"] = double(cc.evals);
}
BENCHMARK(BM_chain_ratio)
    ->ArgsProduct({{2, 3}, {0, 1}, {129, 150, 175, 200, 235, 275, 325, 400}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
