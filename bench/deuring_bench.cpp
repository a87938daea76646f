// bench_deuring: the norm equations in O0 and the ideals of norm 2^126 and 3^78 against their
// isogenies, with the GF(p^2) product they are priced in and the peers, all in one run. After the
// table it prints the distribution of the tries of quat_represent_integer and the ratios against
// their targets:
//   quat_represent_integer for N = p^2 + 2: the GP transcription of the same algorithm
//   (tools/oracle/represent_integer.gp, the same seeds, hence the same tries) / ours >= 20;
//   ideal of norm 2^126 -> codomain / the 2^126 chain alone from the same kernel point <= 1.3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_support.hpp"
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/quaternion/ideal_isogeny.hpp>
#include <iso254/quaternion/norm_equation.hpp>
#if ISO254_HAVE_PARI
#include "bench/deuring_bench_pari.hpp"
#endif

using namespace iso254;
using iso254_bench::Timings;

namespace {

// Seeds 0 .. kSeeds - 1 for both routes: the same draws, the same tries.
constexpr int kSeeds = 200;

void BM_fp2_mul(benchmark::State& state) {
  std::mt19937_64 gen(1);
  iso254_bench::time_fp2_mul(state, iso254_bench::random_fp2(gen), iso254_bench::random_fp2(gen));
}
BENCHMARK(BM_fp2_mul);

// Counters: the mean, median, 90th percentile and largest number of tries over the seeds.
void report_tries(benchmark::State& state, std::vector<int> tries) {
  if (tries.empty()) return;
  std::sort(tries.begin(), tries.end());
  double sum = 0;
  for (int t : tries) sum += t;
  state.counters["tries_mean"] = sum / static_cast<double>(tries.size());
  state.counters["tries_median"] = tries[tries.size() / 2];
  state.counters["tries_p90"] = tries[tries.size() * 9 / 10];
  state.counters["tries_max"] = tries.back();
}

// N = p^2 + 2 (p^2 itself is refused: p divides every M then).
struct Norm {
  ibz_t N;
  Norm() {
    ibz_init(N);
    ibz_mul(N, CHARACTERISTIC, CHARACTERISTIC);
    ibz_add(N, N, ibz_const_two);
  }
  ~Norm() { ibz_finalize(N); }
};
const Norm& norm() {
  static const Norm n;
  return n;
}

void BM_represent_integer(benchmark::State& state) {
  quat_elem_t g;
  quat_elem_init(g);
  std::vector<int> tries;
  std::uint64_t seed = 0;
  for (auto _ : state) {
    int t = 0;
    if (!quat_represent_integer(g, t, norm().N, seed++ % kSeeds, QUAT_REPRESENT_INTEGER_TRIES)) {
      state.SkipWithError("no solution");
      break;
    }
    if (tries.size() < kSeeds) tries.push_back(t);
  }
  report_tries(state, tries);
  quat_elem_finalize(g);
}
BENCHMARK(BM_represent_integer)->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);

void BM_pari_represent_integer(benchmark::State& state) {
#if ISO254_HAVE_PARI
  if (!iso254_bench::pari_represent_integer_setup()) {
    state.SkipWithError("tools/oracle/represent_integer.gp not readable");
    return;
  }
  std::vector<int> tries;
  std::uint64_t seed = 0;
  for (auto _ : state) {
    const int t = iso254_bench::pari_represent_integer_run(seed++ % kSeeds, QUAT_REPRESENT_INTEGER_TRIES);
    if (tries.size() < kSeeds) tries.push_back(t);
  }
  report_tries(state, tries);
#else
  state.SkipWithError("PARI not found");
#endif
}
BENCHMARK(BM_pari_represent_integer)->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);

// The ideal of the kernel <P_E + [k]Q_E> of the full torsion (l = 2: E = 126, l = 3: E = 78) and
// that kernel point, for the chain alone.
struct IdealInputs {
  quat_left_ideal_t I[4];
  ec_point_t K[4];
  IdealInputs() {
    ibz_t one, k;
    ibz_init(one);
    ibz_init(k);
    ibz_set(one, 1);
    ibz_set(k, 0x243f6a8885a308d3);
    ibz_mul(k, k, k);
    for (int l = 2; l <= 3; l++) {
      quat_left_ideal_init(I[l]);
      ec_curve_t E;
      if (!quat_left_ideal_from_kernel(I[l], one, k, l, l == 2 ? 126 : 78) ||
          !quat_left_ideal_isogeny(E, K[l], nullptr, 0, I[l]))
        std::abort();
    }
    ibz_finalize(k);
    ibz_finalize(one);
  }
};
const IdealInputs& ideals() {
  static const IdealInputs in;
  return in;
}

void BM_ideal_isogeny(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ec_curve_t E;
  ec_point_t K;
  for (auto _ : state) {
    if (!quat_left_ideal_isogeny(E, K, nullptr, 0, ideals().I[l])) state.SkipWithError("refused");
    benchmark::DoNotOptimize(E);
  }
}
BENCHMARK(BM_ideal_isogeny)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_chain_alone(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ec_curve_a24_t A24, B;
  ec_curve_set_start_a24(A24);
  for (auto _ : state) {
    const bool ok = l == 2 ? isogeny_chain_2(B, nullptr, 0, A24, ideals().K[l], 126)
                           : isogeny_chain_3(B, nullptr, 0, A24, ideals().K[l], 78);
    if (!ok) state.SkipWithError("refused");
    benchmark::DoNotOptimize(B);
  }
}
BENCHMARK(BM_chain_alone)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ideal_kernel(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ibz_t a, b;
  ibz_init(a);
  ibz_init(b);
  int ell = 0, e = 0;
  for (auto _ : state)
    if (!quat_left_ideal_kernel(a, b, ell, e, ideals().I[l])) state.SkipWithError("refused");
  ibz_finalize(b);
  ibz_finalize(a);
}
BENCHMARK(BM_ideal_kernel)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ideal_from_kernel(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ibz_t a, b;
  ibz_init(a);
  ibz_init(b);
  int ell = 0, e = 0;
  if (!quat_left_ideal_kernel(a, b, ell, e, ideals().I[l])) std::abort();
  quat_left_ideal_t I;
  quat_left_ideal_init(I);
  for (auto _ : state)
    if (!quat_left_ideal_from_kernel(I, a, b, ell, e)) state.SkipWithError("refused");
  quat_left_ideal_finalize(I);
  ibz_finalize(b);
  ibz_finalize(a);
}
BENCHMARK(BM_ideal_from_kernel)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void print_ratios(const Timings& ns) {
  auto get = [&](const char* name) { return iso254_bench::timing(ns, name); };
  auto ratio = [&](const char* label, const char* num, const char* den, const char* target) {
    if (get(num) > 0 && get(den) > 0)
      std::printf("  %-58s %8.2f   (target %s)\n", label, get(num) / get(den), target);
  };
  std::printf("\nTargets:\n");
  ratio("represent_integer, N = p^2 + 2: GP script / ours", "BM_pari_represent_integer",
        "BM_represent_integer", ">= 20");
  ratio("ideal of norm 2^126 -> codomain / 2^126 chain alone", "BM_ideal_isogeny/2",
        "BM_chain_alone/2", "<= 1.3");
  ratio("ideal of norm 3^78 -> codomain / 3^78 chain alone", "BM_ideal_isogeny/3",
        "BM_chain_alone/3", "<= 1.3");
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
