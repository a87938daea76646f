// Constant-time check of the polynomial products under valgrind memcheck: the coefficients are
// secret, the lengths public. poly_mul runs on all of its routes (the Karatsuba recursion, the
// batched one on the leaf kernels in lanes, through their emulation, and from
// POLY_MUL_LONG_LENGTH the transforms), and so do poly_mul_low, poly_mul_middle and
// quasi_poly_mul_middle; the declassified products on poisoned inputs must equal those on clear
// inputs, and memcheck fails the run on any branch or memory index that depends on a coefficient.
//
// Usage: valgrind --error-exitcode=1 ct_poly [--leak-demo]
// --leak-demo branches on a poisoned coefficient on purpose (expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include "poly/poly_lanes.hpp"
#include "poly/poly_mul_internal.hpp"
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

using Poly = std::vector<fp2_t>;

std::uint64_t rng_state = 0x51f0c3a7e9d2846bULL;

Poly random_poly(int len) {
  Poly f(static_cast<std::size_t>(len));
  for (fp2_t& a : f) {
    for (auto& l : a.re.limb) l = ct::xorshift_next(rng_state);
    for (auto& l : a.im.limb) l = ct::xorshift_next(rng_state);
    fp2_tomont(a, a);
  }
  return f;
}

Poly poisoned_copy(const Poly& f) {
  Poly c = f;
  ct::poison(c.data(), c.size() * sizeof(fp2_t));
  return c;
}

// Runs op(out, f, g) on clear and on poisoned inputs and compares the declassified outputs.
template <class Op>
void run(const char* what, std::size_t out_len, const Poly& f, const Poly& g, Op op) {
  Poly want(out_len), got(out_len);
  op(want.data(), f, g);
  const Poly sf = poisoned_copy(f), sg = poisoned_copy(g);
  op(got.data(), sf, sg);
  ct::unpoison(got.data(), got.size() * sizeof(fp2_t));
  ct::check(std::memcmp(got.data(), want.data(), got.size() * sizeof(fp2_t)) == 0, what);
}

void check_products(std::initializer_list<int> lengths) {
  for (int len : lengths) {
    const Poly f = random_poly(len), g = random_poly(len + 3), g2 = random_poly(2 * len);
    const auto L = static_cast<std::size_t>(len);
    run("poly_mul", 2 * L + 2, f, g, [len](fp2_t* h, const Poly& a, const Poly& b) {
      poly_mul(h, a.data(), len, b.data(), len + 3);
    });
    run("poly_mul_low", L, f, g, [len](fp2_t* h, const Poly& a, const Poly& b) {
      poly_mul_low(h, len, a.data(), len, b.data(), len + 3);
    });
    run("poly_mul_middle", L, f, g2, [len](fp2_t* h, const Poly& a, const Poly& b) {
      poly_mul_middle(h, a.data(), len, b.data(), 2 * len);
    });
    run("quasi_poly_mul_middle", L, f, g2, [len](fp2_t* h, const Poly& a, const Poly& b) {
      quasi_poly_mul_middle(h, a.data(), len, b.data());
    });
  }
}

// The scalar route (memcheck's CPU has no AVX-512), then the batched one on the emulated leaf
// kernels at lengths that take each leaf length of the full, truncated and middle products
// (2 x 2, 4 x 4, 8 x 8), with last groups in the lanes and by the scalar recursion.
void check_all() {
  check_products({40, POLY_MUL_LONG_LENGTH});
  const auto* saved = poly_detail::set_products_lanes(&poly_detail::poly_lanes_emulated);
  check_products({13, 16, 18, 24, 36, 48});
  poly_detail::set_products_lanes(saved);
}

int leak_demo() {
  const Poly f = poisoned_copy(random_poly(2));
  Poly h(3);
  if (!fp2_is_zero(f[0])) poly_mul(h.data(), f.data(), 2, f.data(), 2);  // the secret branch
  ct::unpoison(h.data(), h.size() * sizeof(fp2_t));
  std::puts("ct_poly --leak-demo: branched on a secret coefficient; memcheck must report it");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_poly", "the polynomial products", leak_demo, check_all);
}
