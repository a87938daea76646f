// bench_ec: the x-only formulas and ladders, the GF(p^2) operations they are priced in, PARI's
// ellmul as the peer of the single-scalar ladder, and the ladders' plain routes (the steps of their
// algorithms without the masks for the exceptional differences, reference/ladder_routes.hpp);
// the canonical torsion bases (search and hint) on a curve of the class reached by a chain, with
// PARI's random-point route as their peer; the pairings of the full 2- and 3-power orders on the
// bases of E0 with PARI's ellweilpairing and elltatepairing (raised to (p^2 - 1)/n) as peers; E0's
// endomorphisms on its basis of E0[2^126] and the Montgomery models of that curve, with PARI's
// routes; all in one run. After the table it prints each
// operation as a multiple of fp2_mul and the ratios against their targets:
//   xDBLADD / (8 fp2_mul + 4 fp2_sqr + 8 fp2_add)   <= 1.15
//   xMUL    / (256 xDBLADD)                          <= 1.05
//   xDBLMUL / (256 (xDBLv2 + 2 ec_add))              <= 1.05
//   each ladder / its plain route                    <= 1.01 (xMUL, xMULv2), 1.05 (the others)
//   PARI ellmul / xMUL                               >= 20
//   PARI basis route / canonical basis (search)      >= 30 (E[2^126] and E[3^78])
//   canonical basis: search / hint                   >= 5
//   reduced Tate pairing (2^126, 3^78) / xMUL        <= 0.5
//   Weil pairing (2^126, 3^78) / xMUL                <= 0.9
//   PARI's pairing / ours (each of the four)         >= 30
//   E0 endomorphism on a basis / (3 ec_biscalar_mul) <= 1 (its ladders run over 126 bits)
//   kernel of an endomorphism / ec_biscalar_mul      <= 1.2
//   canonical model and isomorphism / fp2_sqrt       <= 3
//   PARI route / ours (endomorphisms, kernels, canonical model, isomorphism) >= 30
// On a shared machine the ratios are only as steady as the timings; for figures, pin the process and
// interleave repetitions:
//   taskset -c 2 bench_ec --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true   (one command line)
// (the ratios then use the medians).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "bench/bench_support.hpp"
#include "reference/ladder_routes.hpp"
#include <iso254/ec/basis.hpp>
#include <iso254/ec/compression.hpp>
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/pairing.hpp>
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/isomorphism.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>
#if ISO254_HAVE_PARI
#include "bench/ec_bench_pari.hpp"
#endif

using namespace iso254;
using iso254_bench::Timings;

namespace {

// E0: y^2 = x^3 + x; a random point on it, a second one and their difference; fixed 256-bit scalars.
struct Inputs {
  ec_curve_t E;
  ec_curve_a24_t A24;
  ec_point_t P, Q, PQ;
  fp2_t a, b;
  std::uint64_t k[4], l[4];

  Inputs() {
    std::mt19937_64 gen(2024);
    auto rnd = [&gen]() { return iso254_bench::random_fp2(gen); };
    ec_curve_set_start(E);
    ec_curve_to_A24(A24, E);
    P = point_on_curve(rnd);
    Q = point_on_curve(rnd);
    PQ.x = rnd();  // the timings do not depend on PQ being x(P - Q)
    PQ.z = P.z;
    a = rnd();
    b = rnd();
    for (auto& w : k) w = gen();
    for (auto& w : l) w = gen();
    k[3] |= 1ull << 63;
    l[3] |= 1ull << 63;
  }

  template <class Rnd>
  ec_point_t point_on_curve(Rnd& rnd) {
    for (;;) {
      ec_point_t R;
      R.x = rnd();
      fp2_set(R.z, 1);
      fp2_tomont(R.z, R.z);
      fp2_t f;
      fp2_sqr(f, R.x);
      fp2_add(f, f, R.z);
      fp2_mul(f, f, R.x);  // x^3 + x
      if (fp2_is_square(f)) return R;
    }
  }
};

const Inputs& in() {
  static const Inputs inputs;
  return inputs;
}

void BM_fp2_mul(benchmark::State& state) { iso254_bench::time_fp2_mul(state, in().a, in().b); }
void BM_fp2_sqr(benchmark::State& state) { iso254_bench::time_fp2_sqr(state, in().a); }
void BM_fp2_add(benchmark::State& state) { iso254_bench::time_fp2_add(state, in().a, in().b); }

void BM_xDBL(benchmark::State& state) {
  ec_point_t R = in().P;
  for (auto _ : state) {
    xDBL(R, R, in().E);
    benchmark::DoNotOptimize(R);
  }
}

void BM_xDBLv2(benchmark::State& state) {
  ec_point_t R = in().P;
  for (auto _ : state) {
    xDBLv2(R, R, in().A24);
    benchmark::DoNotOptimize(R);
  }
}

void BM_ec_add(benchmark::State& state) {
  ec_point_t R = in().P;
  for (auto _ : state) {
    ec_add(R, R, in().Q, in().PQ);
    benchmark::DoNotOptimize(R);
  }
}

void BM_xDBLADD(benchmark::State& state) {
  ec_point_t R0 = in().P, R1 = in().Q;
  for (auto _ : state) {
    xDBLADD(R0, R1, R0, R1, in().PQ, in().A24);
    benchmark::DoNotOptimize(R0);
    benchmark::DoNotOptimize(R1);
  }
}

void BM_xMUL(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    xMUL(R, in().P, in().k, in().E);
    benchmark::DoNotOptimize(R);
  }
}

