// bench_poly: polynomial products and product trees over GF(p^2), with the field multiplication
// they are priced in. The peers (FLINT fq_poly, NTL ZZ_pEX) live in their own files and register
// their benchmarks under the same lengths, so every ratio comes from one run.
#include "bench/poly_bench.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_long.hpp"

using namespace iso254;

namespace {

// Draws the four real words before the imaginary ones, so a fixed seed gives the same elements on
// each run. The raw words are taken as plain integers and converted, because the field operations
// work on Montgomery form.
fp2_t random_elem(std::mt19937_64& gen) {
  fp2_t raw, a;
  for (auto& w : raw.re.limb) w = gen();
  for (auto& w : raw.im.limb) w = gen();
  fp2_tomont(a, raw);
  return a;
}

// All len coefficients are drawn even for a palindrome, so the generator ends in the same state
// either way and a second polynomial drawn from it does not depend on the flag.
std::vector<fp2_t> random_poly(std::mt19937_64& gen, int len, bool palindrome = false) {
  std::vector<fp2_t> f(static_cast<std::size_t>(len));
  for (auto& c : f) c = random_elem(gen);
  // Copies the first half mirrored over the second: with len 5, index 4 takes index 0, index 3
  // takes index 1, and the middle one stays as drawn.
  if (palindrome)
    for (int i = 0; i < len / 2; i++) f[static_cast<std::size_t>(len - 1 - i)] = f[static_cast<std::size_t>(i)];
  return f;
}

// The multiplication counts of equal-length products, where the design fixes them.
long table_count(const char* routine, int len) {
  struct Row { int len; long mul, low, selfrec; };
  static constexpr Row rows[] = {{1, 1, 1, 1},    {2, 3, 3, 1},   {3, 6, 5, 3},   {4, 9, 8, 3},
                                 {5, 15, 11, 6},  {6, 18, 15, 12}, {7, 24, 18, 9}, {8, 27, 24, 18},
                                 {16, 81, 72, 54}};
  for (const Row& r : rows)
    if (r.len == len) {
      // Only the first letter of the routine name is tested: 'm' reads mul, 'l' reads low, and
      // anything else falls through to selfrec.
      if (routine[0] == 'm') return r.mul;
      if (routine[0] == 'l') return r.low;
      return r.selfrec;
    }
  // Zero means that the table has no row for this length (9, for example); report_vs_table then
  // adds no counter.
  return 0;
}

// Counter "vs_table": time per iteration over (table count x fp2_mul), where the table has the length.
void report_vs_table(benchmark::State& state, const char* routine, int len) {
  const long count = table_count(routine, len);
  if (count == 0) return;
  // The rate flag multiplies the value by the iterations and divides by the elapsed time, and
  // kInvert flips the result, leaving time per iteration over the predicted time. For "mul" at
  // length 4 the count is 9: with a 20 ns fp2_mul the prediction is 180 ns, so an iteration of 270
  // ns shows 1.5.
  state.counters["vs_table"] =
      benchmark::Counter(polybench::fp2_mul_seconds() * static_cast<double>(count),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Seconds per fp2_mul, written once by main before the benchmarks run. The counters divide by it,
// so it must be set before the first benchmark reports.
double g_fp2_mul_seconds = 0;

// fp2_mul over 64 independent pairs, the way the products use it: best of several timed rounds.
double measure_fp2_mul() {
  std::mt19937_64 gen(1);
  std::vector<fp2_t> a = random_poly(gen, 64), b = random_poly(gen, 64), c(64);
  // Starts above any real timing so that the first round replaces it. Taking the minimum drops
  // rounds slowed by interrupts or a clock still ramping up.
  double best = 1e9;
  for (int round = 0; round < 7; round++) {
    constexpr int reps = 4000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < reps; r++) {
      for (int i = 0; i < 64; i++) fp2_mul(c[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]);
      // Together with the clobber, this makes the compiler treat the results as read, so the
      // multiplications cannot be removed.
      benchmark::DoNotOptimize(c.data());
      benchmark::ClobberMemory();
      // Swaps buffers without copying elements. The products become the next repetition's inputs,
      // while the 64 multiplications inside one repetition stay independent of each other.
      std::swap(a, c);
    }
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / (reps * 64.0));
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Field multiplication: the unit.

void BM_fp2_mul_latency(benchmark::State& state) {
  std::mt19937_64 gen(2);
  fp2_t a = random_elem(gen), b = random_elem(gen);
  // Each product is an input of the next, so multiplications cannot overlap and the loop measures
  // latency, unlike the independent pairs below.
  for (auto _ : state) fp2_mul(a, a, b);
  benchmark::DoNotOptimize(a);
  polybench::report_units(state);
}
BENCHMARK(BM_fp2_mul_latency);

void BM_fp2_mul_independent(benchmark::State& state) {
  std::mt19937_64 gen(3);
  std::vector<fp2_t> a = random_poly(gen, 64), b = random_poly(gen, 64), c(64);
  for (auto _ : state) {
    for (int i = 0; i < 64; i++) fp2_mul(c[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)]);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 64);
  // Time per iteration over 64 times the unit measured at startup; a value near 1 means that this
  // loop and measure_fp2_mul agree.
  state.counters["fp2_mul"] = benchmark::Counter(
      polybench::fp2_mul_seconds() * 64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_fp2_mul_independent);

// ---------------------------------------------------------------------------------------------
// Products of two inputs of length L.

void BM_poly_mul(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::mt19937_64 gen(10);
  const auto f = random_poly(gen, len), g = random_poly(gen, len);
  // A product of two length-len inputs has 2 len - 1 coefficients, so this leaves one spare entry
  // and is never empty for len 1.
  std::vector<fp2_t> h(static_cast<std::size_t>(2 * len));
  for (auto _ : state) {
    poly_mul(h.data(), f.data(), len, g.data(), len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  polybench::report_units(state);
  report_vs_table(state, "mul", len);
}
BENCHMARK(BM_poly_mul)->Apply(polybench::product_lengths)->Apply(polybench::long_lengths);

// The two routes of poly_mul on their own: the Karatsuba recursion (poly_mul's route below the
// crossover, and its only route before the long one) and the number-theoretic transforms.
using MulRoute = void (*)(fp2_t*, const fp2_t*, int, const fp2_t*, int);
void run_route(benchmark::State& state, MulRoute route) {
  const int len = static_cast<int>(state.range(0));
  // Same seed and draw order as BM_poly_mul, so at equal lengths both routes and poly_mul itself
  // are timed on identical inputs.
  std::mt19937_64 gen(10);
  const auto f = random_poly(gen, len), g = random_poly(gen, len);
  std::vector<fp2_t> h(static_cast<std::size_t>(2 * len));
  for (auto _ : state) {
    route(h.data(), f.data(), len, g.data(), len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  polybench::report_units(state);
}
void BM_poly_mul_karatsuba(benchmark::State& state) {
  run_route(state, poly_detail::poly_mul_karatsuba);
}
void BM_poly_mul_long(benchmark::State& state) { run_route(state, poly_detail::poly_mul_long); }
BENCHMARK(BM_poly_mul_karatsuba)
    ->Apply(polybench::crossover_lengths)
    ->Apply(polybench::long_lengths);
BENCHMARK(BM_poly_mul_long)->Apply(polybench::crossover_lengths)->Apply(polybench::long_lengths);

void BM_poly_mul_low(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::mt19937_64 gen(11);
  const auto f = random_poly(gen, len), g = random_poly(gen, len);
  // Only len coefficients are requested, so the buffer is half the size used for full products.
  std::vector<fp2_t> h(static_cast<std::size_t>(len));
  for (auto _ : state) {
    poly_mul_low(h.data(), len, f.data(), len, g.data(), len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  polybench::report_units(state);
  report_vs_table(state, "low", len);
}
BENCHMARK(BM_poly_mul_low)->Apply(polybench::product_lengths);

// Middle product of g (L coefficients) and f (2L coefficients), the shape of the remainder trees.
void BM_poly_mul_middle(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::mt19937_64 gen(12);
  const auto g = random_poly(gen, len), f = random_poly(gen, 2 * len);
  std::vector<fp2_t> h(static_cast<std::size_t>(len));
  for (auto _ : state) {
    poly_mul_middle(h.data(), g.data(), len, f.data(), 2 * len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  polybench::report_units(state);
}
BENCHMARK(BM_poly_mul_middle)->Apply(polybench::product_lengths);

void BM_poly_mul_selfreciprocal(benchmark::State& state) {
  const int len = static_cast<int>(state.range(0));
  std::mt19937_64 gen(13);
  // Both inputs are palindromes, which makes the product one too: its upper half mirrors its lower
  // half.
  const auto f = random_poly(gen, len, true), g = random_poly(gen, len, true);
  std::vector<fp2_t> h(static_cast<std::size_t>(2 * len));
  for (auto _ : state) {
    poly_mul_selfreciprocal(h.data(), f.data(), len, g.data(), len);
    benchmark::DoNotOptimize(h.data());
    benchmark::ClobberMemory();
  }
  polybench::report_units(state);
  report_vs_table(state, "selfrec", len);
}
BENCHMARK(BM_poly_mul_selfreciprocal)->Apply(polybench::product_lengths);

// ---------------------------------------------------------------------------------------------
// Product trees of n linear leaves (build and release).

void BM_product_tree_LENFeq2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937_64 gen(14);
  const auto F = random_poly(gen, 2 * n);
  // Rounds n up to a power of two to size the node arrays. For n = 5, cap becomes 8 and the arrays
  // get 16 slots, enough for the 15 nodes of a full binary tree with 8 leaves.
  int cap = 1;
  while (cap < n) cap *= 2;
  std::vector<fp2_t*> ptree(static_cast<std::size_t>(2 * cap));
  std::vector<int> deg(static_cast<std::size_t>(2 * cap));
  for (auto _ : state) {
    product_tree_LENFeq2(ptree.data(), deg.data(), 0, F.data(), n);
    benchmark::DoNotOptimize(ptree[0]);
    // Releases the nodes inside the timed loop, before the next build overwrites the pointers in
    // ptree.
    clear_tree(ptree.data(), 0, n);
  }
  polybench::report_units(state);
}
BENCHMARK(BM_product_tree_LENFeq2)->Apply(polybench::tree_sizes);

}  // namespace

double polybench::fp2_mul_seconds() { return g_fp2_mul_seconds; }

int main(int argc, char** argv) {
  // Must come before RunSpecifiedBenchmarks, since the reported counters are computed from this
  // value.
  g_fp2_mul_seconds = measure_fp2_mul();
  benchmark::AddCustomContext("fp2_mul_ns", std::to_string(g_fp2_mul_seconds * 1e9));
  benchmark::AddCustomContext("fp2_batch_route", fp2_batch_route());
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so whatever remains is an error
  // and nothing is run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
