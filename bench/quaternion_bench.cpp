// bench_quaternion: the quaternion algebra of E0 on an ideal I = O0 alpha + O0 N of norm
// N = 2^126 3^78 (about p) and K = O0 gamma + O0 2^126, with PARI's routines on the same inputs as
// peers, all in one run. After the table it prints the ratios against their targets:
//   Hermite form of I's 4 x 8 generator matrix, product I K, norm of I: PARI / ours >= 20
//   LLL reduction of I under its norm form: PARI's qflllgram on the same Gram matrix / ours >= 1
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/reduction.hpp>
#if ISO254_HAVE_PARI
#include "bench/quaternion_bench_pari.hpp"
#endif

using namespace iso254;
using iso254_bench::Timings;

namespace {

std::string text(const ibz_t& z) {
  char* s = mpz_get_str(nullptr, 10, z);
  std::string out(s);
  void (*release)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(s, out.size() + 1);
  return out;
}

// alpha = x + y i + z j + w k with z = x, w = y (mod N), x = 1 (mod 6), y even: N | nrd(alpha),
// alpha primitive at 2 and 3 (as in the tests), from GMP's seeded generator.
void alpha_for(quat_elem_t& alpha, gmp_randstate_t rs, const ibz_t& N) {
  ibz_t c[4], t;
  for (auto& z : c) ibz_init(z);
  ibz_init(t);
  mpz_urandomb(c[0], rs, 250);
  mpz_mul_ui(c[0], c[0], 6);
  mpz_add_ui(c[0], c[0], 1);
  mpz_urandomb(c[1], rs, 250);
  mpz_mul_2exp(c[1], c[1], 1);
  for (int n = 2; n < 4; n++) {
    mpz_urandomb(t, rs, 30);
    ibz_mul(t, t, N);
    ibz_add(c[n], c[n - 2], t);
  }
  ibz_set(t, 1);
  (void)quat_elem_set(alpha, t, c[0], c[1], c[2], c[3]);
  ibz_finalize(t);
  for (auto& z : c) ibz_finalize(z);
}

// The inputs: I, K, and I's generators g alpha, N g over the basis g of O0, as a 4 x 8 integer
// matrix over the denominator 2.
struct Inputs {
  quat_left_ideal_t I, K;
  std::vector<__mpz_struct> gens;  // row-major 4 x 8, owned
  ibz_t two;
  bool ok = false;

  Inputs() {
    quat_left_ideal_init(I);
    quat_left_ideal_init(K);
    ibz_init(two);
    ibz_set(two, 2);
    gmp_randstate_t rs;
    gmp_randinit_mt(rs);
    gmp_randseed_ui(rs, 254);
    quat_elem_t alpha, gamma, g[4], x;
    for (auto* e : {&alpha, &gamma, &x}) quat_elem_init(*e);
    for (auto& e : g) quat_elem_init(e);
    alpha_for(alpha, rs, TORSION_PLUS_23POWER);
    alpha_for(gamma, rs, TORSION_PLUS_2POWER);
    ok = quat_left_ideal_create(I, alpha, TORSION_PLUS_23POWER) &&
         quat_left_ideal_create(K, gamma, TORSION_PLUS_2POWER);
    (void)quat_elem_set_si(g[0], 1, 1, 0, 0, 0);
    (void)quat_elem_set_si(g[1], 1, 0, 1, 0, 0);
    (void)quat_elem_set_si(g[2], 2, 0, 1, 1, 0);
    (void)quat_elem_set_si(g[3], 2, 1, 0, 0, 1);
    gens.resize(32);
    for (auto& z : gens) mpz_init(&z);
    for (int c = 0; c < 8; c++) {
      if (c < 4)
        quat_elem_mul(x, g[c], alpha);
      else
        quat_elem_scalar_mul_ibz(x, TORSION_PLUS_23POWER, g[c - 4]);
      for (int r = 0; r < 4; r++) {
        mpz_mul_2exp(&gens[r * 8 + c], x.coord[r], 1);
        mpz_divexact(&gens[r * 8 + c], &gens[r * 8 + c], x.denom);
      }
    }
    for (auto* e : {&alpha, &gamma, &x}) quat_elem_finalize(*e);
    for (auto& e : g) quat_elem_finalize(e);
    gmp_randclear(rs);
  }
  const ibz_t* matrix() const { return reinterpret_cast<const ibz_t*>(gens.data()); }
};

const Inputs& in() {
  static const Inputs inputs;
  return inputs;
}

bool ready(benchmark::State& state) {
  if (!in().ok) state.SkipWithError("the inputs are no ideals of the expected norms");
  return in().ok;
}

void BM_quat_elem_mul(benchmark::State& state) {
  if (!ready(state)) return;
  quat_elem_t x, y;
  quat_elem_init(x);
  quat_elem_init(y);
  quat_lattice_basis_elem(x, in().I.lattice, 3);
  quat_lattice_basis_elem(y, in().K.lattice, 2);
  for (auto _ : state) {
    quat_elem_mul(x, x, y);
    (void)quat_elem_set_si(x, 2, 3, 5, 7, 9);  // keep the operands' size fixed
  }
  quat_elem_finalize(y);
  quat_elem_finalize(x);
}
BENCHMARK(BM_quat_elem_mul);

void BM_quat_hnf(benchmark::State& state) {
  if (!ready(state)) return;
  quat_lattice_t L;
  quat_lattice_init(L);
  for (auto _ : state) benchmark::DoNotOptimize(quat_lattice_from_matrix(L, in().two, in().matrix(), 8));
  if (!quat_lattice_equal(L, in().I.lattice)) state.SkipWithError("the Hermite form is not I's");
  quat_lattice_finalize(L);
}
BENCHMARK(BM_quat_hnf);

void BM_quat_lattice_mul(benchmark::State& state) {
  if (!ready(state)) return;
  quat_lattice_t L;
  quat_lattice_init(L);
  for (auto _ : state) quat_lattice_mul(L, in().I.lattice, in().K.lattice);
  quat_lattice_finalize(L);
}
BENCHMARK(BM_quat_lattice_mul);

void BM_quat_ideal_norm(benchmark::State& state) {
  if (!ready(state)) return;
  ibq_t n;
  ibq_init(n);
  for (auto _ : state) benchmark::DoNotOptimize(quat_lattice_norm_over_O0(n, in().I.lattice));
  ibq_finalize(n);
}
BENCHMARK(BM_quat_ideal_norm);

void BM_quat_lll(benchmark::State& state) {
  if (!ready(state)) return;
  quat_elem_t b[4];
  for (auto& e : b) quat_elem_init(e);
  for (auto _ : state) quat_left_ideal_reduce(b, in().I);
  for (auto& e : b) quat_elem_finalize(e);
}
BENCHMARK(BM_quat_lll);

void BM_quat_least_norm(benchmark::State& state) {
  if (!ready(state)) return;
  quat_elem_t x;
  quat_elem_init(x);
  ibq_t q;
  ibq_init(q);
  for (auto _ : state) quat_left_ideal_least_norm(x, q, in().I);
  ibq_finalize(q);
  quat_elem_finalize(x);
}
BENCHMARK(BM_quat_least_norm);

void BM_quat_left_order(benchmark::State& state) {
  if (!ready(state)) return;
  quat_lattice_t L;
  quat_lattice_init(L);
  for (auto _ : state) quat_lattice_right_order(L, in().I.lattice);
  quat_lattice_finalize(L);
}
BENCHMARK(BM_quat_left_order)->Name("BM_quat_right_order");

void BM_quat_equivalent(benchmark::State& state) {
  if (!ready(state)) return;
  // J = I beta for a beta of 100-bit coordinates.
  quat_elem_t beta, found;
  quat_elem_init(beta);
  quat_elem_init(found);
  (void)quat_elem_set_si(beta, 3, 1234567, -7654321, 5, 11);
  quat_left_ideal_t J;
  quat_left_ideal_init(J);
  (void)quat_left_ideal_mul_elem(J, in().I, beta);
  for (auto _ : state) benchmark::DoNotOptimize(quat_left_ideal_equivalent(found, in().I, J));
  quat_left_ideal_finalize(J);
  quat_elem_finalize(found);
  quat_elem_finalize(beta);
}
BENCHMARK(BM_quat_equivalent)->Unit(benchmark::kMicrosecond);

#if ISO254_HAVE_PARI
// GP text of a lattice: its basis over 1, i, j, k divided by its denominator.
std::string lattice_text(const quat_lattice_t& L) {
  std::string s = "[";
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) s += text(L.basis[r][c]) + (c < 3 ? "," : r < 3 ? ";" : "]");
  return s + "/" + text(L.denom);
}

