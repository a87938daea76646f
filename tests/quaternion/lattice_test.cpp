// Lattices: the Hermite normal form against the gcd of the 4 x 4 minors (an invariant computed
// independently, by cofactor expansion), its uniqueness under unimodular changes of generators,
// the isomorphism theorem for sums and intersections, products, orders and refused input.
#include <gtest/gtest.h>

#include <vector>

#include "tests/quaternion/quat_fixture.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

// A 4 x n integer matrix, row-major, owning its entries.
struct Matrix {
  std::size_t n;
  std::vector<Z> z;
  explicit Matrix(std::size_t cols) : n(cols), z(4 * cols) {}
  ibz_t& at(int r, std::size_t c) { return z[r * n + c].v; }
  // The entries as a contiguous ibz_t array for quat_lattice_from_matrix: shallow copies of the
  // GMP records, a read-only view valid while the matrix lives.
  void pack(std::vector<__mpz_struct>& out) const {
    out.clear();
    for (const Z& e : z) out.push_back(*e.v);
  }
};

// det of the 4 x 4 matrix of columns cols of m, by cofactor expansion along the first row.
void det_of_columns(ibz_t& det, Matrix& m, const std::size_t (&cols)[4]) {
  // Sum over the 24 permutations with their signs.
  static constexpr int perms[24][5] = {
      {0, 1, 2, 3, 1},  {0, 1, 3, 2, -1}, {0, 2, 1, 3, -1}, {0, 2, 3, 1, 1},  {0, 3, 1, 2, 1},
      {0, 3, 2, 1, -1}, {1, 0, 2, 3, -1}, {1, 0, 3, 2, 1},  {1, 2, 0, 3, 1},  {1, 2, 3, 0, -1},
      {1, 3, 0, 2, -1}, {1, 3, 2, 0, 1},  {2, 0, 1, 3, 1},  {2, 0, 3, 1, -1}, {2, 1, 0, 3, -1},
      {2, 1, 3, 0, 1},  {2, 3, 0, 1, 1},  {2, 3, 1, 0, -1}, {3, 0, 1, 2, -1}, {3, 0, 2, 1, 1},
      {3, 1, 0, 2, 1},  {3, 1, 2, 0, -1}, {3, 2, 0, 1, -1}, {3, 2, 1, 0, 1}};
  Z t;
  ibz_set(det, 0);
  for (const auto& p : perms) {
    ibz_set(t.v, p[4]);
    for (int r = 0; r < 4; r++) ibz_mul(t.v, t.v, m.at(r, cols[p[r]]));
    ibz_add(det, det, t.v);
  }
}

bool from_matrix(quat_lattice_t& L, const ibz_t& denom, const Matrix& m) {
  std::vector<__mpz_struct> packed;
  m.pack(packed);
  return quat_lattice_from_matrix(L, denom, reinterpret_cast<const ibz_t*>(packed.data()), m.n);
}

void random_matrix(Matrix& m, Rng& rng, unsigned long bits) {
  for (auto& e : m.z) rng.signed_bits(e.v, bits);
}

// Columns 0..3 of m (6 columns) made smaller than columns 4, 5: of rank 2 (shape 0), or a
// common 100-bit factor times 8-bit columns (shape 1), the two paths of the Hermite modulus
// besides random columns.
void shape_small_columns(Matrix& m, Rng& rng, int shape) {
  random_matrix(m, rng, 120);
  Z f;
  rng.signed_bits(f.v, 100);
  mpz_setbit(f.v, 100);
  for (int r = 0; r < 4; r++) {
    for (std::size_t c = 0; c < 4; c++) rng.signed_bits(m.at(r, c), 8);
    if (shape == 0) {
      ibz_add(m.at(r, 2), m.at(r, 0), m.at(r, 1));
      ibz_sub(m.at(r, 3), m.at(r, 0), m.at(r, 1));
    } else {
      for (std::size_t c = 0; c < 4; c++) ibz_mul(m.at(r, c), m.at(r, c), f.v);
    }
  }
}

