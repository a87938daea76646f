// Constant-time check of E0's endomorphisms, the maps between Montgomery models and the chains with
// their dual kernels under valgrind memcheck: secret elements of O0 (inside and outside it) for the
// matrices, secret matrices and coefficients for the images, evaluations and kernels, secret points
// for iota, frob and the maps, secret scalars, bases and points for the chains (a kernel of the
// right order and one that is refused). Each routine runs once on clear inputs and once on poisoned
// copies; the declassified results (flags included) must agree, and memcheck fails the run on any
// branch or memory index that depends on a secret. The exponents e are public, as are the maps'
// curves (their searches are variable time).
//
// Usage: valgrind --error-exitcode=1 ct_endo [--leak-demo]
// --leak-demo tests the parity of a secret coordinate with a branch (expected to fail).
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/isomorphism.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/dual.hpp>
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

std::uint64_t rng_state = 0x5eed0e4d0ULL;

using ct::expect_same;
using ct::poisoned;

struct Scalar {
  std::uint64_t w[4];
};

struct Endo {
  bool (*matrix)(ec_matrix_t&, const ec_endo_t&);
  void (*apply)(std::uint64_t*, std::uint64_t*, const ec_matrix_t&, const std::uint64_t*,
                const std::uint64_t*);
  void (*eval)(ec_point_t&, const ec_matrix_t&, const std::uint64_t*, const std::uint64_t*);
  void (*image)(ec_basis_t&, const ec_matrix_t&);
  bool (*kernel)(ec_point_t&, const ec_matrix_t&, int);
  int e;
};

const Endo kEndos[] = {
    {ec_endo_matrix_2, ec_endo_apply_2, ec_endo_eval_2, ec_endo_image_basis_2, ec_endo_kernel_2, 100},
    {ec_endo_matrix_3, ec_endo_apply_3, ec_endo_eval_3, ec_endo_image_basis_3, ec_endo_kernel_3, 60},
};

ec_endo_t random_endo(bool in_O0) {
  ec_endo_t alpha;
  for (std::uint64_t* c : {alpha.a, alpha.b, alpha.c, alpha.d})
    for (int i = 0; i < EC_ENDO_WORDS; i++) c[i] = ct::xorshift_next(rng_state);
  alpha.d[0] ^= (alpha.a[0] ^ alpha.d[0] ^ (in_O0 ? 0 : 1)) & 1;
  alpha.c[0] ^= (alpha.b[0] ^ alpha.c[0]) & 1;
  return alpha;
}

void check_endo(const Endo& t) {
  for (bool in_O0 : {true, false}) {
    const ec_endo_t alpha = random_endo(in_O0);
    ec_matrix_t want{}, got{};
    const bool want_ok = t.matrix(want, alpha);
    bool got_ok = t.matrix(got, poisoned(alpha));
    expect_same(got, want, "ec_endo_matrix");
    expect_same(got_ok, want_ok, "ec_endo_matrix (flag)");
  }
  ec_matrix_t M{};
  if (!t.matrix(M, random_endo(true))) ct::check(false, "ec_endo_matrix refused an element of O0");
  Scalar x, y;
  for (int i = 0; i < 4; i++) {
    x.w[i] = ct::xorshift_next(rng_state);
    y.w[i] = ct::xorshift_next(rng_state);
  }
  Scalar wu, wv, gu, gv;
  t.apply(wu.w, wv.w, M, x.w, y.w);
  t.apply(gu.w, gv.w, poisoned(M), poisoned(x).w, poisoned(y).w);
  expect_same(gu, wu, "ec_endo_apply (u)");
  expect_same(gv, wv, "ec_endo_apply (v)");
  ec_point_t wR, gR;
  t.eval(wR, M, x.w, y.w);
  t.eval(gR, poisoned(M), poisoned(x).w, poisoned(y).w);
  expect_same(gR, wR, "ec_endo_eval");
  ec_basis_t wB, gB;
  t.image(wB, M);
  t.image(gB, poisoned(M));
  expect_same(gB, wB, "ec_endo_image_basis");
  // A kernel that is cyclic (M = [[1, 0], [0, 0]]: <Q>) and one that is not (M itself).
  ec_matrix_t Z{};
  Z.m[0][0][0] = 1;
  for (const ec_matrix_t& N : {Z, M}) {
    ec_point_t wK{}, gK{};
    const bool want_ok = t.kernel(wK, N, t.e);
    bool got_ok = t.kernel(gK, poisoned(N), t.e);
    expect_same(gK, wK, "ec_endo_kernel");
    expect_same(got_ok, want_ok, "ec_endo_kernel (flag)");
  }
}

