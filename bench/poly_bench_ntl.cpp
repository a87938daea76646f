// NTL peers of bench_poly: GF(p^2) as ZZ_pE with modulus x^2 + 1, ZZ_pEX products and a product
// tree of linear leaves with the same split as ours.
#include <NTL/ZZ.h>
#include <NTL/ZZ_p.h>
#include <NTL/ZZ_pE.h>
#include <NTL/ZZ_pEX.h>
#include <NTL/ZZ_pX.h>

#include <vector>

#include "bench/poly_bench.hpp"

namespace {

// Installs NTL's global moduli once. ZZ_p::init has to come first, because the coefficients of m
// are already residues mod p.
void init_field() {
  static bool done = false;
  if (done) return;
  done = true;
  NTL::ZZ p = NTL::power(NTL::ZZ(3), 78) * 13 * NTL::power2_ZZ(126) - 1;
  NTL::ZZ_p::init(p);
  NTL::ZZ_pX m;
  // SetCoeff without a value sets the coefficient to 1, giving x^2 + 1; it is irreducible because
  // p is 3 mod 4.
  NTL::SetCoeff(m, 2);
  NTL::SetCoeff(m, 0);
  NTL::ZZ_pE::init(m);
}

NTL::ZZ_pEX random_poly(long len) {
  NTL::ZZ_pEX f;
  for (long i = 0; i < len; i++) {
    NTL::ZZ_pE c = NTL::random_ZZ_pE();
    // A zero leading coefficient would be stripped and shorten the polynomial, so it is replaced
    // by 1.
    if (i == len - 1 && NTL::IsZero(c)) c = 1;
    NTL::SetCoeff(f, i, c);
  }
  return f;
}

void BM_ntl_ZZ_pEX_mul(benchmark::State& state) {
  init_field();
  const long len = state.range(0);
  const NTL::ZZ_pEX f = random_poly(len), g = random_poly(len);
  NTL::ZZ_pEX h;
  for (auto _ : state) {
    NTL::mul(h, f, g);
    benchmark::DoNotOptimize(h.rep.elts());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_ntl_ZZ_pEX_mul)->Apply(polybench::product_lengths)->Apply(polybench::long_lengths);

// Fills the subtree at root in heap order, children before their product. The left child takes the
// larger half: 5 leaves split into 3 and 2. The reference to node stays valid because nodes is
// never resized here.
void build(std::vector<NTL::ZZ_pEX>& nodes, int root, const std::vector<NTL::ZZ_pEX>& leaves, int first, int n) {
  NTL::ZZ_pEX& node = nodes[static_cast<std::size_t>(root)];
  if (n == 1) {
    node = leaves[static_cast<std::size_t>(first)];
    return;
  }
  const int nl = n - n / 2;
  build(nodes, 2 * root + 1, leaves, first, nl);
  build(nodes, 2 * root + 2, leaves, first + nl, n / 2);
  NTL::mul(node, nodes[static_cast<std::size_t>(2 * root + 1)], nodes[static_cast<std::size_t>(2 * root + 2)]);
}

void BM_ntl_product_tree_LENFeq2(benchmark::State& state) {
  init_field();
  const int n = static_cast<int>(state.range(0));
  std::vector<NTL::ZZ_pEX> leaves;
  for (int j = 0; j < n; j++) leaves.push_back(random_poly(2));
  // Rounding n up to a power of two bounds the tree's depth: n = 5 gives cap = 8 and 16 entries,
  // while the deepest possible index is 14.
  int cap = 1;
  while (cap < n) cap *= 2;
  for (auto _ : state) {
    // Constructed inside the loop so that each iteration's time includes allocating and freeing
    // the nodes, while the leaves are made beforehand.
    std::vector<NTL::ZZ_pEX> nodes(static_cast<std::size_t>(2 * cap));  // released with the tree
    build(nodes, 0, leaves, 0, n);
    benchmark::DoNotOptimize(nodes[0].rep.elts());
  }
  polybench::report_units(state);
}
BENCHMARK(BM_ntl_product_tree_LENFeq2)->Apply(polybench::tree_sizes);

}  // namespace