TEST(QuatLattice, HermiteFormHasTheMinorsGcdAsDeterminant) {
  Rng rng(3);
  for (int t = 0; t < 26; t++) {
    Matrix m(6);
    if (t < 20)
      random_matrix(m, rng, t < 10 ? 8 : 120);
    else
      shape_small_columns(m, rng, t % 2);
    Z one(1), g, det;
    for (std::size_t a = 0; a < 6; a++)
      for (std::size_t b = a + 1; b < 6; b++)
        for (std::size_t c = b + 1; c < 6; c++)
          for (std::size_t d = c + 1; d < 6; d++) {
            det_of_columns(det.v, m, {a, b, c, d});
            ibz_gcd(g.v, g.v, det.v);
          }
    Lattice L;
    ASSERT_TRUE(from_matrix(L.v, one.v, m));
    Z prod(1);
    for (int r = 0; r < 4; r++) {
      EXPECT_GT(mpz_sgn(L.v.basis[r][r]), 0);
      for (int c = 0; c < 4; c++) {
        if (c < r) {
          EXPECT_EQ(mpz_sgn(L.v.basis[r][c]), 0);
        } else if (c > r) {
          EXPECT_GE(mpz_sgn(L.v.basis[r][c]), 0);
          EXPECT_LT(ibz_cmp(L.v.basis[r][c], L.v.basis[r][r]), 0);
        }
      }
      ibz_mul(prod.v, prod.v, L.v.basis[r][r]);
    }
    EXPECT_EQ(ibz_cmp(prod.v, g.v), 0);
    // Every generator lies in L; with the equal determinant, L is exactly their span.
    for (std::size_t c = 0; c < 6; c++) {
      Elem x;
      for (int r = 0; r < 4; r++) ibz_copy(x.v.coord[r], m.at(r, c));
      EXPECT_TRUE(quat_lattice_contains_elem(L.v, x.v));
    }
  }
}

TEST(QuatLattice, HermiteFormIsUniqueAndIdempotent) {
  Rng rng(4);
  for (int t = 0; t < 20; t++) {
    Matrix m(5);
    random_matrix(m, rng, 64);
    Z den(static_cast<std::int64_t>(rng.below(1000) + 1));
    Lattice L, again, moved;
    ASSERT_TRUE(from_matrix(L.v, den.v, m));
    // Idempotent: the basis of L generates L.
    Matrix b(4);
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) ibz_copy(b.at(r, c), L.v.basis[r][c]);
    ASSERT_TRUE(from_matrix(again.v, L.v.denom, b));
    EXPECT_TRUE(quat_lattice_equal(again.v, L.v));
    // Unique: unimodular column operations (additions, swaps, sign changes) and a scaled
    // denominator with scaled generators give the same record.
    for (int s = 0; s < 30; s++) {
      const std::size_t a = rng.below(5), c = (a + 1 + rng.below(4)) % 5;
      Z q(static_cast<std::int64_t>(rng.below(2001)) - 1000);
      for (int r = 0; r < 4; r++) mpz_addmul(m.at(r, a), q.v, m.at(r, c));
      for (int r = 0; r < 4; r++) ibz_swap(m.at(r, a), m.at(r, c));
      for (int r = 0; r < 4; r++) ibz_neg(m.at(r, c), m.at(r, c));
    }
    Z three(3);
    for (auto& e : m.z) ibz_mul(e.v, e.v, three.v);
    ibz_mul(den.v, den.v, three.v);
    ASSERT_TRUE(from_matrix(moved.v, den.v, m));
    EXPECT_TRUE(quat_lattice_equal(moved.v, L.v));
  }
}

void random_lattice(quat_lattice_t& L, Rng& rng, unsigned long bits) {
  Matrix m(4);
  random_matrix(m, rng, bits);
  Z den(static_cast<std::int64_t>(rng.below(30) + 1));
  ASSERT_TRUE(from_matrix(L, den.v, m));
}

TEST(QuatLattice, SumAndIntersectionSatisfyTheIsomorphismTheorem) {
  // [a + b : b] = [a : a ∩ b], and both contain / are contained in a and b.
  Rng rng(5);
  for (int t = 0; t < 20; t++) {
    Lattice a, b, sum, meet;
    random_lattice(a.v, rng, 10);
    random_lattice(b.v, rng, 10);
    quat_lattice_add(sum.v, a.v, b.v);
    quat_lattice_intersect(meet.v, a.v, b.v);
    for (const auto* x : {&a.v, &b.v}) {
      EXPECT_TRUE(quat_lattice_contains(sum.v, *x));
      EXPECT_TRUE(quat_lattice_contains(*x, meet.v));
    }
    Z i1, i2;
    ASSERT_TRUE(quat_lattice_index(i1.v, b.v, sum.v));
    ASSERT_TRUE(quat_lattice_index(i2.v, meet.v, a.v));
    EXPECT_EQ(ibz_cmp(i1.v, i2.v), 0);
    // Aliased outputs.
    quat_lattice_intersect(a.v, a.v, b.v);
    EXPECT_TRUE(quat_lattice_equal(a.v, meet.v));
  }
}