void BM_xMULv2_256(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    xMULv2(R, in().P, in().k, 256, in().A24);
    benchmark::DoNotOptimize(R);
  }
}

void BM_ec_ladder3pt(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    ec_ladder3pt(R, in().k, in().P, in().Q, in().PQ, in().E);
    benchmark::DoNotOptimize(R);
  }
}

void BM_xDBLMUL(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    xDBLMUL(R, in().P, in().k, in().Q, in().l, in().PQ, in().E);
    benchmark::DoNotOptimize(R);
  }
}

void BM_ec_biscalar_mul(benchmark::State& state) {
  const ec_basis_t B{in().P, in().Q, in().PQ};
  ec_point_t R;
  for (auto _ : state) {
    ec_biscalar_mul(R, in().E, in().k, in().l, B);
    benchmark::DoNotOptimize(R);
  }
}

// Compression on E0's canonical basis of E[2^126] (given, as for several points on one curve):
// one point compressed (a logarithm) and decompressed (a double-scalar ladder), next to the
// logarithm and the ladder alone on the same point.
struct CompressionInputs {
  ec_basis_t B;
  ec_basis_hint_t hint;
  ec_point_t R;
  ec_point_coeffs_t c;
  CompressionInputs() {
    if (!ec_basis_2_vartime(B, hint, in().E)) std::abort();
    ec_biscalar_mul(R, in().E, in().k, in().l, B);
    if (!ec_point_compress_2_vartime(c, R, in().E, B, hint)) std::abort();
  }
};
const CompressionInputs& compression() {
  static const CompressionInputs inputs;
  return inputs;
}

void BM_ec_dlog_2(benchmark::State& state) {
  const CompressionInputs& x = compression();
  std::uint64_t a[4], b[4];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ec_dlog_2(a, b, x.B, x.R, in().E));
    benchmark::DoNotOptimize(a);
  }
}

void BM_ec_point_compress_2(benchmark::State& state) {
  const CompressionInputs& x = compression();
  ec_point_coeffs_t c;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ec_point_compress_2_vartime(c, x.R, in().E, x.B, x.hint));
    benchmark::DoNotOptimize(c);
  }
}

void BM_ec_point_decompress_2(benchmark::State& state) {
  const CompressionInputs& x = compression();
  ec_point_t R;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ec_point_decompress_2(R, x.c, in().E, x.B));
    benchmark::DoNotOptimize(R);
  }
}

// Decompression from the hint alone: the basis regenerated, then the ladder.
void BM_ec_point_decompress_2_from_hint(benchmark::State& state) {
  const CompressionInputs& x = compression();
  ec_point_t R;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ec_point_decompress_2(R, x.c, in().E));
    benchmark::DoNotOptimize(R);
  }
}

// The plain routes, on the same inputs.
void BM_xMUL_route(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    ladder_routes::xmul(R, in().P, in().k, 256, in().A24);
    benchmark::DoNotOptimize(R);
  }
}

void BM_ec_ladder3pt_route(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    ladder_routes::ladder3pt(R, in().k, in().P, in().Q, in().PQ, in().A24);
    benchmark::DoNotOptimize(R);
  }
}

void BM_xDBLMUL_route(benchmark::State& state) {
  ec_point_t R;
  for (auto _ : state) {
    ladder_routes::xdblmul(R, in().P, in().k, in().Q, in().l, in().PQ, in().E);
    benchmark::DoNotOptimize(R);
  }
}

// A curve of the class away from E0: the codomain of the 2^126-chain of E0 with kernel
// P2 + [k]Q2 for a fixed random k, in A24 form and as (A : C) scaled by that form.
struct ClassCurve {
  ec_curve_a24_t A24;
  ec_curve_t E;

  ClassCurve() {
    ec_curve_a24_t start;
    ec_curve_set_start_a24(start);
    ec_basis_t B;
    ec_basis_load_2_torsion(B);
    std::mt19937_64 gen(126);
    std::uint64_t k[4];
    for (auto& w : k) w = gen();
    ec_point_t K;
    isogeny_kernel_from_basis(K, B, k, start);
    if (!isogeny_chain_2(A24, nullptr, 0, start, K, 126)) std::abort();
    ec_curve_from_A24(E, A24);
  }
};

