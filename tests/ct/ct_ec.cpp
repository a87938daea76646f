// Constant-time check of the curve layer under valgrind memcheck: secret scalars and points for the
// ladders (general records, and the configurations whose masks act: a point at infinity or (0, 0),
// Q = P, a difference (0, 0), zero scalars), secret points for the x-only formulas, secret masks for
// the masked exchanges and selections, secret curves, points and bytes for the encodings.
// Each routine runs once on clear inputs and once on poisoned copies; the declassified results
// must agree, and memcheck fails the run on any branch or memory index that depends on a secret.
// ec_is_equal, ec_normalize, ec_j_inv and the validation predicates are variable time by contract
// and stay out.
//
// Usage: valgrind --error-exitcode=1 ct_ec [--leak-demo]
// --leak-demo runs a scalar multiplication that branches on its secret bits (expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <array>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/encoding.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include "programs/mont_routines.hpp"
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

std::uint64_t rng_state = 0x9e3779b97f4a7c15ULL;

std::uint64_t next_word() { return ct::xorshift_next(rng_state); }
fp2_t random_fp2() { return ct::random_fp2(rng_state); }
ec_point_t random_point() { return ct::random_point(rng_state); }
ec_curve_a24_t random_curve_a24() { return ct::random_curve_a24(rng_state); }

using ct::expect_same;
using ct::poisoned;

struct Scalar {
  std::uint64_t w[4];
};

void check_formulas() {
  const ec_curve_t E{random_fp2(), random_fp2()};
  const ec_curve_a24_t A24 = random_curve_a24();
  const ec_point_t P = random_point(), Q = random_point(), PQ = random_point();
  ec_point_t want, got, want2, got2;

  xDBL(want, P, E);
  xDBL(got, poisoned(P), poisoned(E));
  expect_same(got, want, "xDBL");
  xDBLv2(want, P, A24);
  xDBLv2(got, poisoned(P), poisoned(A24));
  expect_same(got, want, "xDBLv2");
  ec_add(want, P, Q, PQ);
  ec_add(got, poisoned(P), poisoned(Q), poisoned(PQ));
  expect_same(got, want, "ec_add");
  xDBLADD(want, want2, P, Q, PQ, A24);
  xDBLADD(got, got2, poisoned(P), poisoned(Q), poisoned(PQ), poisoned(A24));
  expect_same(got, want, "xDBLADD (double)");
  expect_same(got2, want2, "xDBLADD (sum)");
}

// The points of one ladder run: general records, P at infinity, P = (0, 0), Q = P (difference O)
// and the difference (0, 0). The records need not be genuine points: the masks act on zero
// coordinates whatever the rest.
struct LadderPoints {
  ec_point_t P, Q, PQ;
};

std::vector<LadderPoints> ladder_points() {
  const ec_point_t P = random_point(), Q = random_point(), PQ = random_point();
  ec_point_t inf = P, zero = P;
  fp2_set(inf.z, 0);
  fp2_set(zero.x, 0);
  return {{P, Q, PQ}, {inf, Q, Q}, {zero, Q, PQ}, {P, P, inf}, {P, Q, zero}};
}

void check_ladders(const Scalar& k, const Scalar& l, const LadderPoints& pts) {
  const ec_curve_t E{random_fp2(), random_fp2()};
  const ec_curve_a24_t A24 = random_curve_a24();
  const ec_point_t &P = pts.P, &Q = pts.Q, &PQ = pts.PQ;
  const ec_basis_t B{P, Q, PQ};
  ec_point_t want, got;

  xMUL(want, P, k.w, E);
  xMUL(got, poisoned(P), poisoned(k).w, E);
  expect_same(got, want, "xMUL");
  ec_mul(want, E, k.w, P);
  ec_mul(got, E, poisoned(k).w, poisoned(P));
  expect_same(got, want, "ec_mul");
  xMULv2(want, P, k.w, 256, A24);
  xMULv2(got, poisoned(P), poisoned(k).w, 256, A24);
  expect_same(got, want, "xMULv2");
  ec_ladder3pt(want, k.w, P, Q, PQ, E);
  ec_ladder3pt(got, poisoned(k).w, poisoned(P), poisoned(Q), poisoned(PQ), E);
  expect_same(got, want, "ec_ladder3pt");
  xDBLMUL(want, P, k.w, Q, l.w, PQ, E);
  xDBLMUL(got, poisoned(P), poisoned(k).w, poisoned(Q), poisoned(l).w, poisoned(PQ), E);
  expect_same(got, want, "xDBLMUL");
  ec_biscalar_mul(want, E, k.w, l.w, B);
  ec_biscalar_mul(got, E, poisoned(k).w, poisoned(l).w, poisoned(B));
  expect_same(got, want, "ec_biscalar_mul");
  ladder3pt(want, k.w, P, Q, PQ, A24);
  ladder3pt(got, poisoned(k).w, poisoned(P), poisoned(Q), poisoned(PQ), A24);
  expect_same(got, want, "ladder3pt");
}

