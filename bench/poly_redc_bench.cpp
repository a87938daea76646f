// Reciprocals, reduction and multipoint evaluation over GF(p^2).
//
// For n linear leaves (x - x_j) and a polynomial g of degree n, one run times:
//   - the scaled remainder tree: tree setup (product tree + root reciprocal, done once per tree,
//     as the isogeny layer does per kernel), the multieval_scaled descent alone, evaluation (root
//     reduction, root series, descent), and setup plus evaluation;
//   - the unscaled remainder tree: tree setup (product tree + reciprocal tree), evaluation, both;
//   - Horner's rule at the n points (n^2 multiplications);
// The peer, FLINT's fast multipoint evaluation, is in poly_redc_bench_flint.cpp. Every result is
// also reported in units of one fp2_mul (counter "fp2_mul", bench/poly_bench.hpp).
#include "bench/poly_bench.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>

using namespace iso254;

namespace {

using Poly = std::vector<fp2_t>;

// A repeatable stream of field elements (raw patterns below 2^253 < p are valid elements).
class Elements {
 public:
  fp2_t next() {
    fp2_t a;
    for (int k = 0; k < 4; k++) {
      a.re.limb[k] = step();
      a.im.limb[k] = step();
    }
    a.re.limb[3] >>= 3;
    a.im.limb[3] >>= 3;
    return a;
  }
  Poly poly(int n) {
    Poly f(n);
    for (auto& a : f) a = next();
    return f;
  }

