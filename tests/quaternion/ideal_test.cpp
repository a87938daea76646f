// Left O0-ideals and their reduction: O0 alpha + O0 N has left order O0, a maximal right order
// and norm N; the norm read off a Hermite diagonal against hand-worked roots; norms multiply in
// products; equivalent ideals are recognised with their connecting element (the three ideals of
// norm 2, and I against I beta); the LLL output spans the ideal and meets the Lovász condition
// under an independent Gram-Schmidt; refused input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/quaternion/quat_fixture.hpp"

#include <iso254/quaternion/reduction.hpp>

using namespace iso254;
using namespace iso254::test;

namespace {

// alpha = x + y i + z j + w k with z = x, w = y (mod N): nrd(alpha) = x^2 + y^2 - z^2 - w^2 = 0
// (mod N) for every N dividing p + 1. x = 1 (mod 6) and an even y keep alpha primitive: alpha / 2
// is in O0 exactly when x = w and y = z (mod 2), alpha / 3 when 3 divides every coordinate.
void alpha_of_norm_multiple(quat_elem_t& alpha, Rng& rng, const ibz_t& N) {
  Z x, y, z, w;
  rng.signed_bits(x.v, 300);
  mpz_mul_ui(x.v, x.v, 6);
  mpz_add_ui(x.v, x.v, 1);
  rng.signed_bits(y.v, 300);
  mpz_mul_2exp(y.v, y.v, 1);
  rng.signed_bits(z.v, 40);
  rng.signed_bits(w.v, 40);
  mpz_mul(z.v, z.v, N);
  mpz_add(z.v, z.v, x.v);
  mpz_mul(w.v, w.v, N);
  mpz_add(w.v, w.v, y.v);
  Z one(1);
  ASSERT_TRUE(quat_elem_set(alpha, one.v, x.v, y.v, z.v, w.v));
}

TEST(QuatIdeal, StandardConstructorGivesALeftO0IdealOfNormN) {
  Rng rng(8);
  const ibz_t* norms[] = {&TORSION_PLUS_2POWER, &TORSION_PLUS_3POWER, &TORSION_PLUS_23POWER};
  for (const ibz_t* n : norms) {
    Elem alpha;
    alpha_of_norm_multiple(alpha.v, rng, *n);
    Ideal I;
    ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, *n));
    Q want;
    mpq_set_z(want.v, *n);
    EXPECT_TRUE(mpq_equal(I.v.norm, want.v));
    // alpha and N O0 lie in I; I lies in O0 with index N^2.
    Lattice O0, left, right;
    quat_lattice_O0(O0.v);
    EXPECT_TRUE(quat_lattice_contains_elem(I.v.lattice, alpha.v));
    Z index, N2;
    ASSERT_TRUE(quat_lattice_index(index.v, I.v.lattice, O0.v));
    mpz_mul(N2.v, *n, *n);
    EXPECT_EQ(ibz_cmp(index.v, N2.v), 0);
    quat_lattice_left_order(left.v, I.v.lattice);
    EXPECT_TRUE(quat_lattice_equal(left.v, O0.v));
    quat_left_ideal_right_order(right.v, I.v);
    Z disc;
    ASSERT_TRUE(quat_order_discriminant(disc.v, right.v));
    EXPECT_EQ(ibz_cmp(disc.v, CHARACTERISTIC), 0);
    // The lattice itself, given back, is the same ideal.
    Ideal same;
    ASSERT_TRUE(quat_left_ideal_from_lattice(same.v, I.v.lattice));
    EXPECT_TRUE(quat_left_ideal_equal(same.v, I.v));
    EXPECT_TRUE(mpq_equal(same.v.norm, I.v.norm));
  }
}

// The norm read off the Hermite diagonal h (over d) against sqrt(4 h0 h1 h2 h3) / d^2 worked out
// by hand, on diagonal lattices: with h1 h2 = h0 h3 (O0, O0 / 3, two more) the root is 2 h0 h3
// without a square root; otherwise (the last three) the square root decides, and a non-square
// leaves the output untouched.
TEST(QuatIdeal, NormOverO0ReadsTheDiagonal) {
  struct Case {
    std::int64_t h[4], denom;
    bool square;
    long num;
    unsigned long den;
  } cases[] = {{{2, 2, 1, 1}, 2, true, 1, 1},  {{2, 2, 1, 1}, 6, true, 1, 9},
               {{3, 1, 3, 1}, 1, true, 6, 1},  {{1, 3, 1, 3}, 1, true, 6, 1},
               {{1, 1, 1, 4}, 1, true, 4, 1},  {{2, 1, 1, 8}, 1, true, 8, 1},
               {{1, 1, 1, 2}, 1, false, 0, 1}};
  for (const Case& c : cases) {
    Lattice L;
    ibz_set(L.v.denom, c.denom);
    for (int r = 0; r < 4; r++) ibz_set(L.v.basis[r][r], c.h[r]);
    Q norm(-7, 1), want(c.num, c.den);
    EXPECT_EQ(quat_lattice_norm_over_O0(norm.v, L.v), c.square);
    if (c.square) {
      EXPECT_TRUE(norm == want) << norm.str();
    } else {
      EXPECT_TRUE(norm == Q(-7, 1)) << norm.str();
    }
  }
}

