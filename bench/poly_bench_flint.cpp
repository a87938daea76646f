// FLINT peers of bench_poly: GF(p^2) as fq with modulus x^2 + 1, polynomial products with
// fq_poly_mul, fq_poly_mul_KS and fq_poly_mul_univariate, and a product tree of linear leaves
// with the same split as ours.
#include <flint/fq_poly.h>

#include <vector>

#include "bench/flint_support.hpp"
#include "bench/poly_bench.hpp"

namespace {

using iso254_bench::flint_field;

// A random polynomial of exactly len coefficients (nonzero leading one).
void random_poly(fq_poly_t f, slong len) {
  iso254_bench::FlintField& F = flint_field();
  fq_t c;
  fq_init(c, F.ctx);
  for (slong i = 0; i < len; i++) {
    if (i == len - 1)
      fq_rand_not_zero(c, F.rnd, F.ctx);
    else
      fq_rand(c, F.rnd, F.ctx);
    fq_poly_set_coeff(f, i, c, F.ctx);
  }
  fq_clear(c, F.ctx);
}

using MulFn = void (*)(fq_poly_t, const fq_poly_t, const fq_poly_t, const fq_ctx_t);

void run_mul(benchmark::State& state, MulFn mul) {
  iso254_bench::FlintField& F = flint_field();
  const slong len = state.range(0);
  fq_poly_t f, g, h;
  fq_poly_init(f, F.ctx);
  fq_poly_init(g, F.ctx);
  fq_poly_init(h, F.ctx);
  random_poly(f, len);
  random_poly(g, len);
  for (auto _ : state) {
    mul(h, f, g, F.ctx);
    benchmark::DoNotOptimize(h->coeffs);
  }
  polybench::report_units(state);
  fq_poly_clear(f, F.ctx);
  fq_poly_clear(g, F.ctx);
  fq_poly_clear(h, F.ctx);
}

void BM_flint_fq_poly_mul(benchmark::State& state) { run_mul(state, fq_poly_mul); }
void BM_flint_fq_poly_mul_KS(benchmark::State& state) { run_mul(state, fq_poly_mul_KS); }
void BM_flint_fq_poly_mul_univariate(benchmark::State& state) { run_mul(state, fq_poly_mul_univariate); }
BENCHMARK(BM_flint_fq_poly_mul)->Apply(polybench::product_lengths)->Apply(polybench::long_lengths);
BENCHMARK(BM_flint_fq_poly_mul_KS)->Apply(polybench::product_lengths)->Apply(polybench::long_lengths);
BENCHMARK(BM_flint_fq_poly_mul_univariate)
    ->Apply(polybench::product_lengths)
    ->Apply(polybench::long_lengths);

// Product tree: node over n leaves = left (first n - n/2) * right (last n/2), every node kept
// until the whole tree is released, as in ours.
void build(std::vector<fq_poly_struct>& nodes, int root, const std::vector<fq_poly_struct>& leaves, int first,
           int n) {
  iso254_bench::FlintField& F = flint_field();
  fq_poly_struct* node = &nodes[static_cast<std::size_t>(root)];
  fq_poly_init(node, F.ctx);
  if (n == 1) {
    fq_poly_set(node, &leaves[static_cast<std::size_t>(first)], F.ctx);
    return;
  }
  const int nl = n - n / 2;
  build(nodes, 2 * root + 1, leaves, first, nl);
  build(nodes, 2 * root + 2, leaves, first + nl, n / 2);
  fq_poly_mul(node, &nodes[static_cast<std::size_t>(2 * root + 1)], &nodes[static_cast<std::size_t>(2 * root + 2)],
              F.ctx);
}

void clear(std::vector<fq_poly_struct>& nodes, int root, int n) {
  if (n != 1) {
    clear(nodes, 2 * root + 1, n - n / 2);
    clear(nodes, 2 * root + 2, n / 2);
  }
  fq_poly_clear(&nodes[static_cast<std::size_t>(root)], flint_field().ctx);
}

void BM_flint_product_tree_LENFeq2(benchmark::State& state) {
  iso254_bench::FlintField& F = flint_field();
  const int n = static_cast<int>(state.range(0));
  std::vector<fq_poly_struct> leaves(static_cast<std::size_t>(n));
  for (auto& l : leaves) {
    fq_poly_init(&l, F.ctx);
    random_poly(&l, 2);
  }
  int cap = 1;
  while (cap < n) cap *= 2;
  std::vector<fq_poly_struct> nodes(static_cast<std::size_t>(2 * cap));
  for (auto _ : state) {
    build(nodes, 0, leaves, 0, n);
    benchmark::DoNotOptimize(nodes[0].coeffs);
    clear(nodes, 0, n);
  }
  polybench::report_units(state);
  for (auto& l : leaves) fq_poly_clear(&l, F.ctx);
}
BENCHMARK(BM_flint_product_tree_LENFeq2)->Apply(polybench::tree_sizes);

}  // namespace
