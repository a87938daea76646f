// bench/poly_bench.hpp: what the polynomial benchmark files share.
//
// Every result is also reported in units of one measured fp2_mul (counter "fp2_mul"), so results
// of different libraries and lengths compare within one run.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace polybench {

// Seconds per fp2_mul of independent operands, measured once before the benchmarks run.
double fp2_mul_seconds();

// Sets the counter "fp2_mul": time per iteration in units of fp2_mul_seconds().
inline void report_units(benchmark::State& state) {
  state.counters["fp2_mul"] = benchmark::Counter(
      fp2_mul_seconds(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The lengths of the product benchmarks: 1 .. 64, 128, 256.
inline void product_lengths(benchmark::internal::Benchmark* b) {
  for (int len = 1; len <= 64; len++) b->Arg(len);
  b->Arg(128)->Arg(256);
}

// The lengths of the long products: 512 .. 16384, where poly_mul takes the transforms (the
// product benchmarks above run too at these lengths, for the peers).
inline void long_lengths(benchmark::internal::Benchmark* b) {
  for (int len = 512; len <= 16384; len *= 2) b->Arg(len);
}

// The lengths around the crossover of the two routes of poly_mul.
inline void crossover_lengths(benchmark::internal::Benchmark* b) {
  for (int len : {128, 192, 256, 320, 384, 448, 512, 640, 768}) b->Arg(len);
}

// The leaf counts of the tree benchmarks: 4 .. 256 linear leaves.
inline void tree_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {4, 5, 8, 16, 32, 33, 64, 100, 128, 256}) b->Arg(n);
}

}  // namespace polybench