TEST(QuatIdeal, NormsMultiplyInProducts) {
  // I of norm 2^40 and K of norm 3^20 from O0; J = conj(I) K is a left O_R(I)-ideal, and
  // I J = I conj(I) K = nrd(I) K: nrd(I J) = nrd(I) nrd(J), with nrd(J) = sqrt(covolume(J) /
  // covolume(O_R(I))) read independently of the library's norm.
  Rng rng(9);
  Z N1, N2;
  mpz_ui_pow_ui(N1.v, 2, 40);
  mpz_ui_pow_ui(N2.v, 3, 20);
  Elem alpha, gamma;
  alpha_of_norm_multiple(alpha.v, rng, N1.v);
  alpha_of_norm_multiple(gamma.v, rng, N2.v);
  Ideal I, K;
  ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, N1.v));
  ASSERT_TRUE(quat_left_ideal_create(K.v, gamma.v, N2.v));
  Lattice R, J;
  quat_left_ideal_right_order(R.v, I.v);
  quat_lattice_conj(J.v, I.v.lattice);
  quat_lattice_mul(J.v, J.v, K.v.lattice);
  Q vJ, vR, nJ;
  quat_lattice_covolume(vJ.v, J.v);
  quat_lattice_covolume(vR.v, R.v);
  ibq_div(vJ.v, vJ.v, vR.v);
  ASSERT_TRUE(mpz_perfect_square_p(mpq_numref(vJ.v)) && mpz_cmp_ui(mpq_denref(vJ.v), 1) == 0);
  mpz_sqrt(mpq_numref(nJ.v), mpq_numref(vJ.v));
  Ideal IJ;
  ASSERT_TRUE(quat_left_ideal_mul(IJ.v, I.v, J.v));
  Q want;
  ibq_mul(want.v, I.v.norm, nJ.v);
  EXPECT_TRUE(mpq_equal(IJ.v.norm, want.v));
  Lattice scaledK;
  ASSERT_TRUE(quat_lattice_scalar_mul(scaledK.v, I.v.norm, K.v.lattice));
  EXPECT_TRUE(quat_lattice_equal(IJ.v.lattice, scaledK.v));
  // I conj(I) = nrd(I) O0.
  Lattice conj, prod, scaled, O0;
  quat_lattice_conj(conj.v, I.v.lattice);
  quat_lattice_mul(prod.v, I.v.lattice, conj.v);
  quat_lattice_O0(O0.v);
  ASSERT_TRUE(quat_lattice_scalar_mul(scaled.v, I.v.norm, O0.v));
  EXPECT_TRUE(quat_lattice_equal(prod.v, scaled.v));
  // O0 is no left O_R(I)-ideal unless O_R(I) = O0: the product is refused, r untouched.
  Ideal untouched;
  EXPECT_FALSE(quat_left_ideal_mul(untouched.v, I.v, O0.v));
  EXPECT_TRUE(quat_left_ideal_equal(untouched.v, Ideal().v));
}

