// Theta structures of level 2 on elliptic curves: the points that fix the structure land where
// they must, translations by the 2-torsion act as sign change and swap, and the Montgomery model
// of the theta-null is the curve (same j-invariant), with the x-coordinates mapped consistently.
#include <iso254/theta/theta.hpp>

#include <gtest/gtest.h>

#include <random>

#include <iso254/ec/torsion_constants.hpp>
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

}  // namespace