const ClassCurve& class_curve() {
  static const ClassCurve c;
  return c;
}

using basis_search = bool (*)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_t&);
using basis_from_hint = bool (*)(ec_basis_t&, const ec_curve_t&, const ec_basis_hint_t&);

// Times the search, or the hint route on the search's hint, after checking once that both give
// the same records.
void time_basis(benchmark::State& state, basis_search search, basis_from_hint from_hint, bool hinted) {
  const ec_curve_t& E = class_curve().E;
  ec_basis_t B, H;
  ec_basis_hint_t hint;
  if (!search(B, hint, E) || !from_hint(H, E, hint) || std::memcmp(&B, &H, sizeof B) != 0) {
    state.SkipWithError("the search and the hint disagree");
    return;
  }
  for (auto _ : state) {
    const bool ok = hinted ? from_hint(H, E, hint) : search(H, hint, E);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(H);
  }
}

void BM_ec_basis_2_vartime(benchmark::State& state) {
  time_basis(state, ec_basis_2_vartime, ec_basis_2_from_hint_vartime, false);
}
void BM_ec_basis_2_from_hint_vartime(benchmark::State& state) {
  time_basis(state, ec_basis_2_vartime, ec_basis_2_from_hint_vartime, true);
}
void BM_ec_basis_3_vartime(benchmark::State& state) {
  time_basis(state, ec_basis_3_vartime, ec_basis_3_from_hint_vartime, false);
}
void BM_ec_basis_3_from_hint_vartime(benchmark::State& state) {
  time_basis(state, ec_basis_3_vartime, ec_basis_3_from_hint_vartime, true);
}

// The pairings on the bases of E0: the full orders 2^126 and 3^78 (one ladder for the Tate pairing;
// the Weil pairing as a power of it), and the Weil pairing of 2^125 and 3^77 on the multiples of the
// bases (the two-ladder route of the smaller orders), and the shared loop of three Tate pairings.
struct PairingInputs {
  ec_curve_t E;
  ec_basis_t B[2];      // E0[2^126], E0[3^78]
  ec_basis_t small[2];  // [2]B[0] in E0[2^125], [3]B[1] in E0[3^78 / 3]
  ec_point_t Qs[2][3], PQs[2][3];

  PairingInputs() {
    ec_curve_set_start(E);
    ec_basis_load_2_torsion(B[0]);
    ec_basis_load_3_torsion(B[1]);
    ec_curve_a24_t A24;
    ec_curve_to_A24(A24, E);
    for (int i = 0; i < 2; i++) {
      ec_point_t* s[3] = {&small[i].P, &small[i].Q, &small[i].PQ};
      const ec_point_t* b[3] = {&B[i].P, &B[i].Q, &B[i].PQ};
      for (int j = 0; j < 3; j++) {
        if (i == 0) {
          xDBL(*s[j], *b[j], E);
        } else {
          xTPL(*s[j], *b[j], A24);
        }
      }
      // The second arguments Q, P + Q and P - Q, with the differences x(P - Q), x(-Q) and x(Q).
      ec_point_t PplusQ;
      ec_add(PplusQ, B[i].P, B[i].Q, B[i].PQ);
      const ec_point_t q[3] = {B[i].Q, PplusQ, B[i].PQ}, d[3] = {B[i].PQ, B[i].Q, B[i].Q};
      for (int j = 0; j < 3; j++) {
        Qs[i][j] = q[j];
        PQs[i][j] = d[j];
      }
    }
  }
};

const PairingInputs& pin() {
  static const PairingInputs inputs;
  return inputs;
}

using PairingFn = bool (*)(fp2_t&, const ec_point_t&, const ec_point_t&, const ec_point_t&, int,
                           const ec_curve_t&);