bool pari_ready() {
  static int state = 0;
  if (state == 0 && in().ok) {
    std::string M = "[";
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 8; c++) M += text(*(in().matrix() + r * 8 + c)) + (c < 7 ? "," : r < 3 ? ";" : "]");
    state = iso254_bench::pari_quat_setup(lattice_text(in().I.lattice), lattice_text(in().K.lattice), M)
                ? 1
                : -1;
    if (state == 1) {
      // Both sides must compute the same product.
      quat_lattice_t L;
      quat_lattice_init(L);
      quat_lattice_mul(L, in().I.lattice, in().K.lattice);
      if (!iso254_bench::pari_quat_product_is(lattice_text(L))) state = -2;
      quat_lattice_finalize(L);
    }
  }
  return state == 1;
}

template <void (*Run)()>
void BM_pari(benchmark::State& state) {
  if (!pari_ready()) {
    state.SkipWithError("PARI setup failed or its product differs from ours");
    return;
  }
  for (auto _ : state) Run();
}
BENCHMARK(BM_pari<iso254_bench::pari_quat_hnf_run>)->Name("BM_pari_quat_hnf");
BENCHMARK(BM_pari<iso254_bench::pari_quat_lattice_mul_run>)->Name("BM_pari_quat_lattice_mul");
BENCHMARK(BM_pari<iso254_bench::pari_quat_ideal_norm_run>)->Name("BM_pari_quat_ideal_norm");
BENCHMARK(BM_pari<iso254_bench::pari_quat_lll_run>)->Name("BM_pari_quat_lll");
#endif

void print_ratios(const Timings& ns) {
  struct Row {
    const char *what, *ours, *peer;
    double target;
  } rows[] = {{"Hermite form, 4 x 8 generators", "BM_quat_hnf", "BM_pari_quat_hnf", 20},
              {"lattice product I K", "BM_quat_lattice_mul", "BM_pari_quat_lattice_mul", 20},
              {"ideal norm", "BM_quat_ideal_norm", "BM_pari_quat_ideal_norm", 20},
              {"LLL under the norm form", "BM_quat_lll", "BM_pari_quat_lll", 1}};
  std::printf("\nPARI / ours (target):\n");
  for (const Row& r : rows) {
    const auto a = ns.find(r.ours), b = ns.find(r.peer);
    if (a == ns.end() || b == ns.end()) {
      std::printf("  %-32s not measured\n", r.what);
      continue;
    }
    const double ratio = b->second / a->second;
    std::printf("  %-32s %8.1f  (>= %g: %s)\n", r.what, ratio, r.target,
                ratio >= r.target ? "met" : "missed");
  }
}

}  // namespace

int main(int argc, char** argv) { return iso254_bench::run_benchmarks(argc, argv, print_ratios); }
