// Constant-time check of the isogeny chains under valgrind memcheck: the scalar, hence the kernel
// point (isogeny_kernel_from_basis), the pushed points and the curve are secret. Kernels on E0 of
// both kinds (the point of order 4 above (0, 0) and not), even and odd 2-power lengths, short and
// full 3-power ones, and kernels of the wrong order, which the chains refuse by a flag computed
// alongside. Each chain runs once on clear inputs and once on poisoned copies; the declassified
// results (the flag included) must agree, and memcheck fails the run on any branch or memory index
// that depends on a secret. Each poisoned chain runs twice: on the process's route (scalar under
// valgrind, whose CPU has no AVX-512) and with the steps' evaluations on the emulated lanes, the
// kernel source of the native route; both must give the clear run's records bit for bit.
//
// Usage: valgrind --error-exitcode=1 ct_chain [--leak-demo]
// --leak-demo picks the 4-isogeny formulas by a branch on the secret kernel point, as the plain
// route does (expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>
#include "isogeny/chain_lanes.hpp"
#include "isogeny/chain_strategy.hpp"
#include "tests/ct/ct_harness.hpp"

using namespace iso254;
using ct::poisoned;

namespace {

std::uint64_t rng_state = 0x16c4a1f00dULL;

struct Scalar {
  std::uint64_t w[4];
};

struct Result {
  ec_curve_a24_t B;
  ec_point_t pts[3];
  std::uint64_t ok;  // the returned flag, as a word: no padding in the compared bytes
};

// The chain of degree l^e with kernel [l^(E - order)](P + [k]Q) on E0 (of order l^e when order is
// e), pushing P, Q and a point of the other basis. B starts as the curve.
// The chain on the emulated lanes (the public chains' strategy).
bool chain_2_emulated(ec_curve_a24_t& B, ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e) {
  return isogeny_detail::isogeny_chain_2_on(&isogeny_detail::chain_lanes_emulated, isogeny_detail::CHAIN4_STRATEGY.split,
                                            B, pts, n, A24, K, e);
}

bool chain_3_emulated(ec_curve_a24_t& B, ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e) {
  return isogeny_detail::isogeny_chain_3_on(&isogeny_detail::chain_lanes_emulated, isogeny_detail::CHAIN3_STRATEGY.split,
                                            B, pts, n, A24, K, e);
}

using chain_fn = bool (*)(ec_curve_a24_t&, ec_point_t*, int, const ec_curve_a24_t&, const ec_point_t&, int);

struct Route {
  const char* name;
  chain_fn chain_2, chain_3;
};

constexpr Route kRoutes[] = {{"", isogeny_chain_2, isogeny_chain_3},
                             {" on the emulated lanes", chain_2_emulated, chain_3_emulated}};

Result run(const Route& route, int l, int e, int order, const ec_basis_t& basis, const ec_point_t& other,
           const Scalar& k, const ec_curve_a24_t& A24) {
  Result r;
  ec_point_t K;
  isogeny_kernel_from_basis(K, basis, k.w, A24);
  for (int t = 0; t < (l == 2 ? 126 : 78) - order; t++) l == 2 ? xDBLv2(K, K, A24) : xTPL(K, K, A24);
  r.B = A24;
  r.pts[0] = basis.P;
  r.pts[1] = basis.Q;
  r.pts[2] = other;
  const bool ok = l == 2 ? route.chain_2(r.B, r.pts, 3, A24, K, e) : route.chain_3(r.B, r.pts, 3, A24, K, e);
  r.ok = static_cast<std::uint64_t>(ok);
  return r;
}

// order: the kernel's, l^order; the chain is accepted exactly when it is l^e.
void check_chain(int l, int e, int order, const ec_basis_t& basis, const ec_point_t& other, const Scalar& k,
                 const char* what) {
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  const Result want = run(kRoutes[0], l, e, order, basis, other, k, A24);
  ct::check((want.ok != 0) == (order == e), "chain arguments");
  for (const Route& route : kRoutes) {
    ec_basis_t secret = poisoned(basis);
    Result got = run(route, l, e, order, secret, poisoned(other), poisoned(k), poisoned(A24));
    ct::unpoison(got);  // the flag is declassified here, with the rest of the result
    char label[160];
    std::snprintf(label, sizeof label, "%s%s", what, route.name);
    ct::check(std::memcmp(&got, &want, sizeof got) == 0, label);
  }
}

void check_chain(int l, int e, const ec_basis_t& basis, const ec_point_t& other, const Scalar& k, const char* what) {
  check_chain(l, e, e, basis, other, k, what);
}

Scalar random_scalar(bool even) {
  Scalar k;
  for (auto& w : k.w) w = ct::xorshift_next(rng_state);
  if (even) k.w[0] &= ~std::uint64_t{1};
  return k;
}

void check_all() {
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  const ec_basis_t swapped{B2.Q, B2.P, B2.PQ};  // Q2 + [k]P2, k even: the point of order 4 above (0, 0)
  for (int e : {1, 2, 3, 125, 126}) {
    check_chain(2, e, B2, B3.P, random_scalar(false), "isogeny_chain_2");
    if (e >= 2) check_chain(2, e, swapped, B3.P, random_scalar(true), "isogeny_chain_2 (kernel above (0, 0))");
  }
  for (int e : {1, 2, 78}) check_chain(3, e, B3, B2.P, random_scalar(false), "isogeny_chain_3");
  check_chain(2, 126, 125, B2, B3.P, random_scalar(false), "isogeny_chain_2 (order too small)");
  check_chain(2, 125, 126, B2, B3.P, random_scalar(false), "isogeny_chain_2 (order too large)");
  check_chain(2, 1, 2, swapped, B3.P, random_scalar(true), "isogeny_chain_2 (e = 1, order 4 above (0, 0))");
  check_chain(3, 78, 77, B3, B2.P, random_scalar(false), "isogeny_chain_3 (order too small)");
}

// The plain route's choice of formulas: a branch on whether the secret kernel point is (+-1 : 1).
int leak_demo() {
  ec_basis_t B2;
  ec_basis_load_2_torsion(B2);
  ec_point_t K = poisoned(B2.Q);
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  for (int t = 0; t < 124; t++) xDBLv2(K, K, A24);
  fp2_t m;
  fp2_neg(m, K.z);
  const bool singular = fp2_is_equal(K.x, K.z) || fp2_is_equal(K.x, m);  // the secret branch
  std::printf("ct_chain --leak-demo: branched on a secret kernel point (%s); memcheck must report it\n",
              singular ? "singular" : "not singular");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_chain", "the 2^e and 3^e isogeny chains", leak_demo, check_all);
}
