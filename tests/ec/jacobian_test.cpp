// Jacobian arithmetic: against the x-only layer (an independent route to the same x-coordinates), the
// curve equation, the two-root relation of x(P + Q) and x(P - Q), the literal comparison-first ADD,
// and GMP for mp_mul2. The curve has a random A != 0 so that every A term is exercised.
#include <iso254/ec/jacobian.hpp>

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

using namespace iso254;

namespace {

constexpr std::uint64_t kSeed = 0x6a61636f62696e;

fp2_t one() {
  fp2_t o;
  fp2_set(o, 0);
  fp_mont_setone(o.re);
  return o;
}

fp2_t random_fp2(std::mt19937_64& rng) {
  fp2_t a;
  for (int k = 0; k < 4; ++k) {
    a.re.limb[k] = rng();
    a.im.limb[k] = rng();
  }
  fp2_tomont(a, a);  // reduces any pattern
  return a;
}

bool same_record(const jac_point_t& P, const jac_point_t& Q) { return std::memcmp(&P, &Q, sizeof P) == 0; }

jac_point_t canonical_infinity() {
  jac_point_t O;
  std::memset(&O, 0, sizeof O);
  fp_mont_setone(O.y.re);
  return O;
}

jac_point_t neg(const jac_point_t& P) {
  jac_point_t N = P;
  fp2_neg(N.y, P.y);
  return N;
}

// (l^2 X : l^3 Y : l Z).
jac_point_t rescale(const jac_point_t& P, const fp2_t& l) {
  jac_point_t R;
  fp2_t l2, l3;
  fp2_sqr(l2, l);
  fp2_mul(l3, l2, l);
  fp2_mul(R.x, P.x, l2);
  fp2_mul(R.y, P.y, l3);
  fp2_mul(R.z, P.z, l);
  return R;
}

// Y^2 = X^3 + A X^2 Z^2 + X Z^4.
bool on_curve(const jac_point_t& P, const fp2_t& A) {
  fp2_t z2, z4, x2, lhs, rhs, t;
  fp2_sqr(z2, P.z);
  fp2_sqr(z4, z2);
  fp2_sqr(x2, P.x);
  fp2_sqr(lhs, P.y);
  fp2_mul(rhs, x2, P.x);
  fp2_mul(t, x2, z2);
  fp2_mul(t, t, A);
  fp2_add(rhs, rhs, t);
  fp2_mul(t, P.x, z4);
  fp2_add(rhs, rhs, t);
  return fp2_is_equal(lhs, rhs) && !fp2_is_zero(P.z);
}

// A random affine point of the curve, given a random projective representative.
jac_point_t random_point(std::mt19937_64& rng, const fp2_t& A) {
  for (;;) {
    const fp2_t x = random_fp2(rng);
    fp2_t r, t;
    fp2_sqr(t, x);
    fp2_mul(r, t, A);
    fp2_add(r, r, x);
    fp2_mul(t, t, x);
    fp2_add(r, r, t);
    if (!fp2_is_square(r)) continue;
    jac_point_t P;
    P.x = x;
    recover_y(P.y, x, A);
    P.z = one();
    return rescale(P, random_fp2(rng));
  }
}

ec_point_t x_only(const jac_point_t& P) {
  ec_point_t X;
  X.x = P.x;
  fp2_sqr(X.z, P.z);
  return X;
}

fp2_t affine_x(const jac_point_t& P) {
  fp2_t z2, x;
  fp2_sqr(z2, P.z);
  fp2_inv(z2);
  fp2_mul(x, P.x, z2);
  return x;
}

struct Fixture {
  std::mt19937_64 rng{kSeed};
  fp2_t A;
  ec_curve_t E;
  Fixture() {
    A = random_fp2(rng);
    E.A = A;
    E.C = one();
  }
};

// ADD as a sequence of comparisons before the general formula (P = Q, P = -Q, P.z = 0, Q.z = 0): the
// literal route, which the library's ADD must match record for record on points of the curve.
void add_reference(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const fp2_t& A) {
  if (is_jac_equal(P, Q)) return DBL(R, P, A);
  if (is_jac_equal(neg(P), Q)) {
    R = canonical_infinity();
    return;
  }
  if (fp2_is_zero(P.z)) {
    R = Q;
    return;
  }
  if (fp2_is_zero(Q.z)) {
    R = P;
    return;
  }
  fp2_t t0, t1, t2, t3, t4, t5, t6;
  fp2_sqr(t0, P.z);
  fp2_mul(t1, t0, P.z);
  fp2_sqr(t2, Q.z);
  fp2_mul(t3, t2, Q.z);
  fp2_mul(t1, t1, Q.y);
  fp2_mul(t3, t3, P.y);
  fp2_sub(t1, t1, t3);
  fp2_mul(t0, t0, Q.x);
  fp2_mul(t2, t2, P.x);
  fp2_sub(t4, t0, t2);
  fp2_add(t0, t0, t2);
  fp2_mul(t5, P.z, Q.z);
  fp2_mul(R.z, t4, t5);
  fp2_sqr(t5, t5);
  fp2_mul(t5, A, t5);
  fp2_add(t0, t0, t5);
  fp2_sqr(t6, t4);
  fp2_mul(t5, t0, t6);
  fp2_sqr(R.x, t1);
  fp2_sub(R.x, R.x, t5);
  fp2_mul(t3, t3, t4);
  fp2_mul(t3, t3, t6);
  fp2_mul(t2, t2, t6);
  fp2_sub(R.y, t2, R.x);
  fp2_mul(R.y, R.y, t1);
  fp2_sub(R.y, R.y, t3);
}

TEST(JacRecoverY, SquareIsTheCurveRightHandSide) {
  Fixture f;
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const jac_point_t P = random_point(f.rng, f.A);
    const fp2_t x = affine_x(P);
    jac_point_t Q;
    Q.x = x;
    Q.z = one();
    recover_y(Q.y, x, f.A);
    EXPECT_TRUE(on_curve(Q, f.A));
    fp2_t y = x;
    recover_y(y, y, f.A);  // output aliases the input
    EXPECT_TRUE(fp2_is_equal(y, Q.y));
  }
}

