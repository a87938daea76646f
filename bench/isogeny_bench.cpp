// bench_isogeny: isogenies of degree 2, 4 and odd prime degree, the GF(p^2) operations they are
// priced in, and PARI's ellisogeny + ellisogenyapply as the peer, all in one run. After the table
// it prints each operation in multiples of fp2_mul, the Vélu / square-root comparison per degree
// with the measured crossover (the library's threshold is 84), and the ratio against its target:
//   PARI (ellisogeny + ellisogenyapply, degree 13) / (kps_t + xisog_t + xeval_t, degree 13) >= 100
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#if ISO254_HAVE_PARI
#include "bench/isogeny_bench_pari.hpp"
#endif

using namespace iso254;
using iso254_bench::load_point;
using iso254_bench::Timings;

namespace {

ec_point_t mul(const ec_point_t& P, std::uint64_t k, const ec_point_t& A24) {
  ec_point_t Q;
  xMULv2(Q, P, &k, static_cast<int>(std::bit_width(k)), A24);
  return Q;
}

// Genuine kernels on E0: [3^77 13]PA (3), [3^78]PA (13), PB (11, twist); order-2 and order-4 points
// [2^125]P2, [2^124]P2; evaluation point P2.
struct Inputs {
  ec_point_t A24, PA, PB, P2, K[3], K2, K4;
  fp2_t a, b;