TEST(QuatIdeal, EquivalenceOfTheIdealsOfNorm2) {
  // O0 has three left ideals of norm 2 (2 is unramified), found here as O0 alpha + 2 O0 over the
  // small alpha of O0. The one holding 1 + i is principal (the kernel (0, 0), onto a curve of
  // j = 1728); the other two belong to the kernels (±i, 0), both onto j = 287496: equivalent to
  // each other, not to O0.
  std::vector<std::unique_ptr<Ideal>> found;
  Z two(2);
  for (int n = 0; n < 81; n++) {
    ibz_t c[4];
    for (int l = 0, m = n; l < 4; l++, m /= 3) mpz_init_set_si(c[l], m % 3 - 1);
    Elem alpha;
    quat_elem_from_O0(alpha.v, c);
    for (auto& z : c) mpz_clear(z);
    auto I = std::make_unique<Ideal>();
    // An alpha of odd norm gives O0 itself (norm gcd(nrd(alpha), 2) = 1).
    if (!quat_left_ideal_create(I->v, alpha.v, two.v) || mpq_cmp_ui(I->v.norm, 2, 1) != 0) continue;
    bool seen = false;
    for (const auto& J : found) seen = seen || quat_left_ideal_equal(J->v, I->v);
    if (!seen) found.push_back(std::move(I));
  }
  ASSERT_EQ(found.size(), 3u);
  Elem one_plus_i(1, 1, 1, 0, 0);
  std::vector<const quat_left_ideal_t*> others;
  const quat_left_ideal_t* P = nullptr;
  for (const auto& I : found) {
    if (quat_lattice_contains_elem(I->v.lattice, one_plus_i.v))
      P = &I->v;
    else
      others.push_back(&I->v);
  }
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(others.size(), 2u);
  Ideal O0;
  struct Case {
    const quat_left_ideal_t *I, *J;
    bool equivalent;
  } cases[] = {{&O0.v, P, true},          {others[0], others[1], true},
               {others[1], others[0], true}, {&O0.v, others[0], false},
               {P, others[1], false}};
  for (const Case& c : cases) {
    Elem beta, saved(7, 1, 2, 3, 4);
    quat_elem_copy(beta.v, saved.v);
    ASSERT_EQ(quat_left_ideal_equivalent(beta.v, *c.I, *c.J), c.equivalent);
    if (c.equivalent) {
      Ideal Ib;
      ASSERT_TRUE(quat_left_ideal_mul_elem(Ib.v, *c.I, beta.v));
      EXPECT_TRUE(quat_left_ideal_equal(Ib.v, *c.J));
    } else {
      EXPECT_TRUE(quat_elem_equal(beta.v, saved.v));
    }
  }
}

TEST(QuatIdeal, EquivalenceFindsTheConnectingElementOfLargeIdeals) {
  Rng rng(10);
  Elem alpha, beta, found;
  alpha_of_norm_multiple(alpha.v, rng, TORSION_PLUS_2POWER);
  Ideal I, J;
  ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, TORSION_PLUS_2POWER));
  rng.elem(beta.v, 100, 20);
  ASSERT_TRUE(quat_left_ideal_mul_elem(J.v, I.v, beta.v));
  ASSERT_TRUE(quat_left_ideal_equivalent(found.v, I.v, J.v));
  Ideal Ib;
  ASSERT_TRUE(quat_left_ideal_mul_elem(Ib.v, I.v, found.v));
  EXPECT_TRUE(quat_left_ideal_equal(Ib.v, J.v));
}

// Gram-Schmidt under nrd in exact rationals, independent of the library's LLL: checks
// |mu| <= 51/100 and the Lovász condition with delta = 99/100.
void expect_lll_reduced(const quat_elem_t (&b)[4]) {
  Q gram[4][4], mu[4][4], B[4];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      // <x, y> = (nrd(x + y) - nrd(x) - nrd(y)) / 2
      Elem s;
      Q nx, ny;
      quat_elem_add(s.v, b[r], b[c]);
      quat_elem_norm(gram[r][c].v, s.v);
      quat_elem_norm(nx.v, b[r]);
      quat_elem_norm(ny.v, b[c]);
      ibq_sub(gram[r][c].v, gram[r][c].v, nx.v);
      ibq_sub(gram[r][c].v, gram[r][c].v, ny.v);
      mpq_div_2exp(gram[r][c].v, gram[r][c].v, 1);
    }
  for (int i = 0; i < 4; i++) {
    ibq_copy(B[i].v, gram[i][i].v);
    for (int j = 0; j < i; j++) {
      ibq_copy(mu[i][j].v, gram[i][j].v);
      for (int l = 0; l < j; l++) {
        Q t;
        ibq_mul(t.v, mu[j][l].v, mu[i][l].v);
        ibq_mul(t.v, t.v, B[l].v);
        ibq_sub(mu[i][j].v, mu[i][j].v, t.v);
      }
      ibq_div(mu[i][j].v, mu[i][j].v, B[j].v);
      Q t, a;
      ibq_mul(t.v, mu[i][j].v, mu[i][j].v);
      ibq_mul(t.v, t.v, B[j].v);
      ibq_sub(B[i].v, B[i].v, t.v);
      ibq_abs(a.v, mu[i][j].v);
      EXPECT_LE(mpq_cmp_si(a.v, 51, 100), 0) << "size reduction " << i << "," << j;
    }
    if (i > 0) {  // (delta - mu^2) B_(i-1) <= B_i
      Q t(99, 100), m2;
      ibq_mul(m2.v, mu[i][i - 1].v, mu[i][i - 1].v);
      ibq_sub(t.v, t.v, m2.v);
      ibq_mul(t.v, t.v, B[i - 1].v);
      EXPECT_LE(ibq_cmp(t.v, B[i].v), 0) << "Lovasz " << i;
    }
  }
}

