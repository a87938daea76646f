// bench_isogeny: isogenies of degree 2, 4 and odd prime degree, the GF(p^2) operations they are
// priced in, and PARI's ellisogeny + ellisogenyapply as the peer, all in one run. After the table
// it prints each operation in multiples of fp2_mul, the Vélu / square-root comparison per degree
// with the measured crossover (the library's threshold is 84), the chains' cost model, the context
// forms of the steps against the forms without a context, and the ratios against their targets:
//   PARI (ellisogeny + ellisogenyapply, degree 13) / (kps_t + xisog_t + xeval_t, degree 13) >= 100
//   chains 2^126 and 3^78 with three points pushed: plain route / strategy >= 5, PARI's chain of
//   ellisogeny + ellisogenyapply / strategy >= 200, counted operations <= 1.05 x the optimum
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "gf/shared/lanes_route.hpp"
#include "isogeny/chain_strategy.hpp"
#include "isogeny/velu_lanes.hpp"
#include "poly/poly_lanes.hpp"
#include "poly/poly_mul_internal.hpp"
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/isogeny/dual.hpp>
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

ec_point_t mul(const ec_point_t& P, std::uint64_t k, const ec_curve_a24_t& A24) {
  ec_point_t Q;
  xMULv2(Q, P, &k, static_cast<int>(std::bit_width(k)), A24);
  return Q;
}

