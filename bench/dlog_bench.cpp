// bench_dlog: the Jacobian formulas (the public ones on the Montgomery form and the internal
// short-Weierstrass ones the logarithms use), both discrete logarithms, the GF(p^2) operations
// they are priced in, and PARI's elllog as the peer, all in one run. After the table it prints
// each operation as a multiple of fp2_mul and the ratios against their targets:
//   PARI elllog (2^126) / ec_dlog_2   >= 50 and >= 110
//   PARI elllog (3^78)  / ec_dlog_3   >= 50 and >= 110
//   route by chunks / ec_dlog_2, ec_dlog_3   >= 2 (the logarithms through pairings against the
//                                            reference's route by chunks on Jacobian points)
// The peer solves the one-dimensional problem R = [a]P on the same basis point P (our logarithms
// solve the two-dimensional R = [a]P + [b]Q), so the ratio understates the advantage.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench/bench_support.hpp"
#include "ec/dlog_internal.hpp"
#include "ec/jacobian_sw.hpp"
#include "reference/dlog_ref.hpp"
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/jacobian.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#if ISO254_HAVE_PARI
#include "bench/dlog_bench_pari.hpp"
#endif

using namespace iso254;
using iso254_bench::mont_one;
using iso254_bench::Timings;

namespace {

constexpr int kPoints = 16;

using dlog_fn = bool (*)(std::uint64_t*, std::uint64_t*, const ec_basis_t&, const ec_point_t&,
                         const ec_curve_t&);

struct Inputs {
  std::mt19937_64 gen{4242};
  ec_curve_t E;
  ec_basis_t B2, B3;
  ec_point_t R2[kPoints], R3[kPoints];
  std::uint64_t a2[4], a3[4];  // the peer's scalars (below 2^126 and 3^78)
  fp2_t A, u, v;
  jac_point_t P, Q;  // random full points of E0 (orders with a large odd part: no chain ends at 0)

