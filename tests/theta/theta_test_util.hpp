// Helpers of the theta tests: points of E0 (not of its twist), sigma = a + b i on full points,
// projective comparisons, one-dimensional isogenies from E0.
#pragma once

#include <cstdint>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/isomorphism.hpp>
#include <iso254/ec/jacobian.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::thetatest {

// A point of the curve y^2 = x^3 + A x^2 + x (affine A), not of its twist, from rng.
inline ec_point_t random_point(std::mt19937_64& rng, const fp2_t& A) {
  for (;;) {
    fp2_t x, t, one;
    fp2_set_small(x, rng() >> 8, rng() >> 8);
    fp2_set_one(one);
    fp2_add(t, x, A);
    fp2_mul(t, t, x);
    fp2_add(t, t, one);
    fp2_mul(t, t, x);
    if (!fp2_is_square(t)) continue;
    ec_point_t P;
    ec_point_from_x(P, x);
    return P;
  }
}

inline fp2_t affine_A(const ec_curve_t& E) {
  fp2_t a = E.C;
  fp2_inv(a);
  fp2_mul(a, a, E.A);
  return a;
}

// x([a]P + [b] iota(P)) on E0 for an x-only P, through a full lift (Jacobian, variable time).
inline ec_point_t gaussian_on_E0(const ec_point_t& P, std::uint64_t a, std::uint64_t b) {
  ec_point_t N = P;
  ec_normalize(N);
  fp2_t zero{}, y;
  recover_y(y, N.x, zero);
  jac_point_t J{N.x, y, {}}, iJ;
  fp2_set_one(J.z);
  fp2_t i;
  fp2_set_small(i, 0, 1);
  fp2_neg(iJ.x, N.x);
  fp2_mul(iJ.y, y, i);
  iJ.z = J.z;
  jac_point_t R;
  DBLMUL(R, J, a, iJ, b, zero);
  ec_point_t out;
  fp2_sqr(out.z, R.z);
  out.x = R.x;
  return out;
}

// x(P + Q) and x(P - Q) for x-only P, Q of y^2 = x^3 + A x^2 + x (affine A), through full lifts
// (Jacobian, variable time).
inline std::pair<ec_point_t, ec_point_t> sum_and_difference(const ec_point_t& P, const ec_point_t& Q,
                                                            const fp2_t& A) {
  auto lift = [&](const ec_point_t& X) {
    ec_point_t N = X;
    ec_normalize(N);
    jac_point_t J{N.x, {}, {}};
    recover_y(J.y, N.x, A);
    fp2_set_one(J.z);
    return J;
  };
  const jac_point_t JP = lift(P), JQ = lift(Q);
  jac_point_t mQ = JQ, S, D;
  fp2_neg(mQ.y, mQ.y);
  ADD(S, JP, JQ, A);
  ADD(D, JP, mQ, A);
  auto x_of = [](const jac_point_t& J) {
    ec_point_t R;
    R.x = J.x;
    fp2_sqr(R.z, J.z);
    return R;
  };
  return {x_of(S), x_of(D)};
}

// x(P) = x(Q) or x(P) = -x(Q) (equal up to the automorphisms of a curve of j = 1728).
inline bool equal_up_to_iota(const ec_point_t& P, const ec_point_t& Q) {
  ec_point_t mQ = Q;
  fp2_neg(mQ.x, mQ.x);
  return ec_is_equal(P, Q) || ec_is_equal(P, mQ);
}

// P mapped by the isomorphism from the curve `from` onto the curve `to` (both must be models of
// one curve).
inline ec_point_t map_point(const ec_curve_t& from, const ec_curve_t& to, const ec_point_t& P) {
  ec_isom_t iso;
  EXPECT_TRUE(ec_isomorphism_vartime(iso, from, to));
  ec_point_t R;
  ec_isom_apply(R, iso, P);
  return R;
}

inline bool same_j(const ec_curve_t& E1, const ec_curve_t& E2) {
  fp2_t j1, j2;
  ec_j_inv(j1, E1);
  ec_j_inv(j2, E2);
  return fp2_is_equal(j1, j2);
}

}  // namespace iso254::thetatest