TEST(JacFormulas, AgreeWithTheXOnlyLayer) {
  Fixture f;
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const jac_point_t P = random_point(f.rng, f.A), Q = random_point(f.rng, f.A);

    jac_point_t D;
    DBL(D, P, f.A);
    ec_point_t xD;
    xDBL(xD, x_only(P), f.E);
    EXPECT_TRUE(on_curve(D, f.A));
    EXPECT_TRUE(ec_is_equal(x_only(D), xD));

    jac_point_t T;
    TPL(T, P, f.A);
    ec_point_t xT;
    ec_add(xT, xD, x_only(P), x_only(P));
    EXPECT_TRUE(on_curve(T, f.A));
    EXPECT_TRUE(ec_is_equal(x_only(T), xT));

    // x(P + Q) and x(P - Q): product (xP xQ - 1)^2 / (xP - xQ)^2 and
    // sum 2((xP xQ + 1)(xP + xQ) + 2A xP xQ) / (xP - xQ)^2; then the differential addition.
    jac_point_t S, M;
    ADD(S, P, Q, f.A);
    ADD(M, P, neg(Q), f.A);
    EXPECT_TRUE(on_curve(S, f.A));
    EXPECT_TRUE(on_curve(M, f.A));
    const fp2_t xp = affine_x(P), xq = affine_x(Q), xs = affine_x(S), xm = affine_x(M);
    fp2_t d2, pq, t, u, lhs, rhs;
    fp2_sub(d2, xp, xq);
    fp2_sqr(d2, d2);
    fp2_mul(pq, xp, xq);
    fp2_sub(t, pq, one());
    fp2_sqr(t, t);
    fp2_mul(lhs, xs, xm);
    fp2_mul(lhs, lhs, d2);
    EXPECT_TRUE(fp2_is_equal(lhs, t));
    fp2_add(t, pq, one());
    fp2_add(u, xp, xq);
    fp2_mul(t, t, u);
    fp2_mul(u, pq, f.A);
    fp2_add(u, u, u);
    fp2_add(t, t, u);
    fp2_add(rhs, t, t);
    fp2_add(lhs, xs, xm);
    fp2_mul(lhs, lhs, d2);
    EXPECT_TRUE(fp2_is_equal(lhs, rhs));
    ec_point_t xS;
    ec_add(xS, x_only(P), x_only(Q), x_only(M));
    EXPECT_TRUE(ec_is_equal(x_only(S), xS));
    // The y-coordinates fit too: (P + Q) - Q = P.
    jac_point_t back;
    ADD(back, S, neg(Q), f.A);
    EXPECT_TRUE(is_jac_equal(back, P));
  }
}