  fp2_t rnd() { return iso254_bench::random_fp2(gen); }
  jac_point_t point() {
    for (;;) {
      jac_point_t R;
      R.x = rnd();
      fp2_t f;
      fp2_sqr(f, R.x);
      fp2_add(f, f, mont_one());
      fp2_mul(f, f, R.x);
      if (!fp2_is_square(f)) continue;
      recover_y(R.y, R.x, A);
      R.z = mont_one();
      return R;
    }
  }
  Inputs() {
    ec_curve_set_start(E);
    A = E.A;
    ec_basis_load_2_torsion(B2);
    ec_basis_load_3_torsion(B3);
    for (int i = 0; i < kPoints; ++i) {
      std::uint64_t k[4] = {gen(), gen() >> 2, 0, 0}, l[4] = {gen(), gen() >> 2, 0, 0};
      xDBLMUL(R2[i], B2.P, k, B2.Q, l, B2.PQ, E);
      k[1] >>= 4;  // below 2^124 < 3^78
      l[1] >>= 4;
      xDBLMUL(R3[i], B3.P, k, B3.Q, l, B3.PQ, E);
    }
    a2[0] = gen(), a2[1] = gen() >> 2, a2[2] = a2[3] = 0;
    a3[0] = gen(), a3[1] = gen() >> 6, a3[2] = a3[3] = 0;
    u = rnd();
    v = rnd();
    P = point();
    Q = point();
  }
};

Inputs& in() {
  static Inputs inputs;
  return inputs;
}

void BM_fp2_mul(benchmark::State& state) { iso254_bench::time_fp2_mul(state, in().u, in().v); }
BENCHMARK(BM_fp2_mul);

void BM_fp2_sqr(benchmark::State& state) { iso254_bench::time_fp2_sqr(state, in().u); }
BENCHMARK(BM_fp2_sqr);

void BM_DBL(benchmark::State& state) {
  jac_point_t P = in().P;
  for (auto _ : state) DBL(P, P, in().A);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_DBL);

void BM_ADD(benchmark::State& state) {
  jac_point_t P = in().P;
  const jac_point_t Q = in().Q;
  for (auto _ : state) ADD(P, P, Q, in().A);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_ADD);

void BM_TPL(benchmark::State& state) {
  jac_point_t P = in().P;
  for (auto _ : state) TPL(P, P, in().A);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_TPL);

// The short-Weierstrass formulas of the logarithms, on the same point moved to that form.
struct SwInputs {
  ec_detail::sw_curve_t c = ec_detail::make_sw_curve(in().A);
  jac_point_t P, Q;
  ec_detail::sw_affine_t T;
  SwInputs() {
    ec_detail::sw_from_montgomery(P, in().P, c);
    ec_detail::sw_from_montgomery(Q, in().Q, c);
    ec_detail::sw_dbl(Q, Q, c);  // Z != 1
    T.x = P.x;  // in().P has Z = 1
    T.y = P.y;
    T.inf = false;
    ec_detail::sw_dbl(P, P, c);
  }
};
SwInputs& sw() {
  static SwInputs inputs;
  return inputs;
}

void BM_sw_dbl(benchmark::State& state) {
  jac_point_t P = sw().P;
  for (auto _ : state) ec_detail::sw_dbl(P, P, sw().c);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_sw_dbl);

// One doubling of a chain of 64 in modified Jacobian coordinates.
void BM_sw_dbl_chain(benchmark::State& state) {
  jac_point_t P = sw().P, out;
  for (auto _ : state) {
    ec_detail::sw_dbl_chain(&out, 0, P, 64, sw().c);
    P = out;
  }
  benchmark::DoNotOptimize(P);
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_sw_dbl_chain);

void BM_sw_add(benchmark::State& state) {
  jac_point_t P = sw().P;
  const jac_point_t Q = sw().Q;
  for (auto _ : state) ec_detail::sw_add(P, P, Q, sw().c);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_sw_add);

void BM_sw_madd(benchmark::State& state) {
  jac_point_t P = sw().Q;
  for (auto _ : state) ec_detail::sw_madd(P, P, sw().T, sw().c);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_sw_madd);

void BM_sw_tpl(benchmark::State& state) {
  jac_point_t P = sw().P;
  for (auto _ : state) ec_detail::sw_tpl(P, P, sw().c);
  benchmark::DoNotOptimize(P);
}
BENCHMARK(BM_sw_tpl);

void time_dlog(benchmark::State& state, dlog_fn dlog, const ec_basis_t& B, const ec_point_t* R) {
  std::uint64_t a[4], b[4];
  int i = 0;
  for (auto _ : state) {
    if (!dlog(a, b, B, R[i], in().E)) {
      state.SkipWithError("a point of the span was rejected");
      break;
    }
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    i = (i + 1) % kPoints;
  }
}

void BM_ec_dlog_2(benchmark::State& state) { time_dlog(state, ec_dlog_2, in().B2, in().R2); }
BENCHMARK(BM_ec_dlog_2)->Unit(benchmark::kMicrosecond);

void BM_ec_dlog_3(benchmark::State& state) { time_dlog(state, ec_dlog_3, in().B3, in().R3); }
BENCHMARK(BM_ec_dlog_3)->Unit(benchmark::kMicrosecond);

// The route by chunks on the public Jacobian operations (reference/dlog_ref.hpp), the tests'
// independent reference: the peer of the logarithms through pairings in the same run.
void BM_dlog_2_chunks(benchmark::State& state) {
  time_dlog(state, test::dlog_2_chunks, in().B2, in().R2);
}
BENCHMARK(BM_dlog_2_chunks)->Unit(benchmark::kMicrosecond);

void BM_dlog_3_chunks(benchmark::State& state) {
  time_dlog(state, test::dlog_3_chunks, in().B3, in().R3);
}
BENCHMARK(BM_dlog_3_chunks)->Unit(benchmark::kMicrosecond);

#if ISO254_HAVE_PARI
// elllog(E, [a]P, P, l^e) on the basis point P of our logarithm (x from the same table).
void pari_elllog(benchmark::State& state, int slot, const fp2_t& x_table, long l, long e,
                 const std::uint64_t a[4]) {
  static bool ready[2] = {false, false};
  if (!ready[slot]) {
    fp2_t x;
    fp2_tomont(x, x_table);
    fp2_frommont(x, x);  // reduced below p
    if (!iso254_bench::pari_elllog_setup(slot, x.re.limb, x.im.limb, l, e, a)) {
      state.SkipWithError("PARI rejected the point");
      return;
    }
    std::uint64_t got[4];
    iso254_bench::pari_elllog_run(slot, got);
    for (int i = 0; i < 4; ++i) {
      if (got[i] != a[i]) {
        state.SkipWithError("PARI's logarithm is not the scalar");
        return;
      }
    }
    ready[slot] = true;
  }
  std::uint64_t got[4];
  for (auto _ : state) {
    iso254_bench::pari_elllog_run(slot, got);
    benchmark::DoNotOptimize(got);
  }
}
void BM_pari_elllog_2(benchmark::State& state) { pari_elllog(state, 0, xP2, 2, 126, in().a2); }
void BM_pari_elllog_3(benchmark::State& state) { pari_elllog(state, 1, xP3, 3, 78, in().a3); }
BENCHMARK(BM_pari_elllog_2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pari_elllog_3)->Unit(benchmark::kMicrosecond);
#endif

void print_ratios(const Timings& ns) {
  auto get = [&ns](const char* name) { return iso254_bench::timing(ns, name); };
  const double M = get("BM_fp2_mul");
  if (M <= 0) return;
  std::printf("\nIn multiples of fp2_mul (%.1f ns):\n", M);
  for (const char* name :
       {"BM_fp2_sqr", "BM_DBL", "BM_ADD", "BM_TPL", "BM_sw_dbl", "BM_sw_add", "BM_sw_madd",
        "BM_sw_tpl", "BM_ec_dlog_2", "BM_ec_dlog_3", "BM_dlog_2_chunks", "BM_dlog_3_chunks",
        "BM_pari_elllog_2", "BM_pari_elllog_3"}) {
    if (get(name) > 0) std::printf("  %-30s %12.1f M\n", name + 3, get(name) / M);
  }
  std::printf("\nRatios against targets:\n");
  auto line = [](const char* what, double ratio, const char* cmp, double target) {
    const bool ok = cmp[0] == '<' ? ratio <= target : ratio >= target;
    std::printf("  %-44s %8.2f  (target %s %g: %s)\n", what, ratio, cmp, target, ok ? "met" : "MISSED");
  };
  for (const char* l : {"2", "3"}) {
    const std::string ours = std::string("BM_ec_dlog_") + l, peer = std::string("BM_dlog_") + l + "_chunks";
    if (get(ours.c_str()) > 0 && get(peer.c_str()) > 0) {
      line((std::string("route by chunks / ec_dlog_") + l).c_str(), get(peer.c_str()) / get(ours.c_str()),
           ">=", 2);
    }
  }
  if (get("BM_pari_elllog_2") > 0 && get("BM_ec_dlog_2") > 0) {
    line("PARI elllog 2^126 / ec_dlog_2", get("BM_pari_elllog_2") / get("BM_ec_dlog_2"), ">=", 50);
    line("PARI elllog 2^126 / ec_dlog_2", get("BM_pari_elllog_2") / get("BM_ec_dlog_2"), ">=", 110);
  } else {
    std::printf("  PARI elllog 2^126 / ec_dlog_2: skipped (libpari not found at configure time)\n");
  }
  if (get("BM_pari_elllog_3") > 0 && get("BM_ec_dlog_3") > 0) {
    line("PARI elllog 3^78 / ec_dlog_3", get("BM_pari_elllog_3") / get("BM_ec_dlog_3"), ">=", 50);
    line("PARI elllog 3^78 / ec_dlog_3", get("BM_pari_elllog_3") / get("BM_ec_dlog_3"), ">=", 110);
  } else
    std::printf("  PARI elllog 3^78 / ec_dlog_3: skipped (libpari not found at configure time)\n");
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
