// The curve routines shared by the test programs, against the library ladders and the affine
// reference.
#include "programs/mont_routines.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <iso254/ec/torsion_constants.hpp>
#include "ec_reference.hpp"

using namespace iso254;
using namespace iso254::ec_test;

namespace {

// coeff must recover the affine A although the curve carries a random projective factor, and also
// the value zero. isrational must tell a point of the curve from one of its twist by x alone, in
// any scaling.
TEST(MontRoutines, CoeffAndIsrational) {
  Rng rng(300);
  const fp2_t A = rng.fp2();
  const ec_curve_t E = curve_of(A, rng.fp2_nonzero());
  fp2_t a;
  coeff(a, a24_of(E));
  EXPECT_TRUE(fp2_eq(a, A));
  coeff(a, a24_of(curve_of(fp2_small(0))));
  EXPECT_TRUE(fp2_is_zero(a));

  for (bool twist : {false, true}) {
    const RefCurve ref = ref_curve(A, twist);
    const Aff P = ref.random_point(rng);
    EXPECT_EQ(isrational(to_proj(P, rng.fp2_nonzero()), A), !twist);
  }
}

// Scalars 0 and 1 pin down the convention P + [k]Q, giving P and P + Q. A random scalar must then
// give the same record as the library's ec_ladder3pt.
TEST(MontRoutines, Ladder3ptMatchesLibraryLadder) {
  Rng rng(301);
  const fp2_t A = rng.fp2();
  const ec_curve_t E = curve_of(A, rng.fp2_nonzero());
  const RefCurve ref = ref_curve(A, false);
  const Aff P = ref.random_point(rng), Q = ref.random_point(rng);
  const ec_point_t Pp = to_proj(P), Qp = to_proj(Q), PQ = to_proj(ref.add(P, ref.neg(Q)));
  const ec_curve_a24_t A24 = a24_of(E);
  ec_point_t R;
  const std::uint64_t zero[4] = {0, 0, 0, 0}, one[4] = {1, 0, 0, 0};
  ladder3pt(R, zero, Pp, Qp, PQ, A24);
  EXPECT_TRUE(same_x(R, P));
  ladder3pt(R, one, Pp, Qp, PQ, A24);
  EXPECT_TRUE(same_x(R, ref.add(P, Q)));
  std::uint64_t k[4];
  rng.scalar(k);
  ec_point_t R2;
  ladder3pt(R, k, Pp, Qp, PQ, A24);
  ec_ladder3pt(R2, k, Pp, Qp, PQ, E);
  EXPECT_TRUE(same_record(R, R2));
}

TEST(MontRoutines, CofactorMultiples) {
  const ec_curve_t E0 = curve_of(fp2_small(0));
  const ec_curve_a24_t A24 = a24_of(E0);
  ec_basis_t B;
  ec_basis_load_plus_odd_torsion(B);
  ec_point_t pts[3] = {B.P, {}, {}};
  // [3^77] of the A basis point has order 3 * 13.
  for (int e = 1; e < 78; e++) xMULv2(pts[0], pts[0], &TORSION_ODD_PRIMES[0], 2, A24);
  // cofactor_multiples overwrites its array, so the start point is kept for the expected values.
  const ec_point_t X = pts[0];
  cofactor_multiples(pts, A24, 0, 2);
  const std::uint64_t thirteen = 13, three = 3;
  ec_point_t want;
  xMULv2(want, X, &thirteen, 4, A24);
  // The range is half open: [0, 2) covers the primes 3 and 13. Each entry gets the start point
  // times the other prime, so entry 0 is [13]X and entry 1 is [3]X.
  EXPECT_TRUE(same_record(pts[0], want));
  xMULv2(want, X, &three, 2, A24);
  EXPECT_TRUE(same_record(pts[1], want));

  // A range of one index leaves the array unchanged.
  ec_point_t before[3];
  std::memcpy(before, pts, sizeof pts);
  cofactor_multiples(pts, A24, 1, 2);
  cofactor_multiples(pts, A24, 2, 3);
  EXPECT_EQ(std::memcmp(before, pts, sizeof pts), 0);

  // All three primes: each entry is the product of the other two primes times the start point.
  ec_point_t all[3];
  // Only the first entry is set, as the start point is read from there; the other two are outputs.
  all[0] = X;
  cofactor_multiples(all, A24, 0, 3);
  // The products are 143, 33 and 39, which all fit the 8 bits given to xMULv2. With X of order 3 *
  // 13 as noted above, the last entry is infinity.
  const std::uint64_t cof[3] = {13 * 11, 3 * 11, 3 * 13};
  for (int i = 0; i < 3; i++) {
    xMULv2(want, X, &cof[i], 8, A24);
    EXPECT_TRUE(ec_is_equal(all[i], want)) << i;
  }
}

}  // namespace