TEST(QuatReduction, LllBasisSpansTheIdealAndIsReduced) {
  Rng rng(11);
  const ibz_t* norms[] = {&TORSION_PLUS_2POWER, &TORSION_PLUS_3POWER, &TORSION_PLUS_23POWER};
  for (const ibz_t* n : norms) {
    Elem alpha;
    alpha_of_norm_multiple(alpha.v, rng, *n);
    Ideal I;
    ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, *n));
    quat_elem_t basis[4];
    for (auto& b : basis) quat_elem_init(b);
    quat_left_ideal_reduce(basis, I.v);
    Lattice span;
    ASSERT_TRUE(quat_lattice_from_generators(span.v, basis, 4));
    EXPECT_TRUE(quat_lattice_equal(span.v, I.v.lattice));
    expect_lll_reduced(basis);
    // The least norm is at most the first vector's, and positive; q_min >= 1 on an integral ideal.
    Elem x;
    Q qmin, n0;
    quat_left_ideal_least_norm(x.v, qmin.v, I.v);
    EXPECT_TRUE(quat_lattice_contains_elem(I.v.lattice, x.v));
    quat_elem_norm(n0.v, basis[0]);
    ibq_div(n0.v, n0.v, I.v.norm);
    EXPECT_LE(ibq_cmp(qmin.v, n0.v), 0);
    EXPECT_GE(mpq_cmp_si(qmin.v, 1, 1), 0);
    for (auto& b : basis) quat_elem_finalize(b);
  }
}

TEST(QuatReduction, LllOnSkewedLatticesOfLargeEntries) {
  // Columns of very different sizes (up to 1500 bits) over a denominator: the floating-point
  // Gram-Schmidt meets ratios far beyond a double's precision.
  Rng rng(14);
  for (int t = 0; t < 10; t++) {
    quat_elem_t gens[4], basis[4];
    for (int c = 0; c < 4; c++) {
      quat_elem_init(gens[c]);
      quat_elem_init(basis[c]);
      rng.elem(gens[c], 20 + 500 * static_cast<unsigned long>(c) * (t % 3 + 1) / 2, 8);
    }
    Lattice L, span;
    ASSERT_TRUE(quat_lattice_from_generators(L.v, gens, 4));
    quat_lattice_lll(basis, L.v);
    ASSERT_TRUE(quat_lattice_from_generators(span.v, basis, 4));
    EXPECT_TRUE(quat_lattice_equal(span.v, L.v));
    expect_lll_reduced(basis);
    for (int c = 0; c < 4; c++) {
      quat_elem_finalize(gens[c]);
      quat_elem_finalize(basis[c]);
    }
  }
}

TEST(QuatReduction, LeastNormOfPrincipalIdealsIsTheGenerator) {
  // O0 alpha has least q = 1, reached at alpha times a unit; O0 itself has least norm 1.
  Rng rng(12);
  Elem alpha, x;
  rng.O0_elem(alpha.v, 60);
  Q nrd, qmin;
  quat_elem_norm(nrd.v, alpha.v);
  Ideal I;
  Z n;
  mpq_get_num(n.v, nrd.v);
  ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, n.v));
  quat_left_ideal_least_norm(x.v, qmin.v, I.v);
  EXPECT_EQ(mpq_cmp_si(qmin.v, 1, 1), 0) << qmin.str();
  quat_left_ideal_least_norm(x.v, qmin.v, Ideal().v);
  EXPECT_EQ(mpq_cmp_si(qmin.v, 1, 1), 0);
}

TEST(QuatIdeal, RefusedInputLeavesTheOutput) {
  Ideal I, saved;
  Z N(4), zero, minus(-4);
  struct Case {
    const char* what;
    Elem alpha;
    const Z* N;
  } cases[] = {{"alpha outside O0", {2, 1, 0, 1, 0}, &N},
               {"N = 0", {1, 1, 1, 0, 0}, &zero},
               {"N < 0", {1, 1, 1, 0, 0}, &minus},
               {"alpha = 0", {1, 0, 0, 0, 0}, &N},
               {"alpha = 2 (1 + i): norm 8, not gcd(8, 4)", {1, 2, 2, 0, 0}, &N}};
  for (const Case& c : cases) {
    EXPECT_FALSE(quat_left_ideal_create(I.v, c.alpha.v, c.N->v)) << c.what;
    EXPECT_TRUE(quat_left_ideal_equal(I.v, saved.v)) << c.what;
  }
  // Z<1, i, j, k> is not stable under O0.
  Lattice Zijk;
  EXPECT_FALSE(quat_left_ideal_from_lattice(I.v, Zijk.v));
  EXPECT_TRUE(quat_left_ideal_equal(I.v, saved.v));
  EXPECT_FALSE(quat_left_ideal_mul_elem(I.v, saved.v, Elem().v));
  EXPECT_TRUE(quat_left_ideal_equal(I.v, saved.v));
}

}  // namespace
