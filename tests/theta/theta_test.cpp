// Theta structures of level 2 on elliptic curves: the points that fix the structure land where
// they must, translations by the 2-torsion act as sign change and swap, and the Montgomery model
// of the theta-null is the curve (same j-invariant), with the x-coordinates mapped consistently.
// The splitting's changes of coordinates for all ten even theta constants.
#include <iso254/theta/theta.hpp>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/chain.hpp>
#include "tests/theta/theta_test_util.hpp"

using namespace iso254;
using namespace iso254::thetatest;

namespace {

bool proj_eq2(const fp2_t a[2], const fp2_t b[2]) {
  fp2_t l, r;
  fp2_mul(l, a[0], b[1]);
  fp2_mul(r, a[1], b[0]);
  return fp2_is_equal(l, r) && !(fp2_is_zero(a[0]) && fp2_is_zero(a[1]));
}

// x(P + T) on E0 for T = (s, 0) of order 2: s + f'(s)/(x - s), f'(s) = 3 s^2 + 1.
ec_point_t plus_two_torsion(const ec_point_t& P, const ec_point_t& T) {
  ec_point_t Pn = P, Tn = T;
  ec_normalize(Pn);
  ec_normalize(Tn);
  const fp2_t& s = Tn.x;
  fp2_t d, f, one;
  fp2_set_one(one);
  fp2_sqr(f, s);
  fp2_add(d, f, f);
  fp2_add(f, f, d);
  fp2_add(f, f, one);
  fp2_sub(d, Pn.x, s);
  fp2_inv(d);
  fp2_mul(f, f, d);
  ec_point_t R;
  fp2_add(R.x, f, s);
  R.z = one;
  return R;
}

TEST(Theta, StructureFromFourTorsion) {
  ec_curve_a24_t E24;
  ec_curve_set_start_a24(E24);
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  for (int i = 0; i < 124; i++) {
    xDBLv2(B.P, B.P, E24);
    xDBLv2(B.Q, B.Q, E24);
    xDBLv2(B.PQ, B.PQ, E24);
  }
  const ec_point_t U = B.P, V = B.Q;
  theta_structure_1_t S;
  ASSERT_TRUE(theta_structure_1_from_4_torsion(S, B));
  ec_point_t U2, V2, O;
  xDBLv2(U2, U, E24);
  xDBLv2(V2, V, E24);
  ec_init(O);
  fp2_t th[2], one[2], zero_one[2], one_zero[2];
  fp2_set_one(one[0]);
  one[1] = one[0];
  zero_one[0] = fp2_t{};
  zero_one[1] = one[0];
  one_zero[0] = one[0];
  one_zero[1] = fp2_t{};
  theta_1_from_x(th, S, U);
  EXPECT_TRUE(proj_eq2(th, zero_one));
  theta_1_from_x(th, S, plus_two_torsion(U, V2));
  EXPECT_TRUE(proj_eq2(th, one_zero));
  theta_1_from_x(th, S, V);
  EXPECT_TRUE(proj_eq2(th, one));

  fp2_t null[2];
  theta_1_from_x(null, S, O);
  ec_curve_t M, E0;
  theta_1_to_montgomery(M, null);
  ec_curve_set_start(E0);
  EXPECT_TRUE(same_j(M, E0));

  std::mt19937_64 rng(5);
  const fp2_t zero{};
  for (int r = 0; r < 3; r++) {
    const ec_point_t P = random_point(rng, zero);
    fp2_t a[2], b[2], c[2];
    theta_1_from_x(a, S, P);
    theta_1_from_x(b, S, plus_two_torsion(P, U2));  // sign change of theta1
    theta_1_from_x(c, S, plus_two_torsion(P, V2));  // swap
    fp2_t sa[2] = {a[0], a[1]}, wa[2] = {a[1], a[0]};
    fp2_neg(sa[1], sa[1]);
    EXPECT_TRUE(proj_eq2(b, sa));
    EXPECT_TRUE(proj_eq2(c, wa));
    // The point on the null's model is the image of P by an isomorphism of E0 onto it: its
    // x-coordinate satisfies the model's equation, and the maps agree on two random points.
    ec_point_t x;
    theta_1_point_to_x(x, null, a);
    EXPECT_TRUE(ec_is_equal(map_point(M, E0, x), P) ||
                equal_up_to_iota(map_point(M, E0, x), P));
  }
}

// Forward generators of tools/oracle/theta_splitting.gp: 1 Hadamard, 2 Hadamard on the first
// index, 3 diag(i^{i1}), 4 diag(i^{i2}), 5 diag((-1)^{i1 i2}), as matrices applied to a vector.
theta_point_t apply_forward(const theta_point_t& v, int g) {
  fp2_t i, one;
  fp2_set_small(i, 0, 1);
  fp2_set_one(one);
  fp2_t m[4][4];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      m[r][c] = fp2_t{};
      const bool odd1 = (r & c & 1) != 0, odd = (__builtin_popcount(static_cast<unsigned>(r & c)) & 1) != 0;
      if (g == 1) m[r][c] = one;
      if (g == 1 && odd) fp2_neg(m[r][c], one);
      if (g == 2 && (r & 2) == (c & 2)) m[r][c] = one;
      if (g == 2 && (r & 2) == (c & 2) && odd1) fp2_neg(m[r][c], one);
    }
  for (int k = 0; k < 4; k++) {
    if (g == 3) m[k][k] = (k & 1) ? i : one;
    if (g == 4) m[k][k] = (k & 2) ? i : one;
    if (g == 5) m[k][k] = one;
  }
  if (g == 5) fp2_neg(m[3][3], one);
  theta_point_t out{};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      fp2_t t;
      fp2_mul(t, m[r][c], v.c[c]);
      fp2_add(out.c[r], out.c[r], t);
    }
  return out;
}

