// Constant-time check of the pairings under valgrind memcheck: secret points and curves for the Weil
// and reduced Tate pairings of 2^e and 3^e (both routes of the Weil pairing: the full orders and a
// smaller e) and for the multi forms over one and two blocks, on general records and on the
// configurations whose masks act (P or Q at infinity, Q = (0, 0), the difference O or (0, 0)). The
// records need not be genuine points: the masks act on zero coordinates whatever the rest. Each
// routine runs once on clear inputs and once on poisoned copies; the declassified results must
// agree, and memcheck fails the run on any branch or memory index that depends on a secret. The
// exponent e and the count are public.
//
// Usage: valgrind --error-exitcode=1 ct_pairing [--leak-demo]
// --leak-demo runs a pairing that returns early for a secret P at infinity (expected to fail).
#include <cstdint>
#include <cstdio>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/pairing.hpp>
#include <iso254/gf/fp2.hpp>
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

std::uint64_t rng_state = 0x2b7e151628aed2a6ULL;

fp2_t random_fp2() { return ct::random_fp2(rng_state); }
ec_point_t random_point() { return ct::random_point(rng_state); }

using ct::expect_same;
using ct::poisoned;

struct Triple {
  ec_point_t P, Q, PQ;
};

// General records, then each special configuration.
std::vector<Triple> triples() {
  const ec_point_t P = random_point(), Q = random_point(), PQ = random_point();
  auto with_zero = [](ec_point_t R, bool x) {
    fp2_set(x ? R.x : R.z, 0);
    return R;
  };
  return {{P, Q, PQ},
          {with_zero(P, false), Q, PQ},
          {P, with_zero(Q, false), PQ},
          {P, with_zero(Q, true), PQ},
          {P, Q, with_zero(PQ, false)},
          {P, Q, with_zero(PQ, true)}};
}

using Pairing = bool (*)(fp2_t&, const ec_point_t&, const ec_point_t&, const ec_point_t&, int,
                         const ec_curve_t&);

void check_single(const char* what, Pairing f, const Triple& t, int e, const ec_curve_t& E) {
  fp2_t want, got;
  const bool wok = f(want, t.P, t.Q, t.PQ, e, E);
  bool gok = f(got, poisoned(t.P), poisoned(t.Q), poisoned(t.PQ), e, poisoned(E));
  expect_same(got, want, what);
  expect_same(gok, wok, what);
}

using Multi = bool (*)(fp2_t*, const ec_point_t&, const ec_point_t*, const ec_point_t*,
                       std::size_t, int, const ec_curve_t&);

// count second arguments taken from all triples in turn (nine: two blocks of the shared loop).
void check_multi(const char* what, Multi f, const std::vector<Triple>& ts, std::size_t count, int e,
                 const ec_curve_t& E) {
  std::vector<ec_point_t> Q(count), PQ(count);
  for (std::size_t j = 0; j < count; j++) {
    Q[j] = ts[j % ts.size()].Q;
    PQ[j] = ts[j % ts.size()].PQ;
  }
  std::vector<fp2_t> want(count), got(count);
  const bool wok = f(want.data(), ts[0].P, Q.data(), PQ.data(), count, e, E);
  for (std::size_t j = 0; j < count; j++) {
    ct::poison(Q[j]);
    ct::poison(PQ[j]);
  }
  bool gok = f(got.data(), poisoned(ts[0].P), Q.data(), PQ.data(), count, e, poisoned(E));
  for (std::size_t j = 0; j < count; j++) expect_same(got[j], want[j], what);
  expect_same(gok, wok, what);
}

void check_all() {
  const ec_curve_t E{random_fp2(), random_fp2()};
  const std::vector<Triple> ts = triples();
  for (const Triple& t : ts) {
    for (int e : {1, 63, EC_PAIRING_MAX_E2}) {
      check_single("ec_weil_pairing_2", ec_weil_pairing_2, t, e, E);
      check_single("ec_tate_pairing_2", ec_tate_pairing_2, t, e, E);
    }
    for (int e : {1, 40, EC_PAIRING_MAX_E3}) {
      check_single("ec_weil_pairing_3", ec_weil_pairing_3, t, e, E);
      check_single("ec_tate_pairing_3", ec_tate_pairing_3, t, e, E);
    }
  }
  for (std::size_t count : {3, 9}) {
    check_multi("ec_tate_pairing_2_multi", ec_tate_pairing_2_multi, ts, count, EC_PAIRING_MAX_E2, E);
    check_multi("ec_tate_pairing_3_multi", ec_tate_pairing_3_multi, ts, count, EC_PAIRING_MAX_E3, E);
  }
}

// A pairing with an early exit for a secret P at infinity: memcheck must flag the branch.
int leak_demo() {
  const ec_curve_t E{random_fp2(), random_fp2()};
  const ec_point_t P = poisoned(random_point()), Q = random_point(), PQ = random_point();
  fp2_t t;
  if (ec_is_zero(P)) {  // the secret branch
    fp2_set_one(t);
  } else if (!ec_tate_pairing_2(t, P, Q, PQ, EC_PAIRING_MAX_E2, E)) {
    return 1;
  }
  ct::unpoison(t);
  std::puts("ct_pairing --leak-demo: branched on a secret point; memcheck must report it");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_pairing", "pairings", leak_demo, check_all);
}
