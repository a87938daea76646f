// x-only formulas, point records and masks, checked against the affine reference of
// ec_reference.hpp on random curves, on both the curve and its quadratic twist.
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>

#include <gtest/gtest.h>

#include <cstring>

#include "ec_reference.hpp"

using namespace iso254;
using namespace iso254::ec_test;

namespace {

struct Side {
  const char* name;
  bool twist;
};
constexpr Side kSides[] = {{"curve", false}, {"twist", true}};

// A curve in A24 form is not a point: xDBLv2 with its point and curve exchanged does not compile.
template <class Point, class Curve>
constexpr bool xdblv2_accepts = requires(ec_point_t& Q, const Point& P, const Curve& A24) {
  xDBLv2(Q, P, A24);
};
static_assert(xdblv2_accepts<ec_point_t, ec_curve_a24_t>);
static_assert(!xdblv2_accepts<ec_curve_a24_t, ec_point_t>);
static_assert(!xdblv2_accepts<ec_point_t, ec_point_t>);

// A random curve A with one random point per side; the curve record is scaled by a random factor,
// so the formulas are exercised with C != 1.
struct Fixture {
  Rng rng;
  fp2_t A;
  ec_curve_t E;
  explicit Fixture(std::uint64_t seed) : rng(seed) {
    A = rng.fp2();
    E = curve_of(A, rng.fp2_nonzero());
  }
};

TEST(EcRecords, InfinityRecordsAndEquality) {
  ec_point_t O1, O2;
  ec_init(O1);
  ec_set_zero(O2);
  EXPECT_TRUE(ec_is_zero(O1));
  EXPECT_TRUE(ec_is_zero(O2));
  EXPECT_TRUE(ec_is_equal(O1, O2));
  EXPECT_TRUE(fp2_eq(O1.x, fp2_one()));
  fp2_t raw1;
  fp2_set(raw1, 1);
  EXPECT_TRUE(fp2_eq(O2.x, raw1));

  Rng rng(1);
  const ec_point_t P = to_proj(Aff{false, rng.fp2(), {}}, rng.fp2_nonzero());
  ec_point_t null_rec;
  std::memset(&null_rec, 0, sizeof null_rec);
  ec_point_t Pz = P;  // (X : 0) with X != 0
  fp2_set(Pz.z, 0);

  struct Case {
    const char* what;
    const ec_point_t& a;
    const ec_point_t& b;
    bool equal;
  } cases[] = {
      {"point vs infinity", P, O1, false},   {"infinity vs point", O2, P, false},
      {"(X:0) vs (1:0)", Pz, O1, true},      {"(0:0) vs (0:0)", null_rec, null_rec, true},
      {"(0:0) vs infinity", null_rec, O1, false}, {"point vs (0:0)", P, null_rec, false},
      {"point vs itself", P, P, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ec_is_equal(c.a, c.b), c.equal) << c.what;

  // Equality does not depend on the scaling of either record.
  const fp2_t lam = rng.fp2_nonzero();
  ec_point_t Ps;
  fp2_mul(Ps.x, P.x, lam);
  fp2_mul(Ps.z, P.z, lam);
  EXPECT_TRUE(ec_is_equal(P, Ps));
  ec_point_t Q = P;
  fp2_add(Q.x, Q.x, fp2_one());
  EXPECT_FALSE(ec_is_equal(Q, Ps));
}

TEST(EcRecords, NormalizeCopyNeg) {
  Rng rng(2);
  const fp2_t x = rng.fp2();
  ec_point_t P = to_proj(Aff{false, x, {}}, rng.fp2_nonzero());
  ec_point_t C;
  copy_point(C, P);
  EXPECT_TRUE(same_record(C, P));
  ec_neg(C, P);
  EXPECT_TRUE(same_record(C, P));
  ec_normalize(P);
  EXPECT_TRUE(fp2_eq(P.x, x));
  EXPECT_TRUE(fp2_eq(P.z, fp2_one()));
  // Infinity normalises to (0 : 1): the inverse of 0 is 0.
  ec_point_t O;
  ec_init(O);
  ec_normalize(O);
  EXPECT_TRUE(fp2_is_zero(O.x));
  EXPECT_TRUE(fp2_eq(O.z, fp2_one()));

  ec_curve_t E{rng.fp2(), rng.fp2()}, F;
  copy_curve(F, E);
  EXPECT_TRUE(fp2_eq(F.A, E.A) && fp2_eq(F.C, E.C));
}

TEST(EcRecords, SwapPointsMasks) {
  Rng rng(3);
  const ec_point_t P0{rng.fp2(), rng.fp2()}, Q0{rng.fp2(), rng.fp2()};
  ec_point_t P = P0, Q = Q0;
  swap_points(P, Q, 0);
  EXPECT_EQ(std::memcmp(&P, &P0, sizeof P), 0);
  EXPECT_EQ(std::memcmp(&Q, &Q0, sizeof Q), 0);
  swap_points(P, Q, ~std::uint64_t{0});
  EXPECT_EQ(std::memcmp(&P, &Q0, sizeof P), 0);
  EXPECT_EQ(std::memcmp(&Q, &P0, sizeof Q), 0);
  swap_points(P, P, ~std::uint64_t{0});  // same record: unchanged
  EXPECT_EQ(std::memcmp(&P, &Q0, sizeof P), 0);
}

TEST(EcFormulas, DoublingMatchesReference) {
  for (const Side& side : kSides) {
    Fixture f(10 + side.twist);
    const RefCurve ref = ref_curve(f.A, side.twist);
    const ec_curve_a24_t A24 = a24_of(f.E);
    for (int it = 0; it < 8; it++) {
      const Aff P = ref.random_point(f.rng);
      const ec_point_t Pp = to_proj(P, f.rng.fp2_nonzero());
      ec_point_t Q, Q2, Q3;
      xDBL(Q, Pp, f.E);
      EXPECT_TRUE(same_x(Q, ref.add(P, P))) << side.name;
      xDBLv2(Q2, Pp, A24);
      EXPECT_TRUE(same_record(Q, Q2)) << side.name;  // identical X and Z
      ec_dbl(Q3, f.E, Pp);
      EXPECT_TRUE(same_record(Q, Q3)) << side.name;
      // In place.
      ec_point_t R = Pp;
      xDBL(R, R, f.E);
      EXPECT_TRUE(same_record(R, Q)) << side.name;
      R = Pp;
      xDBLv2(R, R, A24);
      EXPECT_TRUE(same_record(R, Q)) << side.name;
    }
  }
}

TEST(EcFormulas, DoublingInfinityAndTwoTorsion) {
  Fixture f(12);
  const ec_curve_a24_t A24 = a24_of(f.E);
  ec_point_t Pinf{f.rng.fp2_nonzero(), {}}, T{{}, f.rng.fp2_nonzero()}, Q;
  fp2_set(Pinf.z, 0);
  fp2_set(T.x, 0);
  for (const ec_point_t* P : {&Pinf, &T}) {
    xDBL(Q, *P, f.E);
    EXPECT_TRUE(fp2_is_zero(Q.z));
    xDBLv2(Q, *P, A24);
    EXPECT_TRUE(fp2_is_zero(Q.z));
  }
  // The other 2-torsion points (r, 0), x^2 + Ax + 1 = 0, double to infinity as well: take the curve
  // A = -(r + 1/r), whose roots are r and 1/r.
  const fp2_t r = f.rng.fp2_nonzero();
  fp2_t ri = r, A2;
  fp2_inv(ri);
  fp2_add(A2, r, ri);
  fp2_neg(A2, A2);
  const RefCurve ref = ref_curve(A2, false);
  const ec_curve_t E2 = curve_of(A2, f.rng.fp2_nonzero());
  ASSERT_TRUE(fp2_is_zero(ref.rhs(r)));
  ASSERT_TRUE(fp2_is_zero(ref.rhs(ri)));
  for (const fp2_t* x : {&r, static_cast<const fp2_t*>(&ri)}) {
    xDBL(Q, to_proj(Aff{false, *x, {}}, f.rng.fp2_nonzero()), E2);
    EXPECT_TRUE(fp2_is_zero(Q.z));
    EXPECT_FALSE(fp2_is_zero(Q.x));
  }
}

// xTPL against 2P + P of the affine reference on both sides, and in place;
// on E0 the 3-power basis point P3 reaches infinity after exactly 78 triplings.
TEST(EcFormulas, TriplingMatchesReference) {
  for (const Side& side : kSides) {
    Fixture f(14 + side.twist);
    const RefCurve ref = ref_curve(f.A, side.twist);
    const ec_curve_a24_t A24 = a24_of(f.E);
    for (int it = 0; it < 8; it++) {
      const Aff P = ref.random_point(f.rng);
      const ec_point_t Pp = to_proj(P, f.rng.fp2_nonzero());
      ec_point_t Q, R = Pp;
      xTPL(Q, Pp, A24);
      EXPECT_TRUE(same_x(Q, ref.add(ref.add(P, P), P))) << side.name;
      xTPL(R, R, A24);
      EXPECT_TRUE(same_record(R, Q)) << side.name;
    }
  }
  ec_basis_t B3;
  ec_basis_load_3_torsion(B3);
  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  ec_point_t T = B3.P;
  for (int e = 0; e < 77; e++) xTPL(T, T, E0);
  EXPECT_FALSE(fp2_is_zero(T.z));
  xTPL(T, T, E0);
  EXPECT_TRUE(fp2_is_zero(T.z));
}

TEST(EcFormulas, DifferentialAdditionMatchesReference) {
  for (const Side& side : kSides) {
    Fixture f(20 + side.twist);
    const RefCurve ref = ref_curve(f.A, side.twist);
    const ec_curve_a24_t A24 = a24_of(f.E);
    for (int it = 0; it < 8; it++) {
      const Aff P = ref.random_point(f.rng), Q = ref.random_point(f.rng);
      const ec_point_t Pp = to_proj(P, f.rng.fp2_nonzero()), Qp = to_proj(Q, f.rng.fp2_nonzero());
      const ec_point_t PQ = to_proj(ref.add(P, ref.neg(Q)), f.rng.fp2_nonzero());
      const Aff sum = ref.add(P, Q);

      ec_point_t R, R2;
      ec_add(R, Pp, Qp, PQ);
      EXPECT_TRUE(same_x(R, sum)) << side.name;
      ec_add(R2, Qp, Pp, PQ);  // symmetric in P and Q
      EXPECT_TRUE(same_record(R, R2)) << side.name;
      // Output aliasing each input.
      for (int which = 0; which < 3; which++) {
        ec_point_t a = Pp, b = Qp, d = PQ;
        ec_point_t* out = which == 0 ? &a : which == 1 ? &b : &d;
        ec_add(*out, a, b, d);
        EXPECT_TRUE(same_record(*out, R)) << side.name << " alias " << which;
      }

      // xDBLADD: distinct records, then R = P and S = Q as the ladders call it.
      ec_point_t D, S, Dd;
      xDBLADD(D, S, Pp, Qp, PQ, A24);
      xDBLv2(Dd, Pp, A24);
      EXPECT_TRUE(same_record(D, Dd)) << side.name;
      EXPECT_TRUE(same_record(S, R)) << side.name;
      ec_point_t P2 = Pp, Q2 = Qp;
      xDBLADD(P2, Q2, P2, Q2, PQ, A24);
      EXPECT_TRUE(same_record(P2, D)) << side.name;
      EXPECT_TRUE(same_record(Q2, S)) << side.name;
    }
  }
}

TEST(EcFormulas, JInvariant) {
  fp2_t j;
  ec_curve_t E0 = curve_of(fp2_small(0));
  ec_j_inv(j, E0);
  EXPECT_TRUE(fp2_eq(j, fp2_small(1728)));

  // Projective invariance and the closed form 256 (A^2 - 3)^3 / (A^2 - 4), evaluated independently.
  Rng rng(30);
  const fp2_t A = rng.fp2();
  fp2_t j1, j2, a2, num, den;
  ec_j_inv(j1, curve_of(A));
  ec_j_inv(j2, curve_of(A, rng.fp2_nonzero()));
  EXPECT_TRUE(fp2_eq(j1, j2));
  fp2_sqr(a2, A);
  fp2_sub(num, a2, fp2_small(3));
  fp2_t n3;
  fp2_sqr(n3, num);
  fp2_mul(n3, n3, num);
  fp2_mul(n3, n3, fp2_small(256));
  fp2_sub(den, a2, fp2_small(4));
  fp2_inv(den);
  fp2_mul(n3, n3, den);
  EXPECT_TRUE(fp2_eq(j1, n3));

  // Singular curve A = 2C: the inverse of 0 gives 0.
  ec_j_inv(j, curve_of(fp2_small(2)));
  EXPECT_TRUE(fp2_is_zero(j));
}

}  // namespace

TEST(EcRecords, CurveFromA24IsAProjectiveMultipleOfTheCurve) {
  Rng rng(31);
  for (int n = 0; n < 8; n++) {
    const ec_curve_t E = curve_of(rng.fp2(), rng.fp2_nonzero());
    ec_curve_a24_t A24;  // (A + 2C : 4C)
    fp2_add(A24.z, E.C, E.C);
    fp2_add(A24.x, E.A, A24.z);
    fp2_add(A24.z, A24.z, A24.z);
    ec_curve_t F;
    ec_curve_from_A24(F, A24);
    fp2_t l, r;
    fp2_mul(l, F.A, E.C);
    fp2_mul(r, E.A, F.C);
    EXPECT_TRUE(fp2_eq(l, r));
    EXPECT_FALSE(fp2_is_zero(F.C));
  }
}