TEST(JacDoubleScalar, AgreesWithTheXOnlyBiladder) {
  Fixture f;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const jac_point_t P = random_point(f.rng, f.A), Q = random_point(f.rng, f.A);
    jac_point_t PmQ;
    ADD(PmQ, P, neg(Q), f.A);
    // Scalars below 2^64 and below 2^128, never zero (the biladder reads a zero scalar as 2^256).
    std::uint64_t k = f.rng() | 1, l = f.rng() >> (i % 3);
    if (i == 0) k = l;  // k = l
    if (l == 0) l = 2;
    const std::uint64_t k4[4] = {k, 0, 0, 0}, l4[4] = {l, 0, 0, 0};
    ec_point_t want;
    xDBLMUL(want, x_only(P), k4, x_only(Q), l4, x_only(PmQ), f.E);
    jac_point_t R;
    DBLMUL(R, P, k, Q, l, f.A);
    EXPECT_TRUE(on_curve(R, f.A));
    EXPECT_TRUE(ec_is_equal(x_only(R), want));
    // Full points: [k]P + [l]Q = [k]P + [0]Q + [0]P + [l]Q.
    jac_point_t kP, lQ, sum;
    DBLMUL(kP, P, k, Q, 0, f.A);
    DBLMUL(lQ, P, 0, Q, l, f.A);
    ADD(sum, kP, lQ, f.A);
    EXPECT_TRUE(is_jac_equal(sum, R));

    const std::uint64_t k2[2] = {f.rng(), f.rng() | (1ULL << 63)}, l2[2] = {f.rng(), f.rng() >> 1};
    const std::uint64_t k24[4] = {k2[0], k2[1], 0, 0}, l24[4] = {l2[0], l2[1], 0, 0};
    xDBLMUL(want, x_only(P), k24, x_only(Q), l24, x_only(PmQ), f.E);
    DBLMUL2(R, P, k2, Q, l2, f.A);
    EXPECT_TRUE(on_curve(R, f.A));
    EXPECT_TRUE(ec_is_equal(x_only(R), want));
  }
}

