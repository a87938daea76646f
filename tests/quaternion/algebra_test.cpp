// Elements of B: the algebra's identities on random elements, the multiplication table against
// a schoolbook table of the basis, O0 membership and conversions, and refused input.
#include <gtest/gtest.h>

#include "tests/quaternion/quat_fixture.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

TEST(QuatElem, BasisProductsFollowTheTable) {
  // i^2 = -1, j^2 = k^2 = -p, ij = k = -ji, jk = p i = -kj, ki = j = -ik.
  struct Row {
    int x, y;      // basis indices: 1, i, j, k = 0, 1, 2, 3
    int sign, index;
    bool times_p;  // x y = sign (p if times_p) basis[index]
  } table[] = {{1, 1, -1, 0, false}, {2, 2, -1, 0, true},  {3, 3, -1, 0, true},
               {1, 2, 1, 3, false},  {2, 1, -1, 3, false}, {2, 3, 1, 1, true},
               {3, 2, -1, 1, true},  {3, 1, 1, 2, false},  {1, 3, -1, 2, false}};
  for (const Row& r : table) {
    Elem x, y, xy, want;
    ibz_set(x.v.coord[r.x], 1);
    ibz_set(y.v.coord[r.y], 1);
    quat_elem_mul(xy.v, x.v, y.v);
    ibz_set(want.v.coord[r.index], r.sign);
    if (r.times_p) ibz_mul(want.v.coord[r.index], want.v.coord[r.index], CHARACTERISTIC);
    EXPECT_TRUE(quat_elem_equal(xy.v, want.v)) << r.x << " * " << r.y;
  }
}

TEST(QuatElem, RingIdentitiesOnRandomElements) {
  Rng rng(1);
  for (int t = 0; t < 50; t++) {
    Elem x, y, z, a, b, c;
    rng.elem(x.v, 300, 40);
    rng.elem(y.v, 300, 40);
    rng.elem(z.v, 300, 40);
    Q nx, ny, nxy, tx, ty, txy;
    // nrd(xy) = nrd(x) nrd(y), trd(x + y) = trd(x) + trd(y)
    quat_elem_mul(a.v, x.v, y.v);
    quat_elem_norm(nx.v, x.v);
    quat_elem_norm(ny.v, y.v);
    quat_elem_norm(nxy.v, a.v);
    ibq_mul(nx.v, nx.v, ny.v);
    EXPECT_TRUE(nx == nxy);
    quat_elem_add(a.v, x.v, y.v);
    quat_elem_trace(tx.v, x.v);
    quat_elem_trace(ty.v, y.v);
    quat_elem_trace(txy.v, a.v);
    ibq_add(tx.v, tx.v, ty.v);
    EXPECT_TRUE(tx == txy);
    // (xy)z = x(yz), x(y + z) = xy + xz
    quat_elem_mul(a.v, x.v, y.v);
    quat_elem_mul(a.v, a.v, z.v);
    quat_elem_mul(b.v, y.v, z.v);
    quat_elem_mul(b.v, x.v, b.v);
    EXPECT_TRUE(quat_elem_equal(a.v, b.v));
    quat_elem_add(a.v, y.v, z.v);
    quat_elem_mul(a.v, x.v, a.v);
    quat_elem_mul(b.v, x.v, y.v);
    quat_elem_mul(c.v, x.v, z.v);
    quat_elem_add(b.v, b.v, c.v);
    EXPECT_TRUE(quat_elem_equal(a.v, b.v));
    // conj(xy) = conj(y) conj(x); x conj(x) = nrd(x); x + conj(x) = trd(x)
    quat_elem_mul(a.v, x.v, y.v);
    quat_elem_conj(a.v, a.v);
    quat_elem_conj(b.v, y.v);
    quat_elem_conj(c.v, x.v);
    quat_elem_mul(b.v, b.v, c.v);
    EXPECT_TRUE(quat_elem_equal(a.v, b.v));
    quat_elem_conj(a.v, x.v);
    quat_elem_mul(a.v, x.v, a.v);
    quat_elem_norm(nx.v, x.v);
    quat_elem_scalar_mul(b.v, nx.v, Elem(1, 1, 0, 0, 0).v);
    EXPECT_TRUE(quat_elem_equal(a.v, b.v));
    // x x^-1 = 1, x - x = 0
    ASSERT_TRUE(quat_elem_inv(a.v, x.v));
    quat_elem_mul(a.v, a.v, x.v);
    EXPECT_TRUE(quat_elem_equal(a.v, Elem(1, 1, 0, 0, 0).v));
    quat_elem_sub(a.v, x.v, x.v);
    EXPECT_TRUE(quat_elem_is_zero(a.v));
    EXPECT_TRUE(ibz_is_one(a.v.denom));
  }
}