void check_masks(std::uint64_t mask) {
  const ec_point_t P = random_point(), Q = random_point();
  ec_point_t P1 = P, Q1 = Q, P2 = P, Q2 = Q;
  swap_points(P1, Q1, mask);
  swap_points(P2, Q2, poisoned(mask));
  expect_same(P2, P1, "swap_points");
  expect_same(Q2, Q1, "swap_points");

  Scalar a, b, want, got;
  for (int i = 0; i < 4; i++) {
    a.w[i] = next_word();
    b.w[i] = next_word();
  }
  select_ct(want.w, a.w, b.w, mask, 4);
  select_ct(got.w, a.w, b.w, poisoned(mask), 4);
  expect_same(got, want, "select_ct");
  // Partial overlap of out with a: the other copying path.
  std::uint64_t buf[5], buf_ct[5];
  for (auto& w : buf) w = next_word();
  std::memcpy(buf_ct, buf, sizeof buf);
  select_ct(buf, buf + 1, b.w, mask, 4);
  select_ct(buf_ct, buf_ct + 1, b.w, poisoned(mask), 4);
  expect_same(buf_ct, buf, "select_ct (overlap)");
  Scalar a1 = a, b1 = b, a2 = a, b2 = b;
  swap_ct(a1.w, b1.w, mask, 4);
  swap_ct(a2.w, b2.w, poisoned(mask), 4);
  expect_same(a2, a1, "swap_ct");
  expect_same(b2, b1, "swap_ct");
}

// Curve and point encodings on secret records (a curve and the refused C = 0, points finite and at
// infinity), and decodings of secret bytes: a finite encoding, the infinity pattern and a rejected
// one. Then the decoders on the same public bytes into uninitialised records.
void check_encodings() {
  using bytes = std::array<std::uint8_t, EC_POINT_ENCODED_BYTES>;
  const ec_curve_t E{random_fp2(), random_fp2()};
  bytes want, got;
  for (const ec_curve_t& F : {E, ec_curve_t{random_fp2(), fp2_t{}}}) {
    const bool wok = ec_curve_encode(want.data(), F);
    bool gok = ec_curve_encode(got.data(), poisoned(F));
    expect_same(got, want, "ec_curve_encode");
    expect_same(gok, wok, "ec_curve_encode (flag)");
  }
  ec_point_t inf;
  ec_init(inf);
  for (const ec_point_t& P : {random_point(), inf}) {
    ec_point_encode(want.data(), P);
    ec_point_encode(got.data(), poisoned(P));
    expect_same(got, want, "ec_point_encode");
  }

  bytes finite, infinity, bad;
  ec_point_encode(finite.data(), random_point());
  infinity.fill(0xff);
  bad = infinity;
  bad[0] = 0;  // re = 2^256 - 256 >= p
  for (const bytes& in : {finite, infinity, bad}) {
    ec_point_t w = random_point(), g = w;
    const bool wok = ec_point_decode(w, in.data());
    bool gok = ec_point_decode(g, poisoned(in).data());
    expect_same(g, w, "ec_point_decode");
    expect_same(gok, wok, "ec_point_decode (flag)");
    ec_curve_t cw = E, cg = E;
    const bool cwok = ec_curve_decode(cw, in.data());
    bool cgok = ec_curve_decode(cg, poisoned(in).data());
    expect_same(cg, cw, "ec_curve_decode");
    expect_same(cgok, cwok, "ec_curve_decode (flag)");

    using ct::expect_decodes_into_uninitialised;
    expect_decodes_into_uninitialised<ec_point_t>(
        "ec_point_decode into an uninitialised record",
        [&](ec_point_t& out) { return ec_point_decode(out, in.data()); }, wok, w);
    expect_decodes_into_uninitialised<ec_curve_t>(
        "ec_curve_decode into an uninitialised record",
        [&](ec_curve_t& out) { return ec_curve_decode(out, in.data()); }, cwok, cw);
  }
}

// Deliberately leaky double-and-add: branches on each secret bit. Memcheck must flag it.
int leak_demo() {
  const ec_curve_t E{random_fp2(), random_fp2()};
  const ec_point_t P = random_point();
  Scalar k{{next_word(), 0, 0, 0}};
  ct::poison(k);
  ec_point_t R = P;
  for (int n = 63; n >= 0; n--) {
    xDBL(R, R, E);
    if ((k.w[0] >> n) & 1) ec_add(R, R, P, P);  // the secret branch
  }
  ct::unpoison(R);
  std::puts("ct_ec --leak-demo: branched on a secret scalar; memcheck must report it");
  return 0;
}

void check_all() {
  check_formulas();
  const std::uint64_t all = ~std::uint64_t{0};
  const Scalar zero{{0, 0, 0, 0}}, ones{{all, all, all, all}};
  Scalar r1, r2;
  for (int i = 0; i < 4; i++) {
    r1.w[i] = next_word();
    r2.w[i] = next_word();
  }
  r2.w[0] &= ~std::uint64_t{1};  // one odd, one even scalar
  r1.w[0] |= 1;
  const std::vector<LadderPoints> points = ladder_points();
  for (const LadderPoints& pts : points) check_ladders(r1, r2, pts);
  check_ladders(zero, ones, points[0]);  // zero scalars: the single ladder of ec_biscalar_mul
  check_ladders(zero, zero, points[0]);
  check_masks(0);
  check_masks(all);
  check_encodings();
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_ec", "curve formulas and ladders", leak_demo, check_all);
}