TEST(JacSpecialPoints, InfinityOrderTwoAndNegatives) {
  Fixture f;
  const jac_point_t P = random_point(f.rng, f.A);
  const jac_point_t O = canonical_infinity();
  jac_point_t init;
  jac_init(init);
  EXPECT_TRUE(same_record(init, O));
  jac_point_t T2;  // (0, 0) has order 2 on every such curve
  fp2_set(T2.x, 0);
  fp2_set(T2.y, 0);
  T2.z = random_fp2(f.rng);

  jac_point_t R;
  DBL(R, O, f.A);
  EXPECT_TRUE(same_record(R, O));
  ADD(R, P, neg(P), f.A);
  EXPECT_TRUE(same_record(R, O));

  jac_point_t D2;  // DBL of order 2: (M^2 : -M^3 : 0) with M = Z^4
  DBL(D2, T2, f.A);
  fp2_t M, M2, M3;
  fp2_sqr(M, T2.z);
  fp2_sqr(M, M);
  fp2_sqr(M2, M);
  fp2_mul(M3, M2, M);
  fp2_neg(M3, M3);
  EXPECT_TRUE(fp2_is_equal(D2.x, M2));
  EXPECT_TRUE(fp2_is_equal(D2.y, M3));
  EXPECT_TRUE(fp2_is_zero(D2.z));
  EXPECT_TRUE(is_jac_equal(D2, O));
  EXPECT_FALSE(is_jac_equal(D2, P));
  // Any Z = 0 triple is infinity: doubling and adding treat (M^2 : -M^3 : 0) as such.
  DBL(R, D2, f.A);
  EXPECT_TRUE(same_record(R, O));
  ADD(R, D2, P, f.A);
  EXPECT_TRUE(same_record(R, P));
  ADD(R, P, D2, f.A);
  EXPECT_TRUE(same_record(R, P));
  ADD(R, T2, T2, f.A);
  EXPECT_TRUE(same_record(R, D2));

  ADD(R, O, P, f.A);
  EXPECT_TRUE(same_record(R, P));
  ADD(R, P, O, f.A);
  EXPECT_TRUE(same_record(R, P));
  ADD(R, O, D2, f.A);
  EXPECT_TRUE(same_record(R, O));
  jac_point_t D;
  DBL(D, P, f.A);
  const jac_point_t P_other = rescale(P, random_fp2(f.rng));
  ADD(R, P, P_other, f.A);
  EXPECT_TRUE(same_record(R, D));  // equal points double from the first operand

  EXPECT_TRUE(is_jac_equal(P, P_other));
  EXPECT_FALSE(is_jac_equal(P, neg(P)));
  EXPECT_FALSE(is_jac_equal(P, O));

  DBLMUL(R, P, 0, P_other, 0, f.A);
  EXPECT_TRUE(same_record(R, O));
  DBLMUL(R, P, 1, D, 0, f.A);
  EXPECT_TRUE(is_jac_equal(R, P));
  const std::uint64_t zero2[2] = {0, 0}, one2[2] = {0, 1};  // 2^64
  DBLMUL2(R, P, zero2, D, zero2, f.A);
  EXPECT_TRUE(same_record(R, O));
  DBLMUL2(R, P, one2, D, zero2, f.A);
  jac_point_t W = P;
  for (int i = 0; i < 64; ++i) DBL(W, W, f.A);
  EXPECT_TRUE(is_jac_equal(R, W));
}

TEST(JacAdd, MatchesTheComparisonFirstRouteRecordForRecord) {
  Fixture f;
  const jac_point_t P = random_point(f.rng, f.A), Q = random_point(f.rng, f.A);
  const jac_point_t P_other = rescale(P, random_fp2(f.rng));
  jac_point_t T2;
  fp2_set(T2.x, 0);
  fp2_set(T2.y, 0);
  T2.z = random_fp2(f.rng);
  jac_point_t D2;
  DBL(D2, T2, f.A);
  const jac_point_t O = canonical_infinity();
  struct Case {
    const char* name;
    jac_point_t a, b;
  };
  const Case cases[] = {{"random", P, Q},       {"equal", P, P_other},   {"negated", P, neg(P_other)},
                        {"inf + P", O, P},      {"P + inf", P, O},       {"inf + inf", O, O},
                        {"order 2 twice", T2, T2}, {"Z=0, X!=0 + P", D2, P}, {"P + Z=0, X!=0", P, D2},
                        {"order 2 + P", T2, P}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jac_point_t got, want;
    ADD(got, c.a, c.b, f.A);
    add_reference(want, c.a, c.b, f.A);
    EXPECT_TRUE(same_record(got, want));
  }
}