  Inputs() {
    ec_curve_set_start_a24(A24);
    PA = load_point(xPA);
    PB = load_point(xPB);
    P2 = load_point(xP2);
    ec_point_t T = PA;
    for (int e = 0; e < 77; e++) T = mul(T, 3, A24);
    K[0] = mul(T, 13, A24);
    K[1] = mul(T, 3, A24);
    K[2] = PB;
    T = P2;
    for (int e = 0; e < 124; e++) T = mul(T, 2, A24);
    K4 = T;
    K2 = mul(T, 2, A24);
    a = PA.x;
    b = PB.x;
  }
};

const Inputs& in() {
  static const Inputs inputs;
  return inputs;
}

void BM_fp2_mul(benchmark::State& state) { iso254_bench::time_fp2_mul(state, in().a, in().b); }
BENCHMARK(BM_fp2_mul);

void BM_fp2_sqr(benchmark::State& state) { iso254_bench::time_fp2_sqr(state, in().a); }
BENCHMARK(BM_fp2_sqr);

// ---------------------------------------------------------------------------------------------
// Degrees 2 and 4

void BM_xisog_2(benchmark::State& state) {
  ec_point_t B;
  for (auto _ : state) {
    xisog_2(B, in().K2);
    benchmark::DoNotOptimize(B);
  }
}
BENCHMARK(BM_xisog_2);

void BM_xeval_2(benchmark::State& state) {
  ec_point_t B, Q = in().P2;
  xisog_2(B, in().K2);
  for (auto _ : state) {
    xeval_2(&Q, &Q, 1);
    benchmark::DoNotOptimize(Q);
  }
}
BENCHMARK(BM_xeval_2);

void BM_xisog_4(benchmark::State& state) {
  ec_point_t B;
  for (auto _ : state) {
    xisog_4(B, in().K4);
    benchmark::DoNotOptimize(B);
  }
}
BENCHMARK(BM_xisog_4);

void BM_xeval_4(benchmark::State& state) {
  ec_point_t B, Q = in().P2;
  xisog_4(B, in().K4);
  for (auto _ : state) {
    xeval_4(&Q, &Q, 1);
    benchmark::DoNotOptimize(Q);
  }
}
BENCHMARK(BM_xeval_4);

bool plus_minus_one(const ec_point_t& K) {
  fp2_t m;
  fp2_neg(m, K.z);
  return fp2_is_equal(K.x, K.z) || fp2_is_equal(K.x, m);
}

// The 2^126-isogeny with kernel <P2> as 63 steps of degree 4: at step s the kernel point is
// [2^(124 - 2s)]R by repeated doubling, then R is pushed through.
void BM_chain_2_126(benchmark::State& state) {
  for (auto _ : state) {
    ec_point_t A24 = in().A24, R = in().P2;
    for (int s = 0; s < 63; s++) {
      ec_point_t K = R;
      for (int e = 0; e < 124 - 2 * s; e++) xDBLv2(K, K, A24);
      if (plus_minus_one(K)) {
        xisog_4_singular(A24, K, A24);
        xeval_4_singular(&R, &R, 1, K);
      } else {
        xisog_4(A24, K);
        xeval_4(&R, &R, 1);
      }
    }
    benchmark::DoNotOptimize(A24);
  }
}
BENCHMARK(BM_chain_2_126)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Odd degrees on the genuine kernels: kernel set, codomain and one evaluation

void BM_velu(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  ec_point_t B, Q;
  for (auto _ : state) {
    kps_t(i, in().K[i], in().A24);
    xisog_t(B, i, in().A24);
    xeval_t(Q, i, in().P2);
    kps_clear(i);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("l = " + std::to_string(TORSION_ODD_PRIMES[i]));
}
BENCHMARK(BM_velu)->Arg(0)->Arg(1)->Arg(2);

void BM_sqrt_velu(benchmark::State& state) {
  const int i = static_cast<int>(state.range(0));
  ec_point_t B, Q;
  for (auto _ : state) {
    kps_s(i, in().K[i], in().A24);
    xisog_s(B, i, in().A24);
    xeval_s(Q, i, in().P2, in().A24);
    kps_clear(i);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("l = " + std::to_string(TORSION_ODD_PRIMES[i]));
}
BENCHMARK(BM_sqrt_velu)->Arg(0)->Arg(1)->Arg(2);

// ---------------------------------------------------------------------------------------------
// Both methods over the multiples of a point (PA, of large order) for degrees up to about 1000

const std::vector<long> kDegrees = {11,  13,  19,  29,  41,  53,  67,  83,  89,  101, 127, 151, 181,
                                    211, 251, 307, 401, 499, 601, 701, 809, 907, 1009};

// Balanced sizes: sI = floor(sqrt(d / 2)), sJ = floor(d / (2 sI)) (both within the storage),
// sK = d - 2 sI sJ.
struct Sizes {
  int sI, sJ, sK;
};
Sizes balanced(long l) {
  const long d = (l - 1) / 2;
  long sI = static_cast<long>(std::sqrt(static_cast<double>(d) / 2));
  if (sI < 1) sI = 1;
  if (sI > KPS_S_MAX_I) sI = KPS_S_MAX_I;
  long sJ = d / (2 * sI);
  if (sJ > KPS_S_MAX_J) sJ = KPS_S_MAX_J;
  return {static_cast<int>(sI), static_cast<int>(sJ), static_cast<int>(d - 2 * sI * sJ)};
}

void BM_velu_sized(benchmark::State& state) {
  const auto l = static_cast<std::uint64_t>(state.range(0));
  ec_point_t B, Q;
  for (auto _ : state) {
    if (!kps_t_sized(l, in().PA, in().A24)) {
      state.SkipWithError("degree beyond the storage");
      break;
    }
    xisog_t_sized(B, in().A24);
    xeval_t_sized(Q, in().P2);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
}

void BM_sqrt_velu_sized(benchmark::State& state) {
  const auto l = static_cast<std::uint64_t>(state.range(0));
  const Sizes s = balanced(static_cast<long>(l));
  ec_point_t B, Q;
  for (auto _ : state) {
    if (!kps_s_sized(l, s.sI, s.sJ, s.sK, in().PA, in().A24)) {
      state.SkipWithError("sizes rejected");
      break;
    }
    xisog_s_sized(B, in().A24);
    xeval_s_sized(Q, in().P2, in().A24);
    kps_clear(0);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("sI " + std::to_string(s.sI) + " sJ " + std::to_string(s.sJ) + " sK " +
                 std::to_string(s.sK));
}

void degrees(benchmark::internal::Benchmark* b) {
  for (long l : kDegrees) b->Arg(l);
}
BENCHMARK(BM_velu_sized)->Apply(degrees);
BENCHMARK(BM_sqrt_velu_sized)->Apply(degrees);

// ---------------------------------------------------------------------------------------------
// PARI: ellisogeny + ellisogenyapply on the same kernels (3 and 13, on E0 itself)

#if ISO254_HAVE_PARI
bool pari_ready(int slot) {
  static int ready[2] = {0, 0};
  if (ready[slot] == 0) {
    ec_point_t K = in().K[slot], Q = in().P2;
    ec_normalize(K);
    ec_normalize(Q);
    fp2_t k, q;
    fp2_frommont(k, K.x);
    fp2_frommont(q, Q.x);
    ready[slot] = iso254_bench::pari_isogeny_setup(slot, k.re.limb, k.im.limb, q.re.limb, q.im.limb) ? 1 : -1;
    if (ready[slot] == 1) {
      // The codomain must be ours: compare j-invariants once.
      std::uint64_t jr[4], ji[4];
      iso254_bench::pari_isogeny_j(slot, jr, ji);
      ec_point_t B;
      kps_t(slot, in().K[slot], in().A24);
      xisog_t(B, slot, in().A24);
      ec_curve_t E;
      ec_curve_from_A24(E, B);
      fp2_t j;
      ec_j_inv(j, E);
      fp2_frommont(j, j);
      for (int w = 0; w < 4; w++)
        if (j.re.limb[w] != jr[w] || j.im.limb[w] != ji[w]) ready[slot] = -2;
    }
  }
  return ready[slot] == 1;
}

void BM_pari_isogeny(benchmark::State& state) {
  const int slot = static_cast<int>(state.range(0));
  if (!pari_ready(slot)) {
    state.SkipWithError("PARI setup failed or its codomain differs from ours");
    return;
  }
  for (auto _ : state) iso254_bench::pari_isogeny_run(slot);
  state.SetLabel("l = " + std::to_string(TORSION_ODD_PRIMES[slot]));
}
BENCHMARK(BM_pari_isogeny)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif

void print_ratios(const Timings& ns) {
  auto get = [&ns](const std::string& name) { return iso254_bench::timing(ns, name); };
  const double M = get("BM_fp2_mul");
  if (M <= 0) return;
  std::printf("\nIn multiples of fp2_mul (%.1f ns):\n", M);
  for (const char* name : {"BM_fp2_sqr", "BM_xisog_2", "BM_xeval_2", "BM_xisog_4", "BM_xeval_4", "BM_chain_2_126"})
    if (get(name) > 0) std::printf("  %-28s %12.1f M\n", name + 3, get(name) / M);
  const char* primes[3] = {"3", "13", "11"};
  for (int i = 0; i < 3; i++) {
    const std::string a = std::to_string(i);
    if (get("BM_velu/" + a) > 0)
      std::printf("  velu (kernel+codomain+eval) %-3s %8.1f M   square root %8.1f M\n", primes[i],
                  get("BM_velu/" + a) / M, get("BM_sqrt_velu/" + a) / M);
  }
  for (int i = 0; i < 2; i++) {
    const std::string a = std::to_string(i);
    if (get("BM_pari_isogeny/" + a) > 0)
      std::printf("  PARI ellisogeny+apply %-3s      %12.1f M\n", primes[i], get("BM_pari_isogeny/" + a) / M);
  }

  std::printf("\nBoth methods over the multiples of a point (codomain + one evaluation), in fp2_mul:\n");
  std::printf("  %6s %12s %12s %8s\n", "l", "Velu", "sqrt-Velu", "ratio");
  long crossover = 0;
  for (long l : kDegrees) {
    const std::string a = std::to_string(l);
    const double v = get("BM_velu_sized/" + a), s = get("BM_sqrt_velu_sized/" + a);
    if (v <= 0 || s <= 0) continue;
    std::printf("  %6ld %12.1f %12.1f %8.2f\n", l, v / M, s / M, v / s);
    if (s < v && crossover == 0) crossover = l;
    if (s >= v) crossover = 0;
  }
  if (crossover)
    std::printf("  measured crossover: square root faster from l = %ld on (library threshold: %llu)\n", crossover,
                static_cast<unsigned long long>(KPS_SQRT_THRESHOLD));
  else
    std::printf("  measured crossover: square root not faster at the largest degree measured\n");

  std::printf("\nRatios against targets:\n");
  if (get("BM_pari_isogeny/1") > 0 && get("BM_velu/1") > 0) {
    const double r = get("BM_pari_isogeny/1") / get("BM_velu/1");
    std::printf("  %-44s %9.1f  (target >= 100: %s)\n", "PARI isogeny 13 / Velu 13", r, r >= 100 ? "met" : "MISSED");
  } else {
    std::printf("  PARI isogeny 13 / Velu 13: skipped (libpari not found at configure time)\n");
  }
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
