// Constant-time check of the theta layer under valgrind memcheck: Kani's embedding of a 3^e-isogeny
// with a secret kernel scalar, the (2,2)-chain on the secret embedding (kernel bases and the curve
// C), and a secret point pushed through it; also a kernel whose codomain does not split, which the
// chain refuses by a flag computed alongside. Each case runs once on clear inputs and twice on
// poisoned copies: on the process's route (scalar under valgrind, whose CPU has no AVX-512) and
// with the chain's pair arithmetic on the emulated lanes, the kernel source of the native route;
// the declassified results must agree.
//
// Usage: valgrind --error-exitcode=1 ct_theta [--leak-demo]
// --leak-demo looks for the codomain's vanishing even theta constant with the variable-time search
// on a secret theta-null (expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/theta/chain.hpp>
#include <iso254/theta/kani.hpp>
#include "tests/ct/ct_harness.hpp"
#include "theta/chain_lanes.hpp"

using namespace iso254;
using ct::poisoned;

namespace {

struct Scalar {
  std::uint64_t w[4];
};

struct Result {
  theta_kani_t K;
  theta_chain_t F;
  ec_pair_t image;
  std::uint64_t ok;
};

bool compute_emulated(theta_chain_t& F, const ec_curve_t& E1, const ec_curve_t& E2, const theta_kernel_t& ker,
                      int n) {
  return theta_detail::theta_chain_compute_on(&theta_detail::theta_lanes_emulated, F, E1, E2, ker, n);
}

bool eval_emulated(ec_pair_t* pts, int npts, const theta_chain_t& F) {
  return theta_detail::theta_chain_eval_on(&theta_detail::theta_lanes_emulated, pts, npts, F);
}

struct Route {
  const char* name;
  bool (*compute)(theta_chain_t&, const ec_curve_t&, const ec_curve_t&, const theta_kernel_t&, int);
  bool (*eval)(ec_pair_t*, int, const theta_chain_t&);
};

constexpr Route kRoutes[] = {{"", theta_chain_compute, theta_chain_eval},
                             {" on the emulated lanes", compute_emulated, eval_emulated}};

// sigma = 3 + 2 i, 3^5 + 13 = 2^8.
Result run(const Route& route, const Scalar& k, const ec_point_t& R, bool break_kernel) {
  Result r{};
  bool ok = theta_kani_embed_3(r.K, k.w, 5, 3, 2, 8);
  if (break_kernel) std::swap(r.K.ker.K2.P, r.K.ker.K2.Q);
  ec_curve_t E0;
  ec_curve_set_start(E0);
  ok = route.compute(r.F, E0, r.K.C, r.K.ker, r.K.n) & ok;
  r.image.P1 = R;
  ec_init(r.image.P2);
  ok = route.eval(&r.image, 1, r.F) & ok;
  r.ok = static_cast<std::uint64_t>(ok);
  return r;
}

void check_all() {
  std::uint64_t state = 0x7e7a2022ULL;
  ec_basis_t B2;
  ec_basis_load_2_torsion(B2);
  for (bool broken : {false, true}) {
    Scalar k;
    for (auto& w : k.w) w = ct::xorshift_next(state);
    const Result want = run(kRoutes[0], k, B2.Q, broken);
    ct::check((want.ok != 0) == !broken, "theta chain arguments");
    for (const Route& route : kRoutes) {
      Result got = run(route, poisoned(k), poisoned(B2.Q), broken);
      char what[160];
      std::snprintf(what, sizeof what, "%s%s",
                    broken ? "theta_chain_compute (refused kernel)" : "Kani chain and evaluation", route.name);
      // Field by field: theta_kani_t ends in padding.
      ct::expect_same(got.K.C, want.K.C, what);
      ct::expect_same(got.K.ker, want.K.ker, what);
      ct::expect_same(got.K.n, want.K.n, what);
      ct::expect_same(got.F, want.F, what);
      ct::expect_same(got.image, want.image, what);
      ct::expect_same(got.ok, want.ok, what);
    }
  }
}

// The variable-time search for the vanishing constant on a secret theta-null.
int leak_demo() {
  theta_point_t t{};
  fp2_set_one(t.c[0]);
  t = poisoned(t);
  const int index = theta_vanishing_even_constant_vartime(t);
  std::printf("ct_theta --leak-demo: searched a secret theta-null (index %d); memcheck must report it\n",
              index);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_theta", "the theta chains and Kani's embedding", leak_demo, check_all);
}