TEST(QuatElem, NormalFormAndEquality) {
  Elem x(-6, 4, -2, 8, 10), y(3, -2, 1, -4, -5), z(3, -2, 1, -4, -4);
  EXPECT_EQ(ibz_get(x.v.denom), 3);  // sign moved to the coordinates, gcd 2 removed
  EXPECT_EQ(ibz_get(x.v.coord[0]), -2);
  EXPECT_TRUE(quat_elem_equal(x.v, y.v));
  EXPECT_FALSE(quat_elem_equal(x.v, z.v));
  // Equality compares elements, not records.
  Elem w;
  ibz_set(w.v.denom, 6);
  for (int n = 0; n < 4; n++) ibz_mul_2exp(w.v.coord[n], y.v.coord[n], 1);
  EXPECT_TRUE(quat_elem_equal(w.v, y.v));
}

TEST(QuatElem, O0CoordinatesRoundTripAndMembership) {
  Rng rng(2);
  for (int t = 0; t < 20; t++) {
    Elem x, y;
    rng.O0_elem(x.v, 200);
    EXPECT_TRUE(quat_elem_is_in_O0(x.v));
    ibz_t cs[4];
    for (auto& z : cs) mpz_init(z);
    ASSERT_TRUE(quat_elem_to_O0(cs, x.v));
    quat_elem_from_O0(y.v, cs);
    EXPECT_TRUE(quat_elem_equal(x.v, y.v));
    for (auto& z : cs) mpz_clear(z);
  }
  struct Case {
    Elem x;
    bool in;
  };
  const Case cases[] = {{{2, 1, 0, 0, 1}, true},   // (1 + k)/2
                        {{2, 0, 1, 1, 0}, true},   // (i + j)/2
                        {{2, 1, 1, 1, 1}, true},   // (1 + i + j + k)/2
                        {{2, 1, 0, 1, 0}, false},  // (1 + j)/2
                        {{2, 1, 1, 0, 0}, false},  // (1 + i)/2
                        {{4, 1, 0, 0, 1}, false},  // (1 + k)/4
                        {{3, 3, 3, 0, 0}, true}};  // 1 + i
  for (const Case& c : cases) EXPECT_EQ(quat_elem_is_in_O0(c.x.v), c.in);
}

TEST(QuatElem, RefusedInputLeavesTheOutput) {
  Elem x(5, 1, 2, 3, 4), saved(5, 1, 2, 3, 4);
  Z zero;
  EXPECT_FALSE(quat_elem_set(x.v, zero.v, zero.v, zero.v, zero.v, zero.v));
  EXPECT_FALSE(quat_elem_set_si(x.v, 0, 1, 1, 1, 1));
  EXPECT_FALSE(quat_elem_inv(x.v, Elem().v));
  ibz_t c[4];
  for (auto& z : c) mpz_init_set_ui(z, 7);
  EXPECT_FALSE(quat_elem_to_O0(c, Elem(2, 1, 0, 1, 0).v));
  for (auto& z : c) {
    EXPECT_EQ(mpz_cmp_ui(z, 7), 0);
    mpz_clear(z);
  }
  EXPECT_TRUE(quat_elem_equal(x.v, saved.v));
  Elem bad;
  ibz_set(bad.v.denom, 0);
  EXPECT_FALSE(quat_elem_normalize(bad.v));
}

}  // namespace