// Every vanishing even constant: a product null moved by the search's word to that constant is
// detected there, and the splitting's change of coordinates returns a product structure with the
// same two curves.
TEST(Theta, SplittingOfEveryEvenConstant) {
  const std::vector<std::vector<int>> words = {{5, 1, 3, 4}, {5, 1, 2, 4}, {5, 2, 3}, {5},
                                               {5, 1, 4},    {5, 2},       {5, 1, 3}, {5, 1, 2},
                                               {5, 1},       {}};
  // Structures on E0 and on the codomain of a 3-isogeny: two curves with distinct j.
  ec_curve_a24_t E24;
  ec_curve_set_start_a24(E24);
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  for (int i = 0; i < 124; i++) {
    xDBLv2(B.P, B.P, E24);
    xDBLv2(B.Q, B.Q, E24);
    xDBLv2(B.PQ, B.PQ, E24);
  }
  theta_structure_1_t S1, S2;
  ASSERT_TRUE(theta_structure_1_from_4_torsion(S1, B));
  ec_basis_t B3;
  ec_basis_load_3_torsion(B3);
  ec_point_t K3 = B3.P;
  for (int i = 0; i < 77; i++) xTPL(K3, K3, E24);
  ec_point_t pts[3] = {B.P, B.Q, B.PQ};
  ec_curve_a24_t F24;
  ASSERT_TRUE(isogeny_chain_3(F24, pts, 3, E24, K3, 1));
  ASSERT_TRUE(theta_structure_1_from_4_torsion(S2, ec_basis_t{pts[0], pts[1], pts[2]}));
  ec_curve_t E0, E1;
  ec_curve_set_start(E0);
  ec_curve_from_A24(E1, F24);

  ec_pair_t origin;
  ec_init(origin.P1);
  ec_init(origin.P2);
  theta_point_t null;
  theta_product_point(null, S1, S2, origin);
  for (int e = 0; e < 10; e++) {
    SCOPED_TRACE(e);
    theta_point_t moved = null;
    for (int g : words[e]) moved = apply_forward(moved, g);
    ASSERT_EQ(theta_vanishing_even_constant_vartime(moved), e);
    theta_point_t back;
    theta_split_coordinates(back, moved, e);
    EXPECT_EQ(theta_vanishing_even_constant_vartime(back), 9);
    ec_curve_t F1, F2;
    theta_product_split_curves(F1, F2, back);
    EXPECT_TRUE((same_j(F1, E0) && same_j(F2, E1)) || (same_j(F1, E1) && same_j(F2, E0)));
  }
}

}  // namespace
