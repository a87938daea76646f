// bench_poly: the products on each route in one binary, the scalar recursions and the leaf
// kernels on AVX-512 IFMA (skipped on a CPU without it), for the ratio of the two routes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <iso254/poly/poly-mul.hpp>

#include "bench/poly_bench.hpp"
#include "gf/shared/lanes_route.hpp"
#include "poly/poly_lanes.hpp"
#include "poly/poly_mul_internal.hpp"

using namespace iso254;

namespace {

// Times poly_mul of two random inputs of the state's length with the products on lanes (nullptr:
// the scalar recursions).
void time_poly_mul(benchmark::State& state, const poly_detail::poly_lanes_kernels* lanes) {
  const int len = static_cast<int>(state.range(0));
  std::mt19937_64 gen(10);
  std::vector<fp2_t> f(static_cast<std::size_t>(len)), g(f.size()), h(2 * f.size());
  for (auto* v : {&f, &g})
    for (fp2_t& c : *v) {
      fp2_t raw;
      for (auto& w : raw.re.limb) w = gen();
      for (auto& w : raw.im.limb) w = gen();
      fp2_tomont(c, raw);
    }
  const auto* saved = poly_detail::set_products_lanes(lanes);
  for (auto _ : state) {
    poly_mul(h.data(), f.data(), len, g.data(), len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  poly_detail::set_products_lanes(saved);
  polybench::report_units(state);
}

void BM_poly_mul_route_scalar(benchmark::State& state) { time_poly_mul(state, nullptr); }
BENCHMARK(BM_poly_mul_route_scalar)->Arg(16)->Arg(64)->Arg(256);

void BM_poly_mul_route_avx512ifma(benchmark::State& state) {
#if defined(__x86_64__)
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) {
    time_poly_mul(state, &poly_detail::poly_lanes_avx512ifma);
    return;
  }
#endif
  state.SkipWithError("CPU lacks avx512ifma");
}
BENCHMARK(BM_poly_mul_route_avx512ifma)->Arg(16)->Arg(64)->Arg(256);

}  // namespace