void check_maps() {
  const ec_isom_t iso{ct::random_fp2(rng_state), ct::random_fp2(rng_state)};
  const ec_point_t P = ct::random_point(rng_state);
  const ec_basis_t B{P, ct::random_point(rng_state), ct::random_point(rng_state)};
  ec_point_t want, got;
  ec_isom_apply(want, iso, P);
  ec_isom_apply(got, iso, poisoned(P));
  expect_same(got, want, "ec_isom_apply");
  ec_basis_t wB, gB;
  ec_isom_apply_basis(wB, iso, B);
  ec_isom_apply_basis(gB, iso, poisoned(B));
  expect_same(gB, wB, "ec_isom_apply_basis");
  ec_isom_t winv, ginv;
  ec_isom_invert(winv, iso);
  ec_isom_invert(ginv, poisoned(iso));
  expect_same(ginv, winv, "ec_isom_invert");
}

// The chains on E0 from its shipped bases (kernels of the right order), and from the other
// prime's basis (refused).
void check_duals() {
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  struct chain {
    bool (*dual)(ec_curve_a24_t&, ec_basis_t&, ec_point_t&, ec_point_t*, int,
                 const ec_curve_a24_t&, const ec_basis_t&, const std::uint64_t*, int);
    const ec_basis_t& B;
    int e;
  };
  const chain chains[] = {{isogeny_chain_2_dual, B2, 20}, {isogeny_chain_2_dual, B3, 20},
                          {isogeny_chain_3_dual, B3, 12}, {isogeny_chain_3_dual, B2, 12}};
  for (const chain& c : chains) {
    Scalar k{{ct::xorshift_next(rng_state), ct::xorshift_next(rng_state), 0, 0}};
    ec_point_t wpts[2] = {ct::random_point(rng_state), ct::random_point(rng_state)};
    ec_point_t gpts[2] = {poisoned(wpts[0]), poisoned(wpts[1])};
    ec_curve_a24_t wC{}, gC{};
    ec_basis_t wI{}, gI{};
    ec_point_t wK{}, gK{};
    const bool want_ok = c.dual(wC, wI, wK, wpts, 2, A24, c.B, k.w, c.e);
    bool got_ok = c.dual(gC, gI, gK, gpts, 2, poisoned(A24), poisoned(c.B), poisoned(k).w, c.e);
    expect_same(got_ok, want_ok, "isogeny_chain_dual (flag)");
    expect_same(gC, wC, "isogeny_chain_dual (codomain)");
    expect_same(gI, wI, "isogeny_chain_dual (image)");
    expect_same(gK, wK, "isogeny_chain_dual (dual kernel)");
    expect_same(gpts, wpts, "isogeny_chain_dual (points)");
  }
}

void check_all() {
  for (const Endo& t : kEndos) check_endo(t);
  check_maps();
  check_duals();
  const ec_point_t P = ct::random_point(rng_state);
  ec_point_t want, got;
  ec_endo_iota(want, P);
  ec_endo_iota(got, poisoned(P));
  expect_same(got, want, "ec_endo_iota");
  ec_endo_frob(want, P);
  ec_endo_frob(got, poisoned(P));
  expect_same(got, want, "ec_endo_frob");
}

// The parity conditions tested by a branch on a secret coordinate. Memcheck must flag it.
int leak_demo() {
  ec_endo_t alpha = random_endo(true);
  ct::poison(alpha);
  ec_matrix_t M{};
  bool ok = false;
  if (((alpha.a[0] ^ alpha.d[0]) & 1) == 0) ok = ec_endo_matrix_2(M, alpha);  // the secret branch
  ct::unpoison(ok);
  std::printf("ct_endo --leak-demo: branched on a secret coordinate (%d); memcheck must report it\n",
              ok ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_endo", "E0's endomorphisms, maps of models and dual chains", leak_demo, check_all);
}
