// FLINT's fast multipoint evaluation over GF(p^2) (fq with modulus x^2 + 1), the peer of the
// remainder trees in poly_redc_bench.cpp: n random points, a random polynomial of degree n, the
// same leaf counts. Timed with its subproduct tree built inside the call (the like-for-like total)
// and with a prebuilt tree (evaluation only).
#include <flint/fq_poly.h>
#include <flint/fq_vec.h>

#include "bench/flint_support.hpp"
#include "bench/poly_bench.hpp"

namespace {

using iso254_bench::flint_field;

// n random points and a random polynomial of degree n.
struct FlintInstance {
  slong n;
  fq_struct* xs;
  fq_struct* ys;
  fq_poly_t g;
  flint_rand_t state;
  explicit FlintInstance(slong count) : n(count) {
    const auto& ctx = flint_field().ctx;
    flint_randinit(state);
    xs = _fq_vec_init(n, ctx);
    ys = _fq_vec_init(n, ctx);
    for (slong j = 0; j < n; j++) fq_rand(xs + j, state, ctx);
    fq_poly_init(g, ctx);
    for (slong i = 0; i <= n; i++) {
      fq_t a;
      fq_init(a, ctx);
      fq_rand(a, state, ctx);
      if (i == n && fq_is_zero(a, ctx)) fq_one(a, ctx);
      fq_poly_set_coeff(g, i, a, ctx);
      fq_clear(a, ctx);
    }
  }
  ~FlintInstance() {
    const auto& ctx = flint_field().ctx;
    fq_poly_clear(g, ctx);
    _fq_vec_clear(xs, n, ctx);
    _fq_vec_clear(ys, n, ctx);
    flint_randclear(state);
  }
  FlintInstance(const FlintInstance&) = delete;
  FlintInstance& operator=(const FlintInstance&) = delete;
};

void BM_multieval_flint_fast_total(benchmark::State& state) {
  FlintInstance in(state.range(0));
  const auto& ctx = flint_field().ctx;
  for (auto _ : state) {
    fq_poly_evaluate_fq_vec_fast(in.ys, in.g, in.xs, in.n, ctx);
    benchmark::DoNotOptimize(in.ys);
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_flint_fast_total)->Apply(polybench::tree_sizes);

void BM_multieval_flint_fast_eval(benchmark::State& state) {
  FlintInstance in(state.range(0));
  const auto& ctx = flint_field().ctx;
  fq_poly_struct** tree = _fq_poly_tree_alloc(in.n, ctx);
  _fq_poly_tree_build(tree, in.xs, in.n, ctx);
  for (auto _ : state) {
    _fq_poly_evaluate_fq_vec_fast_precomp(in.ys, in.g->coeffs, in.g->length, tree, in.n, ctx);
    benchmark::DoNotOptimize(in.ys);
  }
  _fq_poly_tree_free(tree, in.n, ctx);
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_flint_fast_eval)->Apply(polybench::tree_sizes);

}  // namespace