TEST(QuatLattice, ProductHoldsEveryProductOfElements) {
  Rng rng(6);
  Lattice a, b, ab;
  random_lattice(a.v, rng, 20);
  random_lattice(b.v, rng, 20);
  quat_lattice_mul(ab.v, a.v, b.v);
  for (int t = 0; t < 20; t++) {
    Elem x, y, xy, bx, by;
    for (int c = 0; c < 4; c++) {
      Z k, l;
      rng.signed_bits(k.v, 30);
      rng.signed_bits(l.v, 30);
      quat_lattice_basis_elem(bx.v, a.v, c);
      quat_lattice_basis_elem(by.v, b.v, c);
      quat_elem_scalar_mul_ibz(bx.v, k.v, bx.v);
      quat_elem_scalar_mul_ibz(by.v, l.v, by.v);
      quat_elem_add(x.v, x.v, bx.v);
      quat_elem_add(y.v, y.v, by.v);
    }
    quat_elem_mul(xy.v, x.v, y.v);
    EXPECT_TRUE(quat_lattice_contains_elem(ab.v, xy.v));
  }
  // O0 is a ring: O0 O0 = O0; its orders are itself, its discriminant p.
  Lattice O0, sq, left, right;
  quat_lattice_O0(O0.v);
  quat_lattice_mul(sq.v, O0.v, O0.v);
  EXPECT_TRUE(quat_lattice_equal(sq.v, O0.v));
  quat_lattice_left_order(left.v, O0.v);
  quat_lattice_right_order(right.v, O0.v);
  EXPECT_TRUE(quat_lattice_equal(left.v, O0.v));
  EXPECT_TRUE(quat_lattice_equal(right.v, O0.v));
  Z disc;
  ASSERT_TRUE(quat_order_discriminant(disc.v, O0.v));
  EXPECT_EQ(ibz_cmp(disc.v, CHARACTERISTIC), 0);
  // Z<1, i, j, k> has index 4 in O0 and discriminant 4p.
  Lattice Zijk;
  Z index;
  ASSERT_TRUE(quat_lattice_index(index.v, Zijk.v, O0.v));
  EXPECT_EQ(ibz_get(index.v), 4);
  EXPECT_FALSE(quat_lattice_index(index.v, O0.v, Zijk.v));
  EXPECT_EQ(ibz_get(index.v), 4);
}

TEST(QuatLattice, RefusesSingularAndDegenerateGenerators) {
  Lattice L, saved;
  Z one(1), zero;
  Matrix rank3(6);
  Rng rng(7);
  random_matrix(rank3, rng, 40);
  for (std::size_t c = 0; c < 6; c++) ibz_set(rank3.at(2, c), 0);  // coordinate j never used
  Matrix dependent(4);
  random_matrix(dependent, rng, 40);
  for (int r = 0; r < 4; r++) {  // column 3 = 2 col 0 - col 1 + 5 col 2
    ibz_set(dependent.at(r, 3), 0);
    mpz_addmul_ui(dependent.at(r, 3), dependent.at(r, 0), 2);
    mpz_submul_ui(dependent.at(r, 3), dependent.at(r, 1), 1);
    mpz_addmul_ui(dependent.at(r, 3), dependent.at(r, 2), 5);
  }
  Matrix good(4);
  random_matrix(good, rng, 40);
  Matrix three(3);
  random_matrix(three, rng, 40);
  EXPECT_FALSE(from_matrix(L.v, one.v, rank3));
  EXPECT_FALSE(from_matrix(L.v, one.v, dependent));
  EXPECT_FALSE(from_matrix(L.v, zero.v, good));
  EXPECT_FALSE(from_matrix(L.v, one.v, three));
  EXPECT_TRUE(quat_lattice_equal(L.v, saved.v));
  quat_elem_t gens[3];
  for (auto& g : gens) quat_elem_init(g);
  EXPECT_FALSE(quat_lattice_from_generators(L.v, gens, 3));
  for (auto& g : gens) quat_elem_finalize(g);
  EXPECT_TRUE(quat_lattice_equal(L.v, saved.v));
}

}  // namespace