 private:
  std::uint64_t step() {  // splitmix64
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint64_t s_ = 0x1234;
};

int tree_capacity(int n) {
  int depth = 0;
  while ((1 << depth) < n) depth++;
  return (1 << (depth + 1)) - 1;
}

// n points x_j, the flat linear leaves x - x_j, and a polynomial of degree n.
struct Instance {
  Poly xs, leaves, g;
  explicit Instance(int n) {
    Elements e;
    xs = e.poly(n);
    leaves.resize(2 * n);
    fp2_t one;
    fp_mont_setone(one.re);
    fp_set(one.im, 0);
    for (int j = 0; j < n; j++) {
      fp2_neg(leaves[2 * j], xs[j]);
      leaves[2 * j + 1] = one;
    }
    g = e.poly(n + 1);
  }
};

// Product tree of the leaves plus the root reciprocal of precision max(d, leng - d).
struct ScaledSetup {
  int n;
  std::vector<fp2_t*> ptree;
  std::vector<int> deg;
  Poly R;
  fp2_t c;
  ScaledSetup(const Instance& in, int leng)
      : n(static_cast<int>(in.xs.size())), ptree(tree_capacity(n)), deg(tree_capacity(n)) {
    product_tree_LENFeq2(ptree.data(), deg.data(), 0, in.leaves.data(), n);
    const int d = deg[0];
    Poly rev(ptree[0], ptree[0] + d + 1);
    std::reverse(rev.begin(), rev.end());
    R.resize(std::max(d, leng - d));
    reciprocal(R.data(), c, rev.data(), d + 1, static_cast<int>(R.size()));
  }
  ~ScaledSetup() { clear_tree(ptree.data(), 0, n); }
  ScaledSetup(const ScaledSetup&) = delete;
  ScaledSetup& operator=(const ScaledSetup&) = delete;
};

// Root reduction, root series and the descent: one value per leaf.
void scaled_evaluate(fp2_t* out, const ScaledSetup& s, const Poly& g, Poly& r) {
  const int d = s.deg[0];
  poly_redc(r.data(), g.data(), static_cast<int>(g.size()), s.ptree[0], d + 1, s.R.data(), s.c);
  std::reverse(r.begin(), r.end());
  poly_mul_middle(r.data(), r.data(), d, s.R.data(), d);
  std::reverse(r.begin(), r.end());
  multieval_scaled(out, r.data(), s.ptree.data(), s.deg.data(), 0, s.n);
}

struct UnscaledSetup {
  int n;
  std::vector<fp2_t*> ptree;
  std::vector<int> deg;
  std::vector<fp2_t*> R;
  Poly A;
  UnscaledSetup(const Instance& in, int leng)
      : n(static_cast<int>(in.xs.size())),
        ptree(tree_capacity(n)),
        deg(tree_capacity(n)),
        R(tree_capacity(n)),
        A(tree_capacity(n)) {
    product_tree_LENFeq2(ptree.data(), deg.data(), 0, in.leaves.data(), n);
    reciprocal_tree(R.data(), A.data(), leng, ptree.data(), deg.data(), 0, n);
  }
  ~UnscaledSetup() {
    clear_tree(R.data(), 0, n);
    clear_tree(ptree.data(), 0, n);
  }
  UnscaledSetup(const UnscaledSetup&) = delete;
  UnscaledSetup& operator=(const UnscaledSetup&) = delete;
};

void BM_reciprocal(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Elements e;
  const Poly f = e.poly(n);
  Poly h(n);
  fp2_t c;
  for (auto _ : state) {
    reciprocal(h.data(), c, f.data(), n, n);
    benchmark::DoNotOptimize(h.data());
    benchmark::DoNotOptimize(c);
  }
  polybench::report_units(state);
}
BENCHMARK(BM_reciprocal)->DenseRange(1, 8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256);

// g of 2L - 1 coefficients modulo f of L (the balanced case), reciprocal precomputed.
void BM_poly_redc(benchmark::State& state) {
  const int lenf = static_cast<int>(state.range(0));
  const int leng = 2 * lenf - 1;
  Elements e;
  const Poly f = e.poly(lenf);
  const Poly g = e.poly(leng);
  Poly rev(f.rbegin(), f.rend());
  Poly R(leng - lenf + 1), h(lenf - 1);
  fp2_t c;
  reciprocal(R.data(), c, rev.data(), lenf, static_cast<int>(R.size()));
  for (auto _ : state) {
    poly_redc(h.data(), g.data(), leng, f.data(), lenf, R.data(), c);
    benchmark::DoNotOptimize(h.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_poly_redc)->DenseRange(2, 8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256);

#define LEAF_COUNTS Apply(polybench::tree_sizes)

void BM_multieval_scaled_setup(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ScaledSetup s(in, static_cast<int>(in.g.size()));
    benchmark::DoNotOptimize(s.R.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_scaled_setup)->LEAF_COUNTS;

void BM_multieval_scaled_eval(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  const ScaledSetup s(in, static_cast<int>(in.g.size()));
  Poly out(in.xs.size()), r(s.deg[0]);
  for (auto _ : state) {
    scaled_evaluate(out.data(), s, in.g, r);
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_scaled_eval)->LEAF_COUNTS;

// The multieval_scaled routine alone: the descent from a given root series.
void BM_multieval_scaled_descent(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  const ScaledSetup s(in, static_cast<int>(in.g.size()));
  const int n = static_cast<int>(in.xs.size());
  Poly out(n), r(s.deg[0]);
  scaled_evaluate(out.data(), s, in.g, r);  // leaves the root series in r
  for (auto _ : state) {
    multieval_scaled(out.data(), r.data(), s.ptree.data(), s.deg.data(), 0, n);
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_scaled_descent)->LEAF_COUNTS;

void BM_multieval_scaled_total(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  Poly out(in.xs.size()), r(in.xs.size());
  for (auto _ : state) {
    const ScaledSetup s(in, static_cast<int>(in.g.size()));
    scaled_evaluate(out.data(), s, in.g, r);
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_scaled_total)->LEAF_COUNTS;

void BM_multieval_unscaled_setup(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UnscaledSetup s(in, static_cast<int>(in.g.size()));
    benchmark::DoNotOptimize(s.A.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_unscaled_setup)->LEAF_COUNTS;

void BM_multieval_unscaled_eval(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  const int leng = static_cast<int>(in.g.size());
  const UnscaledSetup s(in, leng);
  Poly out(in.xs.size());
  for (auto _ : state) {
    multieval_unscaled(out.data(), in.g.data(), leng, s.R.data(), s.A.data(), s.ptree.data(),
                       s.deg.data(), 0, s.n);
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_unscaled_eval)->LEAF_COUNTS;

void BM_multieval_unscaled_total(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  const int leng = static_cast<int>(in.g.size());
  Poly out(in.xs.size());
  for (auto _ : state) {
    const UnscaledSetup s(in, leng);
    multieval_unscaled(out.data(), in.g.data(), leng, s.R.data(), s.A.data(), s.ptree.data(),
                       s.deg.data(), 0, s.n);
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_unscaled_total)->LEAF_COUNTS;

void BM_multieval_horner(benchmark::State& state) {
  const Instance in(static_cast<int>(state.range(0)));
  const int n = static_cast<int>(in.xs.size());
  const int leng = static_cast<int>(in.g.size());
  Poly out(n);
  for (auto _ : state) {
    for (int j = 0; j < n; j++) {
      fp2_t acc = in.g[leng - 1];
      for (int i = leng - 2; i >= 0; i--) {
        fp2_mul(acc, acc, in.xs[j]);
        fp2_add(acc, acc, in.g[i]);
      }
      out[j] = acc;
    }
    benchmark::DoNotOptimize(out.data());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_multieval_horner)->LEAF_COUNTS;

}  // namespace