void time_pairing(benchmark::State& state, PairingFn f, const ec_basis_t& B, int e) {
  fp2_t w;
  for (auto _ : state) {
    if (!f(w, B.P, B.Q, B.PQ, e, pin().E)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(w);
  }
}

void BM_ec_tate_pairing_2(benchmark::State& state) {
  time_pairing(state, ec_tate_pairing_2, pin().B[0], EC_PAIRING_MAX_E2);
}
void BM_ec_tate_pairing_3(benchmark::State& state) {
  time_pairing(state, ec_tate_pairing_3, pin().B[1], EC_PAIRING_MAX_E3);
}
void BM_ec_weil_pairing_2(benchmark::State& state) {
  time_pairing(state, ec_weil_pairing_2, pin().B[0], EC_PAIRING_MAX_E2);
}
void BM_ec_weil_pairing_3(benchmark::State& state) {
  time_pairing(state, ec_weil_pairing_3, pin().B[1], EC_PAIRING_MAX_E3);
}
void BM_ec_weil_pairing_2_two_ladders(benchmark::State& state) {
  time_pairing(state, ec_weil_pairing_2, pin().small[0], EC_PAIRING_MAX_E2 - 1);
}
void BM_ec_weil_pairing_3_two_ladders(benchmark::State& state) {
  time_pairing(state, ec_weil_pairing_3, pin().small[1], EC_PAIRING_MAX_E3 - 1);
}

using MultiFn = bool (*)(fp2_t*, const ec_point_t&, const ec_point_t*, const ec_point_t*,
                         std::size_t, int, const ec_curve_t&);

void time_multi(benchmark::State& state, MultiFn f, int i, int e) {
  fp2_t t[3];
  for (auto _ : state) {
    if (!f(t, pin().B[i].P, pin().Qs[i], pin().PQs[i], 3, e, pin().E)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(t);
  }
}

void BM_ec_tate_pairing_2_multi_3(benchmark::State& state) {
  time_multi(state, ec_tate_pairing_2_multi, 0, EC_PAIRING_MAX_E2);
}
void BM_ec_tate_pairing_3_multi_3(benchmark::State& state) {
  time_multi(state, ec_tate_pairing_3_multi, 1, EC_PAIRING_MAX_E3);
}

BENCHMARK(BM_fp2_mul);
BENCHMARK(BM_fp2_sqr);
BENCHMARK(BM_fp2_add);
BENCHMARK(BM_xDBL);
BENCHMARK(BM_xDBLv2);
BENCHMARK(BM_ec_add);
BENCHMARK(BM_xDBLADD);
BENCHMARK(BM_xMUL);
BENCHMARK(BM_xMULv2_256);
BENCHMARK(BM_ec_ladder3pt);
BENCHMARK(BM_xDBLMUL);
BENCHMARK(BM_ec_biscalar_mul);
BENCHMARK(BM_xMUL_route);
BENCHMARK(BM_ec_ladder3pt_route);
BENCHMARK(BM_xDBLMUL_route);
BENCHMARK(BM_ec_basis_2_vartime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_dlog_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_point_compress_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_point_decompress_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_point_decompress_2_from_hint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_basis_2_from_hint_vartime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_basis_3_vartime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_basis_3_from_hint_vartime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_tate_pairing_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_tate_pairing_3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_weil_pairing_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_weil_pairing_3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_weil_pairing_2_two_ladders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_weil_pairing_3_two_ladders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_tate_pairing_2_multi_3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_tate_pairing_3_multi_3)->Unit(benchmark::kMicrosecond);

// E0's endomorphisms on the basis of E0[2^126]: an element of norm 2^126 * odd (the first kernel
// of tests/vectors/endomorphisms.txt, eight-word two's complement), and the x-only basis.
ec_endo_t kernel_element() {
  return {{0x989a925c32a56dc8, 0x6d06f9653b19406a, 1, 0, 0, 0, 0, 0},
          {0x3642ed424ebafbbf, 0xfb8dcd85d956e1c8, ~2ull + 1, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull},
          {~0ull - 0x1e, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull},
          {0x10, 0, 0, 0, 0, 0, 0, 0}};
}

void BM_ec_endo_matrix_2(benchmark::State& state) {
  const ec_endo_t alpha = kernel_element();
  ec_matrix_t M;
  for (auto _ : state) {
    const bool ok = ec_endo_matrix_2(M, alpha);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(M);
  }
}

// From the element: its matrix, then the three ladders.
void BM_ec_endo_image_basis_2(benchmark::State& state) {
  const ec_endo_t alpha = kernel_element();
  ec_matrix_t M;
  ec_basis_t B;
  for (auto _ : state) {
    const bool ok = ec_endo_matrix_2(M, alpha);
    ec_endo_image_basis_2(B, M);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(B);
  }
}

void BM_ec_endo_kernel_2(benchmark::State& state) {
  const ec_endo_t alpha = kernel_element();
  ec_matrix_t M;
  ec_point_t K;
  for (auto _ : state) {
    const bool ok = ec_endo_matrix_2(M, alpha) && ec_endo_kernel_2(K, M, 126);
    if (!ok) state.SkipWithError("the element's kernel is not cyclic");
    benchmark::DoNotOptimize(K);
  }
}

// The canonical model and isomorphisms on the curve of the canonical-basis benchmarks, priced in
// square roots of GF(p^2).
void BM_fp2_sqrt(benchmark::State& state) {
  fp2_t a;
  fp2_sqr(a, in().a);
  for (auto _ : state) {
    fp2_t r = a;
    fp2_sqrt(r);
    benchmark::DoNotOptimize(r);
  }
}

void BM_ec_curve_canonical_vartime(benchmark::State& state) {
  ec_curve_t C;
  ec_isom_t iso;
  for (auto _ : state) {
    const bool ok = ec_curve_canonical_vartime(C, iso, class_curve().E);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(iso);
  }
}

// From the curve onto its canonical model.
void BM_ec_isomorphism_vartime(benchmark::State& state) {
  ec_curve_t C;
  ec_isom_t iso;
  if (!ec_curve_canonical_vartime(C, iso, class_curve().E)) std::abort();
  for (auto _ : state) {
    const bool ok = ec_isomorphism_vartime(iso, class_curve().E, C);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(iso);
  }
}

BENCHMARK(BM_ec_endo_matrix_2);
BENCHMARK(BM_ec_endo_image_basis_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_endo_kernel_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fp2_sqrt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_curve_canonical_vartime)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ec_isomorphism_vartime)->Unit(benchmark::kMicrosecond);

#if ISO254_HAVE_PARI
// The same curve, point and scalar as BM_xMUL, with full points over PARI's finite-field type.
void BM_pari_ellmul(benchmark::State& state) {
  static bool ready = false;
  ec_point_t P = in().P;
  ec_normalize(P);
  fp2_t x;
  fp2_frommont(x, P.x);
  if (!ready) {
    if (!iso254_bench::pari_ellmul_setup(x.re.limb, x.im.limb, in().k)) {
      state.SkipWithError("PARI rejected the point");
      return;
    }
    ready = true;
  }
  // Both compute the same x([k]P).
  std::uint64_t re[4], im[4];
  iso254_bench::pari_ellmul_run(re, im);
  ec_point_t R;
  xMUL(R, in().P, in().k, in().E);
  ec_normalize(R);
  fp2_t rx;
  fp2_frommont(rx, R.x);
  for (int i = 0; i < 4; i++) {
    if (re[i] != rx.re.limb[i] || im[i] != rx.im.limb[i]) {
      state.SkipWithError("PARI and xMUL disagree");
      return;
    }
  }
  for (auto _ : state) {
    iso254_bench::pari_ellmul_run(re, im);
    benchmark::DoNotOptimize(re);
  }
}
BENCHMARK(BM_pari_ellmul)->Unit(benchmark::kMicrosecond);

// PARI's route to a basis of E[2^126] (E[3^78]) on the curve of the canonical-basis benchmarks.
void time_pari_basis(benchmark::State& state, long l) {
  static bool ready = false;
  if (!ready) {
    ec_curve_t E = class_curve().E;
    fp2_inv_vartime(E.C);
    fp2_t A;
    fp2_mul(A, E.A, E.C);
    fp2_frommont(A, A);
    iso254_bench::pari_basis_setup(A.re.limb, A.im.limb);
    ready = true;
  }
  for (auto _ : state) {
    if (!iso254_bench::pari_basis_run(l)) {
      state.SkipWithError("PARI found no basis");
      return;
    }
  }
}

void BM_pari_basis_2(benchmark::State& state) { time_pari_basis(state, 2); }
void BM_pari_basis_3(benchmark::State& state) { time_pari_basis(state, 3); }
BENCHMARK(BM_pari_basis_2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pari_basis_3)->Unit(benchmark::kMillisecond);
// PARI's pairings on the full points of the same basis (slot 0: 2^126, slot 1: 3^78), after a check
// that they give our values.
void time_pari_pairing(benchmark::State& state, int slot, bool weil) {
  static bool ready[2] = {false, false};
  const ec_basis_t& B = pin().B[slot];
  const int l = slot == 0 ? 2 : 3, e = slot == 0 ? EC_PAIRING_MAX_E2 : EC_PAIRING_MAX_E3;
  if (!ready[slot]) {
    std::uint64_t xs[6][4];
    const ec_point_t* pts[3] = {&B.P, &B.Q, &B.PQ};
    for (int j = 0; j < 3; j++) {
      ec_point_t R = *pts[j];
      ec_normalize(R);
      fp2_t x;
      fp2_frommont(x, R.x);
      for (int w = 0; w < 4; w++) {
        xs[2 * j][w] = x.re.limb[w];
        xs[2 * j + 1][w] = x.im.limb[w];
      }
    }
    if (!iso254_bench::pari_pairing_setup(slot, xs, l, e)) {
      state.SkipWithError("PARI rejected the points");
      return;
    }
    ready[slot] = true;
  }
  const PairingFn ours = weil ? (slot == 0 ? ec_weil_pairing_2 : ec_weil_pairing_3)
                              : (slot == 0 ? ec_tate_pairing_2 : ec_tate_pairing_3);
  fp2_t w;
  if (!ours(w, B.P, B.Q, B.PQ, e, pin().E)) return state.SkipWithError("refused");
  fp2_frommont(w, w);
  auto run = [&](std::uint64_t re[4], std::uint64_t im[4]) {
    if (weil) {
      iso254_bench::pari_weil_run(slot, re, im);
    } else {
      iso254_bench::pari_tate_reduced_run(slot, re, im);
    }
  };
  std::uint64_t re[4], im[4];
  run(re, im);
  for (int i = 0; i < 4; i++) {
    if (re[i] != w.re.limb[i] || im[i] != w.im.limb[i]) return state.SkipWithError("PARI disagrees");
  }
  for (auto _ : state) {
    run(re, im);
    benchmark::DoNotOptimize(re);
  }
}

void BM_pari_ellweilpairing_2(benchmark::State& state) { time_pari_pairing(state, 0, true); }
void BM_pari_elltatepairing_2(benchmark::State& state) { time_pari_pairing(state, 0, false); }
void BM_pari_ellweilpairing_3(benchmark::State& state) { time_pari_pairing(state, 1, true); }
void BM_pari_elltatepairing_3(benchmark::State& state) { time_pari_pairing(state, 1, false); }
BENCHMARK(BM_pari_ellweilpairing_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pari_elltatepairing_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pari_ellweilpairing_3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pari_elltatepairing_3)->Unit(benchmark::kMicrosecond);

// x of a point as plain (re, im) words, for the comparisons with PARI.
void plain_x(std::uint64_t re[4], std::uint64_t im[4], ec_point_t P) {
  ec_normalize(P);
  fp2_t x;
  fp2_frommont(x, P.x);
  for (int i = 0; i < 4; i++) {
    re[i] = x.re.limb[i];
    im[i] = x.im.limb[i];
  }
}

bool same_words(const std::uint64_t a[4], const std::uint64_t b[4]) {
  return std::memcmp(a, b, 32) == 0;
}

// PARI's routes on the inputs of BM_ec_endo_image_basis_2 and BM_ec_endo_kernel_2, checked once
// against ours.
bool pari_endo_ready() {
  static int ready = 0;
  if (ready != 0) return ready > 0;
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  std::uint64_t x[3][2][4], G[3][2][2][4], c[4][4] = {};
  const ec_point_t* pts[3] = {&B.P, &B.Q, &B.PQ};
  for (int n = 0; n < 3; n++) plain_x(x[n][0], x[n][1], *pts[n]);
  const ec_matrix_t* gens[3] = {&EC_ENDO_E0_2.i, &EC_ENDO_E0_2.i_plus_j_half, &EC_ENDO_E0_2.one_plus_k_half};
  for (int n = 0; n < 3; n++) std::memcpy(G[n], gens[n]->m, sizeof G[n]);
  // The O0 coordinates of kernel_element(): (a - d)/2, (b - c)/2, c, d modulo 2^126.
  const ec_endo_t alpha = kernel_element();
  __extension__ typedef unsigned __int128 u128;
  auto low = [](const std::uint64_t* w) { return (static_cast<u128>(w[1]) << 64) | w[0]; };
  const u128 mask = (static_cast<u128>(1) << 126) - 1;
  const u128 v[4] = {((low(alpha.a) - low(alpha.d)) >> 1) & mask, ((low(alpha.b) - low(alpha.c)) >> 1) & mask,
                     low(alpha.c) & mask, low(alpha.d) & mask};
  for (int n = 0; n < 4; n++) {
    c[n][0] = static_cast<std::uint64_t>(v[n]);
    c[n][1] = static_cast<std::uint64_t>(v[n] >> 64);
  }
  iso254_bench::pari_endo_setup(x, G, c);
  ec_matrix_t M;
  ec_basis_t image;
  ec_point_t K;
  if (!ec_endo_matrix_2(M, alpha) || !ec_endo_kernel_2(K, M, 126)) std::abort();
  ec_endo_image_basis_2(image, M);
  std::uint64_t want_re[4], want_im[4], re[4], im[4];
  plain_x(want_re, want_im, image.P);
  iso254_bench::pari_endo_image_run(re, im);
  bool ok = same_words(re, want_re) && same_words(im, want_im);
  plain_x(want_re, want_im, K);
  iso254_bench::pari_endo_kernel_run(re, im);
  ok = ok && same_words(re, want_re) && same_words(im, want_im);
  ready = ok ? 1 : -1;
  return ok;
}

void BM_pari_endo_image_basis_2(benchmark::State& state) {
  if (!pari_endo_ready()) {
    state.SkipWithError("PARI and ec_endo_image_basis_2 / ec_endo_kernel_2 disagree");
    return;
  }
  std::uint64_t re[4], im[4];
  for (auto _ : state) iso254_bench::pari_endo_image_run(re, im);
}

void BM_pari_endo_kernel_2(benchmark::State& state) {
  if (!pari_endo_ready()) {
    state.SkipWithError("PARI and ec_endo_image_basis_2 / ec_endo_kernel_2 disagree");
    return;
  }
  std::uint64_t re[4], im[4];
  for (auto _ : state) iso254_bench::pari_endo_kernel_run(re, im);
}
BENCHMARK(BM_pari_endo_image_basis_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pari_endo_kernel_2)->Unit(benchmark::kMicrosecond);

// PARI's models of the curve of BM_ec_curve_canonical_vartime, the target of the isomorphism its
// canonical model; checked once against ours.
bool pari_models_ready() {
  static int ready = 0;
  if (ready != 0) return ready > 0;
  ec_curve_t E = class_curve().E, C;
  ec_isom_t iso;
  if (!ec_curve_canonical_vartime(C, iso, E)) std::abort();
  fp2_inv_vartime(E.C);
  fp2_t A, A2, r;
  fp2_mul(A, E.A, E.C);
  fp2_frommont(A, A);
  fp2_frommont(A2, C.A);
  fp2_frommont(r, iso.r);
  iso254_bench::pari_models_setup(A.re.limb, A.im.limb, A2.re.limb, A2.im.limb);
  std::uint64_t re[4], im[4];
  iso254_bench::pari_canonical_run(re, im);
  bool ok = same_words(re, A2.re.limb) && same_words(im, A2.im.limb);
  ok = ok && iso254_bench::pari_isomorphism_run(re, im) && same_words(re, r.re.limb) && same_words(im, r.im.limb);
  ready = ok ? 1 : -1;
  return ok;
}

void BM_pari_canonical(benchmark::State& state) {
  if (!pari_models_ready()) {
    state.SkipWithError("PARI and ec_curve_canonical_vartime disagree");
    return;
  }
  std::uint64_t re[4], im[4];
  for (auto _ : state) iso254_bench::pari_canonical_run(re, im);
}

void BM_pari_isomorphism(benchmark::State& state) {
  if (!pari_models_ready()) {
    state.SkipWithError("PARI and ec_curve_canonical_vartime disagree");
    return;
  }
  std::uint64_t re[4], im[4];
  for (auto _ : state) benchmark::DoNotOptimize(iso254_bench::pari_isomorphism_run(re, im));
}
BENCHMARK(BM_pari_canonical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pari_isomorphism)->Unit(benchmark::kMillisecond);
#endif

void print_ratios(const Timings& ns) {
  auto get = [&ns](const char* name) { return iso254_bench::timing(ns, name); };
  const double M = get("BM_fp2_mul"), S = get("BM_fp2_sqr"), a = get("BM_fp2_add");
  if (M <= 0) return;
  std::printf("\nIn multiples of fp2_mul (%.1f ns):\n", M);
  for (const char* name : {"BM_fp2_sqr", "BM_fp2_add", "BM_xDBL", "BM_xDBLv2", "BM_ec_add", "BM_xDBLADD",
                           "BM_xMUL", "BM_xMULv2_256", "BM_ec_ladder3pt", "BM_xDBLMUL",
                           "BM_ec_biscalar_mul", "BM_xMUL_route", "BM_ec_ladder3pt_route",
                           "BM_xDBLMUL_route", "BM_pari_ellmul", "BM_ec_basis_2_vartime",
                           "BM_ec_basis_2_from_hint_vartime", "BM_ec_basis_3_vartime",
                           "BM_ec_basis_3_from_hint_vartime", "BM_pari_basis_2", "BM_pari_basis_3",
                           "BM_ec_tate_pairing_2",
                           "BM_ec_tate_pairing_3", "BM_ec_weil_pairing_2", "BM_ec_weil_pairing_3",
                           "BM_ec_weil_pairing_2_two_ladders", "BM_ec_weil_pairing_3_two_ladders",
                           "BM_ec_tate_pairing_2_multi_3", "BM_ec_tate_pairing_3_multi_3",
                           "BM_ec_endo_matrix_2", "BM_ec_endo_image_basis_2", "BM_ec_endo_kernel_2",
                           "BM_fp2_sqrt", "BM_ec_curve_canonical_vartime", "BM_ec_isomorphism_vartime"}) {
    if (get(name) > 0) std::printf("  %-18s %10.2f M\n", name + 3, get(name) / M);
  }
  std::printf("\nRatios against targets:\n");
  auto line = [](const char* what, double ratio, const char* cmp, double target) {
    const bool ok = cmp[0] == '<' ? ratio <= target : ratio >= target;
    std::printf("  %-44s %7.3f  (target %s %.2f: %s)\n", what, ratio, cmp, target, ok ? "met" : "MISSED");
  };
  const double dbladd = get("BM_xDBLADD");
  if (dbladd > 0) line("xDBLADD / (8M + 4S + 8a)", dbladd / (8 * M + 4 * S + 8 * a), "<=", 1.15);
  if (get("BM_xMUL") > 0 && dbladd > 0) line("xMUL / (256 xDBLADD)", get("BM_xMUL") / (256 * dbladd), "<=", 1.05);
  if (get("BM_xDBLMUL") > 0 && get("BM_xDBLv2") > 0 && get("BM_ec_add") > 0)
    line("xDBLMUL / (256 (xDBLv2 + 2 ec_add))",
         get("BM_xDBLMUL") / (256 * (get("BM_xDBLv2") + 2 * get("BM_ec_add"))), "<=", 1.05);
  auto route = [&](const char* what, const char* name, const char* plain, double target) {
    if (get(name) > 0 && get(plain) > 0) line(what, get(name) / get(plain), "<=", target);
  };
  route("xMUL / its plain route", "BM_xMUL", "BM_xMUL_route", 1.01);
  route("xMULv2 (256 bits) / the plain route", "BM_xMULv2_256", "BM_xMUL_route", 1.01);
  route("ec_ladder3pt / its plain route", "BM_ec_ladder3pt", "BM_ec_ladder3pt_route", 1.05);
  route("xDBLMUL / its plain route", "BM_xDBLMUL", "BM_xDBLMUL_route", 1.05);
  route("ec_biscalar_mul / the plain xDBLMUL route", "BM_ec_biscalar_mul", "BM_xDBLMUL_route", 1.05);
  const double compress = get("BM_ec_point_compress_2") + get("BM_ec_point_decompress_2");
  if (compress > 0 && get("BM_ec_dlog_2") > 0 && get("BM_ec_biscalar_mul") > 0) {
    line("point compression + decompression / (dlog + ladder)",
         compress / (get("BM_ec_dlog_2") + get("BM_ec_biscalar_mul")), "<=", 1.2);
  }
  if (get("BM_pari_ellmul") > 0 && get("BM_xMUL") > 0)
    line("PARI ellmul / xMUL", get("BM_pari_ellmul") / get("BM_xMUL"), ">=", 20);
  else
    std::printf("  PARI ellmul / xMUL: skipped (libpari not found at configure time)\n");
  for (const char* l : {"2", "3"}) {
    const std::string search = std::string("BM_ec_basis_") + l + "_vartime",
                      hint = std::string("BM_ec_basis_") + l + "_from_hint_vartime",
                      pari = std::string("BM_pari_basis_") + l;
    const std::string torsion = l[0] == '2' ? "E[2^126]" : "E[3^78]";
    if (get(pari.c_str()) > 0 && get(search.c_str()) > 0)
      line(("PARI basis route / canonical basis, " + torsion).c_str(),
           get(pari.c_str()) / get(search.c_str()), ">=", 30);
    if (get(search.c_str()) > 0 && get(hint.c_str()) > 0)
      line(("canonical basis, " + torsion + ": search / hint").c_str(),
           get(search.c_str()) / get(hint.c_str()), ">=", 5);
  }
  const double xmul = get("BM_xMUL");
  const struct {
    const char *what, *name, *pari;
    double target;
  } pairings[] = {
      {"reduced Tate pairing (2^126) / xMUL", "BM_ec_tate_pairing_2", "BM_pari_elltatepairing_2", 0.5},
      {"reduced Tate pairing (3^78) / xMUL", "BM_ec_tate_pairing_3", "BM_pari_elltatepairing_3", 0.5},
      {"Weil pairing (2^126) / xMUL", "BM_ec_weil_pairing_2", "BM_pari_ellweilpairing_2", 0.9},
      {"Weil pairing (3^78) / xMUL", "BM_ec_weil_pairing_3", "BM_pari_ellweilpairing_3", 0.9},
  };
  for (const auto& r : pairings) {
    if (get(r.name) <= 0 || xmul <= 0) continue;
    line(r.what, get(r.name) / xmul, "<=", r.target);
    char what[64];
    std::snprintf(what, sizeof what, "PARI / ours: %s", r.pari + 8);
    if (get(r.pari) > 0) line(what, get(r.pari) / get(r.name), ">=", 30);
  }
  const double bis = get("BM_ec_biscalar_mul");
  if (get("BM_ec_endo_image_basis_2") > 0 && bis > 0) {
    line("E0 endomorphism on a basis / 3 ec_biscalar_mul", get("BM_ec_endo_image_basis_2") / (3 * bis), "<=", 1);
    line("kernel of an endomorphism / ec_biscalar_mul", get("BM_ec_endo_kernel_2") / bis, "<=", 1.2);
  }
  if (get("BM_ec_curve_canonical_vartime") > 0 && get("BM_fp2_sqrt") > 0)
    line("canonical model and isomorphism / fp2_sqrt", get("BM_ec_curve_canonical_vartime") / get("BM_fp2_sqrt"),
         "<=", 3);
  for (const auto& [pari, ours] : {std::pair{"BM_pari_endo_image_basis_2", "BM_ec_endo_image_basis_2"},
                                   std::pair{"BM_pari_endo_kernel_2", "BM_ec_endo_kernel_2"},
                                   std::pair{"BM_pari_canonical", "BM_ec_curve_canonical_vartime"},
                                   std::pair{"BM_pari_isomorphism", "BM_ec_isomorphism_vartime"}})
    if (get(pari) > 0 && get(ours) > 0)
      line((std::string("PARI route / ") + (ours + 3)).c_str(), get(pari) / get(ours), ">=", 30);
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
