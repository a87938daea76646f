// bench/bench_support.hpp: what the curve, logarithm and isogeny benchmarks share.
//
// Inputs (random GF(p^2) elements from a seeded generator, basis points), the GF(p^2) loops every
// layer is priced in, and the reporter that keeps the time of each benchmark for the ratios printed
// after the table. Header only: each benchmark binary is one translation unit plus its PARI peer.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254_bench {

using iso254::ec_point_t;
using iso254::fp2_t;

// Real time per iteration (ns) of each benchmark, keyed by name ("/args" appended when there are
// arguments).
using Timings = std::map<std::string, double>;

// (1, 0) in Montgomery form.
inline fp2_t mont_one() {
  fp2_t one;
  iso254::fp2_set_one(one);
  return one;
}

// Eight words from gen (the real limbs, then the imaginary ones) taken into Montgomery form.
inline fp2_t random_fp2(std::mt19937_64& gen) {
  fp2_t r;
  for (auto& w : r.re.limb) w = gen();
  for (auto& w : r.im.limb) w = gen();
  iso254::fp2_tomont(r, r);
  return r;
}

// (x : 1) in Montgomery form from a plain x-coordinate such as the torsion basis constants.
inline ec_point_t load_point(const fp2_t& plain) {
  fp2_t x;
  iso254::fp2_tomont(x, plain);
  ec_point_t P;
  iso254::ec_point_from_x(P, x);
  return P;
}

// The pricing loops: a = a * b, a = a^2, a = a + b once per iteration, each result kept live.
inline void time_fp2_mul(benchmark::State& state, fp2_t a, const fp2_t& b) {
  for (auto _ : state) {
    iso254::fp2_mul(a, a, b);
    benchmark::DoNotOptimize(a);
  }
}

inline void time_fp2_sqr(benchmark::State& state, fp2_t a) {
  for (auto _ : state) {
    iso254::fp2_sqr(a, a);
    benchmark::DoNotOptimize(a);
  }
}

inline void time_fp2_add(benchmark::State& state, fp2_t a, const fp2_t& b) {
  for (auto _ : state) {
    iso254::fp2_add(a, a, b);
    benchmark::DoNotOptimize(a);
  }
}

// The console table, and the time of every benchmark that did not fail; with repetitions, the
// median.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  Timings ns;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      const double t = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                       benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (median || !medians_.count(name)) ns[name] = t;
      if (median) medians_[name] = true;
    }
  }

 private:
  std::map<std::string, bool> medians_;
};

// The time of a benchmark, 0 if it did not run (filtered out, skipped, or its peer is missing).
inline double timing(const Timings& ns, const std::string& name) {
  const auto it = ns.find(name);
  return it == ns.end() ? 0.0 : it->second;
}

// The whole main of a benchmark binary: run what the command line selects, then print_ratios.
inline int run_benchmarks(int argc, char** argv, void (*print_ratios)(const Timings&)) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  print_ratios(reporter.ns);
  return 0;
}

}  // namespace iso254_bench