// Genuine kernels on E0: [3^77 13]PA (3), [3^78]PA (13), PB (11, twist); order-2 and order-4 points
// [2^125]P2, [2^124]P2; evaluation point P2.
struct Inputs {
  ec_curve_a24_t A24;
  ec_point_t PA, PB, P2, K[3], K2, K4;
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
// The two forms of the steps run the same bodies below, in the same run: the form without a
// context (the thread's default context, BM_<name>) and the context form (BM_<name>_ctx, on
// ctx()); the bodies take ctx... empty or one context.

isogeny_ctx_t& ctx() {
  static const isogeny_ctx_owner c(isogeny_ctx_create());
  return *c;
}

#define ISO254_BENCH_BOTH_FORMS(name)                             \
  void BM_##name(benchmark::State& state) { name##_loop(state); } \
  void BM_##name##_ctx(benchmark::State& state) { name##_loop(state, ctx()); }

// ---------------------------------------------------------------------------------------------
// Degrees 2 and 4

template <class... C>
void xisog_2_loop(benchmark::State& state, C&... c) {
  ec_curve_a24_t B;
  for (auto _ : state) {
    xisog_2(c..., B, in().K2);
    benchmark::DoNotOptimize(B);
  }
}
ISO254_BENCH_BOTH_FORMS(xisog_2)
BENCHMARK(BM_xisog_2);
BENCHMARK(BM_xisog_2_ctx);

template <class... C>
void xeval_2_loop(benchmark::State& state, C&... c) {
  ec_curve_a24_t B;
  ec_point_t Q = in().P2;
  xisog_2(c..., B, in().K2);
  for (auto _ : state) {
    xeval_2(c..., &Q, &Q, 1);
    benchmark::DoNotOptimize(Q);
  }
}
ISO254_BENCH_BOTH_FORMS(xeval_2)
BENCHMARK(BM_xeval_2);
BENCHMARK(BM_xeval_2_ctx);

template <class... C>
void xisog_4_loop(benchmark::State& state, C&... c) {
  ec_curve_a24_t B;
  for (auto _ : state) {
    xisog_4(c..., B, in().K4);
    benchmark::DoNotOptimize(B);
  }
}
ISO254_BENCH_BOTH_FORMS(xisog_4)
BENCHMARK(BM_xisog_4);
BENCHMARK(BM_xisog_4_ctx);

template <class... C>
void xeval_4_loop(benchmark::State& state, C&... c) {
  ec_curve_a24_t B;
  ec_point_t Q = in().P2;
  xisog_4(c..., B, in().K4);
  for (auto _ : state) {
    xeval_4(c..., &Q, &Q, 1);
    benchmark::DoNotOptimize(Q);
  }
}
ISO254_BENCH_BOTH_FORMS(xeval_4)
BENCHMARK(BM_xeval_4);
BENCHMARK(BM_xeval_4_ctx);

bool plus_minus_one(const ec_point_t& K) {
  fp2_t m;
  fp2_neg(m, K.z);
  return fp2_is_equal(K.x, K.z) || fp2_is_equal(K.x, m);
}

// The 2^126-isogeny with kernel <P2> as 63 steps of degree 4: at step s the kernel point is
// [2^(124 - 2s)]R by repeated doubling, then R is pushed through.
void BM_chain_2_126(benchmark::State& state) {
  for (auto _ : state) {
    ec_curve_a24_t A24 = in().A24;
    ec_point_t R = in().P2;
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
// Chains of degree 2^126 and 3^78 (argument l = 2 or 3) with three points pushed: by strategy
// (isogeny_chain_2, isogeny_chain_3), by the plain route (the kernel point of every step multiplied
// down from the image of the generator), and PARI's chain of ellisogeny + ellisogenyapply. The
// operations of the cost model are timed on their own: the multiplication by 4 or 3 directly, the
// evaluation of one point by one step as the difference between chains pushing 8 and 0 points.

struct ChainInputs {
  ec_curve_a24_t A24;
  ec_point_t K[4], pts[4][3];  // indexed by l: K[2] = P2 + [k]Q2, K[3] = P3 + [k]Q3

  ChainInputs() {
    A24 = in().A24;
    ec_basis_t B2, B3;
    ec_basis_load_2_torsion(B2);
    ec_basis_load_3_torsion(B3);
    const std::uint64_t k[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0, 0};
    isogeny_kernel_from_basis(K[2], B2, k, A24);
    isogeny_kernel_from_basis(K[3], B3, k, A24);
    const ec_point_t pts2[3] = {B2.Q, B3.P, in().PA}, pts3[3] = {B3.Q, B2.P, in().PA};
    for (int m = 0; m < 3; m++) {
      pts[2][m] = pts2[m];
      pts[3][m] = pts3[m];
    }
  }
};

const ChainInputs& chain_in() {
  static const ChainInputs inputs;
  return inputs;
}

int chain_e(int l) { return l == 2 ? 126 : 78; }

void run_chain(int l, ec_point_t* pts, int n) {
  ec_curve_a24_t B;
  const ChainInputs& c = chain_in();
  const bool ok = l == 2 ? isogeny_chain_2(B, pts, n, c.A24, c.K[l], 126) : isogeny_chain_3(B, pts, n, c.A24, c.K[l], 78);
  benchmark::DoNotOptimize(ok);
  benchmark::DoNotOptimize(B);
}

// Counter ops_vs_optimum: the traversal's counted multiplications and evaluations at the cost
// model's prices over the model's optimum for the step count.
void BM_chain_strategy(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ec_point_t pts[3] = {chain_in().pts[l][0], chain_in().pts[l][1], chain_in().pts[l][2]};
    run_chain(l, pts, 3);
    benchmark::DoNotOptimize(pts);
  }
  using namespace isogeny_detail;
  const int steps = l == 2 ? 63 : 78;
  const chain_counts_t c = chain_count(l == 2 ? CHAIN4_STRATEGY.split : CHAIN3_STRATEGY.split, steps, false);
  const double counted = l == 2 ? double(c.muls * CHAIN4_MUL + c.evals * CHAIN4_EVAL) / double(CHAIN4_STRATEGY.cost[steps])
                                : double(c.muls * CHAIN3_MUL + c.evals * CHAIN3_EVAL) / double(CHAIN3_STRATEGY.cost[steps]);
  state.counters["ops_vs_optimum"] = counted;
}
BENCHMARK(BM_chain_strategy)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The chain with the dual's kernel from the basis of E0[2^126] (E0[3^78]), the scalar of
// ChainInputs: the kernel ladder, the chain pushing the basis (three points), the dual kernel.
void BM_chain_dual(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ec_basis_t B;
  l == 2 ? ec_basis_load_2_torsion(B) : ec_basis_load_3_torsion(B);
  const std::uint64_t k[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0, 0};
  ec_curve_a24_t C;
  ec_basis_t image;
  ec_point_t K;
  for (auto _ : state) {
    const bool ok = l == 2 ? isogeny_chain_2_dual(C, image, K, nullptr, 0, chain_in().A24, B, k, 126)
                           : isogeny_chain_3_dual(C, image, K, nullptr, 0, chain_in().A24, B, k, 78);
    if (!ok) state.SkipWithError("the chain refused its kernel");
    benchmark::DoNotOptimize(K);
  }
}
BENCHMARK(BM_chain_dual)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The plain route, with the generator R pushed along: degree 4 as in the example (singular formulas
// where the kernel point is (+-1 : 1)), degree 3 with xTPL and the degree-3 Vélu steps.
void BM_chain_plain(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const ChainInputs& c = chain_in();
    ec_curve_a24_t A24 = c.A24;
    ec_point_t pts[4] = {c.pts[l][0], c.pts[l][1], c.pts[l][2], c.K[l]};
    for (int left = chain_e(l); left > 0; left -= l == 2 ? 2 : 1) {
      ec_point_t K = pts[3];
      if (l == 2) {
        for (int t = 0; t < left - 2; t++) xDBLv2(K, K, A24);
        if (plus_minus_one(K)) {
          xisog_4_singular(A24, K, A24);
          xeval_4_singular(pts, pts, 4, K);
        } else {
          xisog_4(A24, K);
          xeval_4(pts, pts, 4);
        }
      } else {
        for (int t = 0; t < left - 1; t++) xTPL(K, K, A24);
        kps_t(0, K, A24);
        xisog_t(A24, 0, A24);
        for (ec_point_t& P : pts) xeval_t(P, 0, P);
      }
    }
    benchmark::DoNotOptimize(A24);
    benchmark::DoNotOptimize(pts);
  }
}
BENCHMARK(BM_chain_plain)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// Arguments l, n: the strategy chain pushing n points (0 or 8).
void BM_chain_points(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  for (auto _ : state) {
    ec_point_t pts[8];
    for (ec_point_t& P : pts) P = chain_in().pts[l][0];
    run_chain(l, pts, n);
    benchmark::DoNotOptimize(pts);
  }
}
BENCHMARK(BM_chain_points)->Args({2, 0})->Args({2, 8})->Args({3, 0})->Args({3, 8})->Unit(benchmark::kMicrosecond);

// The multiplication of the cost model: [4] as two xDBLv2, [3] as xTPL.
void BM_chain_mul(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  ec_point_t P = chain_in().pts[l][0];
  for (auto _ : state) {
    if (l == 2) {
      xDBLv2(P, P, in().A24);
      xDBLv2(P, P, in().A24);
    } else {
      xTPL(P, P, in().A24);
    }
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK(BM_chain_mul)->Arg(2)->Arg(3);

#if ISO254_HAVE_PARI
// True iff the curve with A24 form A24 has the j-invariant (jr + i ji) given as plain integers
// (PARI's), so that a peer is timed on the same isogeny as ours.
bool j_invariant_is(const ec_curve_a24_t& A24, const std::uint64_t jr[4], const std::uint64_t ji[4]) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  fp2_t j;
  ec_j_inv(j, E);
  fp2_frommont(j, j);
  for (int w = 0; w < 4; w++)
    if (j.re.limb[w] != jr[w] || j.im.limb[w] != ji[w]) return false;
  return true;
}
#endif

#if ISO254_HAVE_PARI
// The PARI chain on the same kernel and points; its codomain must be ours (j compared once).
bool pari_chain_ready(int l) {
  static int ready[4] = {0, 0, 0, 0};
  if (ready[l] == 0) {
    const ChainInputs& c = chain_in();
    std::uint64_t x[4][2][4];
    const ec_point_t* pts[4] = {&c.K[l], &c.pts[l][0], &c.pts[l][1], &c.pts[l][2]};
    for (int m = 0; m < 4; m++) {
      ec_point_t P = *pts[m];
      ec_normalize(P);
      fp2_t a;
      fp2_frommont(a, P.x);
      for (int w = 0; w < 4; w++) {
        x[m][0][w] = a.re.limb[w];
        x[m][1][w] = a.im.limb[w];
      }
    }
    ready[l] = iso254_bench::pari_chain_setup(l - 2, x, l, chain_e(l)) ? 1 : -1;
    if (ready[l] == 1) {
      std::uint64_t jr[4], ji[4];
      iso254_bench::pari_chain_j(l - 2, jr, ji);
      ec_curve_a24_t B;
      ec_point_t pts3[3];
      const bool ok = l == 2 ? isogeny_chain_2(B, pts3, 0, c.A24, c.K[l], 126) : isogeny_chain_3(B, pts3, 0, c.A24, c.K[l], 78);
      if (!ok || !j_invariant_is(B, jr, ji)) ready[l] = -2;
    }
  }
  return ready[l] == 1;
}

void BM_chain_pari(benchmark::State& state) {
  const int l = static_cast<int>(state.range(0));
  if (!pari_chain_ready(l)) {
    state.SkipWithError("PARI setup failed or its codomain differs from ours");
    return;
  }
  for (auto _ : state) iso254_bench::pari_chain_run(l - 2);
}
BENCHMARK(BM_chain_pari)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------------------------
// Odd degrees on the genuine kernels: kernel set, codomain and one evaluation

// kps_clear through the context, or (no context) through the default one.
void clear_set(int i) { kps_clear(i); }
void clear_set(int, isogeny_ctx_t& c) { kps_clear(c); }

template <class... C>
void velu_loop(benchmark::State& state, C&... c) {
  const int i = static_cast<int>(state.range(0));
  ec_curve_a24_t B;
  ec_point_t Q;
  for (auto _ : state) {
    kps_t(c..., i, in().K[i], in().A24);
    xisog_t(c..., B, i, in().A24);
    xeval_t(c..., Q, i, in().P2);
    clear_set(i, c...);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("l = " + std::to_string(TORSION_ODD_PRIMES[i]));
}
ISO254_BENCH_BOTH_FORMS(velu)
BENCHMARK(BM_velu)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_velu_ctx)->Arg(0)->Arg(1)->Arg(2);

template <class... C>
void sqrt_velu_loop(benchmark::State& state, C&... c) {
  const int i = static_cast<int>(state.range(0));
  ec_curve_a24_t B;
  ec_point_t Q;
  for (auto _ : state) {
    kps_s(c..., i, in().K[i], in().A24);
    xisog_s(c..., B, i, in().A24);
    xeval_s(c..., Q, i, in().P2, in().A24);
    clear_set(i, c...);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("l = " + std::to_string(TORSION_ODD_PRIMES[i]));
}
ISO254_BENCH_BOTH_FORMS(sqrt_velu)
BENCHMARK(BM_sqrt_velu)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_sqrt_velu_ctx)->Arg(0)->Arg(1)->Arg(2);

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
  ec_curve_a24_t B;
  ec_point_t Q;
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

template <class... C>
void sqrt_velu_sized_loop(benchmark::State& state, C&... c) {
  const auto l = static_cast<std::uint64_t>(state.range(0));
  const Sizes s = balanced(static_cast<long>(l));
  ec_curve_a24_t B;
  ec_point_t Q;
  for (auto _ : state) {
    if (!kps_s_sized(c..., l, s.sI, s.sJ, s.sK, in().PA, in().A24)) {
      state.SkipWithError("sizes rejected");
      break;
    }
    xisog_s_sized(c..., B, in().A24);
    xeval_s_sized(c..., Q, in().P2, in().A24);
    clear_set(0, c...);
    benchmark::DoNotOptimize(B);
    benchmark::DoNotOptimize(Q);
  }
  state.SetLabel("sI " + std::to_string(s.sI) + " sJ " + std::to_string(s.sJ) + " sK " +
                 std::to_string(s.sK));
}
ISO254_BENCH_BOTH_FORMS(sqrt_velu_sized)

void degrees(benchmark::internal::Benchmark* b) {
  for (long l : kDegrees) b->Arg(l);
}
BENCHMARK(BM_velu_sized)->Apply(degrees);
BENCHMARK(BM_sqrt_velu_sized)->Apply(degrees);
// The context form at two degrees with trees (4 and 11 leaves).
BENCHMARK(BM_sqrt_velu_sized_ctx)->Arg(89)->Arg(499);

// Square-root Vélu on each route in one binary: the polynomial products and the steps' factors by
// the scalar formulas, and both on the AVX-512 IFMA kernels (skipped on a CPU without it).
void sqrt_velu_on_route(benchmark::State& state, const poly_detail::poly_lanes_kernels* products,
                        const isogeny_detail::velu_lanes_kernels* factors) {
  const auto* saved_products = poly_detail::set_products_lanes(products);
  const auto* saved_factors = isogeny_detail::set_velu_lanes(factors);
  sqrt_velu_sized_loop(state);
  isogeny_detail::set_velu_lanes(saved_factors);
  poly_detail::set_products_lanes(saved_products);
}
void BM_sqrt_velu_route_scalar(benchmark::State& state) { sqrt_velu_on_route(state, nullptr, nullptr); }
void BM_sqrt_velu_route_avx512ifma(benchmark::State& state) {
#if defined(__x86_64__)
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) {
    sqrt_velu_on_route(state, &poly_detail::poly_lanes_avx512ifma, &isogeny_detail::velu_lanes_avx512ifma);
    return;
  }
#endif
  state.SkipWithError("CPU lacks avx512ifma");
}
BENCHMARK(BM_sqrt_velu_route_scalar)->Arg(499)->Arg(1009);
BENCHMARK(BM_sqrt_velu_route_avx512ifma)->Arg(499)->Arg(1009);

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
      ec_curve_a24_t B;
      kps_t(slot, in().K[slot], in().A24);
      xisog_t(B, slot, in().A24);
      if (!j_invariant_is(B, jr, ji)) ready[slot] = -2;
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

  // "<base>/<l>" or "<base>/<l>/<n>" (snprintf: GCC 12 misreads chained std::string sums as overlaps)
  auto arg = [](const char* base, int l, int n = -1) {
    char buf[64];
    if (n < 0) std::snprintf(buf, sizeof buf, "%s/%d", base, l);
    else std::snprintf(buf, sizeof buf, "%s/%d/%d", base, l, n);
    return std::string(buf);
  };
  std::printf("\nChains with three points pushed (2^126: 63 steps of degree 4; 3^78: 78 of degree 3):\n");
  for (int l : {2, 3}) {
    const int steps = l == 2 ? 63 : 78;
    const double mul = get(arg("BM_chain_mul", l)) / M;
    const double eval = (get(arg("BM_chain_points", l, 8)) - get(arg("BM_chain_points", l, 0))) / (8.0 * steps * M);
    std::printf("  %d^%-3d strategy %8.0f M   plain %8.0f M", l, chain_e(l), get(arg("BM_chain_strategy", l)) / M,
                get(arg("BM_chain_plain", l)) / M);
    if (get(arg("BM_chain_pari", l)) > 0) std::printf("   PARI %12.0f M", get(arg("BM_chain_pari", l)) / M);
    std::printf("\n         cost model: multiplication %.2f M, evaluation %.2f M (ratio %.2f; the tables use %.2f)\n",
                mul, eval, mul / eval,
                l == 2 ? double(isogeny_detail::CHAIN4_MUL) / isogeny_detail::CHAIN4_EVAL
                       : double(isogeny_detail::CHAIN3_MUL) / isogeny_detail::CHAIN3_EVAL);
    const auto& st = l == 2 ? isogeny_detail::CHAIN4_STRATEGY.cost : isogeny_detail::CHAIN3_STRATEGY.cost;
    const isogeny_detail::chain_counts_t cnt =
        isogeny_detail::chain_count(l == 2 ? isogeny_detail::CHAIN4_STRATEGY.split : isogeny_detail::CHAIN3_STRATEGY.split,
                                  steps, false);
    const long m_unit = l == 2 ? isogeny_detail::CHAIN4_MUL : isogeny_detail::CHAIN3_MUL;
    const long e_unit = l == 2 ? isogeny_detail::CHAIN4_EVAL : isogeny_detail::CHAIN3_EVAL;
    const double counted = double(cnt.muls * m_unit + cnt.evals * e_unit) / double(st[steps]);
    const double model = cnt.muls * mul + (cnt.evals + 3.0 * steps) * eval;
    std::printf("         %ld multiplications, %ld evaluations of strategy points: %.3f x the optimum;"
                " time %.3f x the model's (codomains and the first step's masked formulas included)\n",
                cnt.muls, cnt.evals, counted, get(arg("BM_chain_strategy", l)) / M / model);
  }

  std::printf("\nContext form / form without a context (the thread's default context), same run:\n");
  for (const char* name : {"BM_xisog_2", "BM_xeval_2", "BM_xisog_4", "BM_xeval_4", "BM_velu/0", "BM_velu/1",
                           "BM_velu/2", "BM_sqrt_velu/0", "BM_sqrt_velu/1", "BM_sqrt_velu/2",
                           "BM_sqrt_velu_sized/89", "BM_sqrt_velu_sized/499"}) {
    std::string with(name);
    with.insert(with.find('/') == std::string::npos ? with.size() : with.find('/'), "_ctx");
    if (get(name) > 0 && get(with) > 0)
      std::printf("  %-28s %10.1f ns %10.1f ns   %6.3f\n", name + 3, get(with), get(name), get(with) / get(name));
  }

  std::printf("\nRatios against targets:\n");
  for (int l : {2, 3}) {
    char what[64];
    const double st = get(arg("BM_chain_strategy", l)), r = get(arg("BM_chain_plain", l)) / st;
    std::snprintf(what, sizeof what, "%d^%d chain: plain / strategy", l, chain_e(l));
    std::printf("  %-44s %9.1f  (target >= 5: %s)\n", what, r, r >= 5 ? "met" : "MISSED");
    if (get(arg("BM_chain_pari", l)) > 0) {
      const double q = get(arg("BM_chain_pari", l)) / st;
      std::snprintf(what, sizeof what, "%d^%d chain: PARI / strategy", l, chain_e(l));
      std::printf("  %-44s %9.1f  (target >= 200: %s)\n", what, q, q >= 200 ? "met" : "MISSED");
    }
  }
  if (get("BM_pari_isogeny/1") > 0 && get("BM_velu/1") > 0) {
    const double r = get("BM_pari_isogeny/1") / get("BM_velu/1");
    std::printf("  %-44s %9.1f  (target >= 100: %s)\n", "PARI isogeny 13 / Velu 13", r, r >= 100 ? "met" : "MISSED");
  } else {
    std::printf("  PARI isogeny 13 / Velu 13: skipped (libpari not found at configure time)\n");
  }
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