TEST(JacAliasing, OutputMayBeAnyInput) {
  Fixture f;
  const jac_point_t P = random_point(f.rng, f.A), Q = random_point(f.rng, f.A);
  const std::uint64_t k2[2] = {f.rng(), f.rng()}, l2[2] = {f.rng(), f.rng()};
  const std::uint64_t k = f.rng(), l = f.rng();
  using Op = std::function<void(jac_point_t&, const jac_point_t&, const jac_point_t&)>;
  struct Case {
    const char* name;
    Op op;
  };
  const fp2_t A = f.A;
  const Case cases[] = {
      {"DBL", [&](jac_point_t& r, const jac_point_t& a, const jac_point_t&) { DBL(r, a, A); }},
      {"TPL", [&](jac_point_t& r, const jac_point_t& a, const jac_point_t&) { TPL(r, a, A); }},
      {"ADD", [&](jac_point_t& r, const jac_point_t& a, const jac_point_t& b) { ADD(r, a, b, A); }},
      {"DBLMUL", [&](jac_point_t& r, const jac_point_t& a, const jac_point_t& b) { DBLMUL(r, a, k, b, l, A); }},
      {"DBLMUL2", [&](jac_point_t& r, const jac_point_t& a, const jac_point_t& b) { DBLMUL2(r, a, k2, b, l2, A); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jac_point_t want;
    c.op(want, P, Q);
    jac_point_t a = P, b = Q;
    c.op(a, a, b);  // output is the first input
    EXPECT_TRUE(same_record(a, want));
    a = P;
    b = Q;
    c.op(b, a, b);  // output is the second input
    EXPECT_TRUE(same_record(b, want));
  }
}

// c = a * b by GMP.
void gmp_mul2(std::uint64_t c[4], const std::uint64_t a[2], const std::uint64_t b[2]) {
  mp_limb_t ga[2] = {a[0], a[1]}, gb[2] = {b[0], b[1]}, gc[4];
  static_assert(sizeof(mp_limb_t) == 8);
  mpn_mul_n(gc, ga, gb, 2);
  for (int i = 0; i < 4; ++i) c[i] = gc[i];
}

TEST(MpMul2, MatchesGmp) {
  const std::uint64_t M = ~0ULL;
  struct Case {
    std::uint64_t a[2], b[2];
  };
  std::vector<Case> cases = {{{1ULL << 32, 0}, {0x123456789abcdefULL, 0}},  // d * 2^32
                             {{M, M}, {M, M}},
                             {{M, 0}, {M, 0}},
                             {{0, 1}, {0, 1}},
                             {{0, 0}, {M, M}},
                             {{M, M}, {1, 0}},
                             {{M, 1}, {M, M}}};
  std::mt19937_64 rng(kSeed);
  for (int i = 0; i < 64; ++i) cases.push_back({{rng(), rng()}, {rng(), rng()}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a[1] << ":" << c.a[0] << " * " << c.b[1] << ":" << c.b[0]);
    std::uint64_t want[4], got[4];
    gmp_mul2(want, c.a, c.b);
    mp_mul2(got, c.a, c.b);
    EXPECT_EQ(0, std::memcmp(got, want, sizeof got));
    std::uint64_t in_place[4] = {c.a[0], c.a[1], 0, 0};
    mp_mul2(in_place, in_place, c.b);  // c shares storage with a
    EXPECT_EQ(0, std::memcmp(in_place, want, sizeof want));
  }
  const std::uint64_t a[2] = {1ULL << 32, 0}, b[2] = {0xfedcba9876543210ULL, 0};
  std::uint64_t c[4];
  mp_mul2(c, a, b);
  EXPECT_EQ(c[0], 0x7654321000000000ULL);
  EXPECT_EQ(c[1], 0xfedcba98ULL);
  EXPECT_EQ(c[2], 0u);
  EXPECT_EQ(c[3], 0u);
}

// Every pair of two-word operands whose words are edge values: each column sum of the schoolbook
// product carries 0, 1 or 2 into the next, the carry into word 3 included.
TEST(MpMul2, CarryEdgesMatchGmp) {
  const std::uint64_t M = ~0ULL;
  const std::uint64_t edge[8] = {0, 1, 2, (1ULL << 32) - 1, 1ULL << 32, 1ULL << 63, M - 1, M};
  int failures = 0;
  for (int i = 0; i < 64 * 64; ++i) {
    const std::uint64_t a[2] = {edge[i & 7], edge[(i >> 3) & 7]};
    const std::uint64_t b[2] = {edge[(i >> 6) & 7], edge[i >> 9]};
    std::uint64_t want[4], got[4];
    gmp_mul2(want, a, b);
    mp_mul2(got, a, b);
    std::uint64_t shared[4] = {b[0], b[1], 0, 0};
    mp_mul2(shared, a, shared);  // c shares storage with b
    if ((std::memcmp(got, want, sizeof got) != 0 || std::memcmp(shared, want, sizeof want) != 0) &&
        ++failures <= 5) {
      ADD_FAILURE() << std::hex << a[1] << ":" << a[0] << " * " << b[1] << ":" << b[0];
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
