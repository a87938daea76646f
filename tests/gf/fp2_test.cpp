// GF(p^2) against the GMP reference, the multiplication routes of the definition, square-root
// choices, order, Frobenius and aliasing.
#include <iso254/gf/fp2.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

// The comparison is on stored limbs, not on values modulo p, so two different patterns for one
// residue count as different.
bool same(const fp2_t& a, const fp2_t& b) {
  for (int i = 0; i < 4; ++i)
    if (a.re.limb[i] != b.re.limb[i] || a.im.limb[i] != b.im.limb[i]) return false;
  return true;
}

::testing::AssertionResult canonical(const fp2_t& a) {
  // Each half is read as a raw integer, so a half equal to p is rejected although it stands for
  // zero.
  if (raw_to_mpz(a.re) < prime() && raw_to_mpz(a.im) < prime()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fp2_hex(a) << " is not reduced";
}

// Gives three elements per edge value, then n_random random ones. The index i * 7 + 3, taken
// modulo the table size, sets unlike edges side by side: edge 0 goes with edge 3, edge 1 with edge
// 10. The other two pushes hold one half at edges[0] while the other runs through the table.
std::vector<fp2_t> inputs(TestRng& rng, int n_random) {
  std::vector<fp2_t> v;
  const std::vector<fp_t> edges = fp_edge_values();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    v.push_back({edges[i], edges[(i * 7 + 3) % edges.size()]});
    v.push_back({edges[i], edges[0]});
    v.push_back({edges[0], edges[i]});
  }
  for (int i = 0; i < n_random; ++i) v.push_back(rng.fp2());
  return v;
}

// The three-multiplication route, operation by operation as first specified.
void fp2_mul_reference(fp2_t& c, const fp2_t& a, const fp2_t& b) {
  // The cross term comes from one product: (a.re + a.im)(b.re + b.im) less both plain products
  // leaves a.re*b.im + a.im*b.re. For (1 + 2i)(3 + 4i), t0 = 3 * 7 = 21, t1 = 8 and c.re starts as
  // 3, so c.im = 21 - 8 - 3 = 10 and c.re = 3 - 8 = -5. c.re must keep the product of the real
  // halves until c.im has used it.
  fp_t t0, t1;
  fp_add(t0, a.re, a.im);
  fp_add(t1, b.re, b.im);
  fp_mul(t0, t0, t1);
  fp_mul(t1, a.im, b.im);
  fp_mul(c.re, a.re, b.re);
  fp_sub(c.im, t0, t1);
  fp_sub(c.im, c.im, c.re);
  fp_sub(c.re, c.re, t1);
}

// Uses (re + im)(re - im) for the real half and 2*re*im for the other. For 3 + 4i that is 7 * (-1)
// = -7 and 2 * 12 = 24. Both factors are formed before c is written.
void fp2_sqr_reference(fp2_t& c, const fp2_t& a) {
  fp_t t0, t1;
  fp_add(t0, a.re, a.im);
  fp_sub(t1, a.re, a.im);
  fp_mul(c.im, a.re, a.im);
  fp_add(c.im, c.im, c.im);
  fp_mul(c.re, t0, t1);
}

// The square root with the fixed root choices, on GMP alone (r(x) = x^((p+1)/4)).
fp2_ref sqrt_reference(const fp2_ref& a) {
  const mpz_class& P = prime();
  // For a square x this power is a root of x and is itself a square. As -1 is a non-square here,
  // just one of the two roots has that property, which is what fixes the sign. For a non-square x
  // the result is a root of -x instead.
  auto r = [&](const mpz_class& x) {
    mpz_class y, m = ref_mod(x);
    mpz_class e = (P + 1) / 4;
    mpz_powm(y.get_mpz_t(), m.get_mpz_t(), e.get_mpz_t(), P.get_mpz_t());
    return y;
  };
  // Zero is mapped to zero explicitly, because mpz_invert finds no inverse for it and leaves no
  // usable result.
  auto inv = [&](const mpz_class& x) {
    mpz_class y, m = ref_mod(x);
    if (m == 0) return mpz_class(0);
    mpz_invert(y.get_mpz_t(), m.get_mpz_t(), P.get_mpz_t());
    return y;
  };
  // A non-square real a is minus a square, so its root is purely imaginary: i times the root of
  // -a.re.
  if (a.im == 0) {
    if (ref_fp_is_square(a.re)) return {r(a.re), 0};
    return {0, r(-a.re)};
  }
  // Norm method: with delta a root of re^2 + im^2, x0^2 is (re + delta)/2 or (re - delta)/2. For 3
  // + 4i the norm is 25; whether delta is 5 or -5, the candidates are 4 and -1, and only 4 is a
  // square, so x0 is a root of 4.
  const mpz_class delta = r(a.re * a.re + a.im * a.im);
  const mpz_class h = inv(2);
  mpz_class t = ref_mod((a.re + delta) * h);
  // When a is a square, the two candidates multiply to -(im/2)^2, a non-square, so exactly one of
  // them is a square and this single retry is enough.
  if (!ref_fp_is_square(t)) t = ref_mod((a.re - delta) * h);
  const mpz_class x0 = r(t);
  // The imaginary half follows from 2 * x0 * y = im; with x0 = 2 and im = 4 it is 1.
  return {x0, ref_mod(inv(x0) * h * a.im)};
}

struct BinOp {
  const char* name;
  void (*fn)(fp2_t&, const fp2_t&, const fp2_t&);
  fp2_ref (*ref)(const fp2_ref&, const fp2_ref&);
};

// Every ordered pair of inputs is run, then extra random pairs. The out-of-place result is checked
// against GMP first, and then serves as the expected value for the aliased calls.
TEST(Fp2, BinaryOpsMatchReferenceAndAlias) {
  const BinOp ops[] = {{"fp2_add", fp2_add, ref_add},
                       {"fp2_sub", fp2_sub, ref_sub},
                       {"fp2_mul", fp2_mul, ref_mul}};
  TestRng rng(test_seed() + 20);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp2_t> xs = inputs(rng, 16);
  std::vector<std::pair<fp2_t, fp2_t>> pairs;
  for (const fp2_t& a : xs)
    for (const fp2_t& b : xs) pairs.emplace_back(a, b);
  for (int i = 0; i < test_iters(1000); ++i) pairs.emplace_back(rng.fp2(), rng.fp2());
  for (const BinOp& op : ops) {
    for (const auto& [a, b] : pairs) {
      SCOPED_TRACE(testing::Message() << op.name << " a=" << fp2_hex(a) << " b=" << fp2_hex(b));
      fp2_t c;
      op.fn(c, a, b);
      ASSERT_TRUE(canonical(c));
      ASSERT_EQ(fp2_value(c), op.ref(fp2_value(a), fp2_value(b)));
      fp2_t x = a;
      op.fn(x, x, b);
      ASSERT_TRUE(same(x, c));
      fp2_t y = b;
      op.fn(y, a, y);
      ASSERT_TRUE(same(y, c));
      // With c = a = b there is no earlier result to compare with, so zz holds the operation on
      // (a, a) written to separate storage.
      fp2_t z = a, zz;
      op.fn(zz, a, a);
      op.fn(z, z, z);
      ASSERT_TRUE(same(z, zz));
    }
  }
}

TEST(Fp2, UnaryOpsMatchReferenceAndAlias) {
  struct UnOp {
    const char* name;
    // fp2_inv takes one in-out argument, so its lambda copies the input before the call; in the
    // aliased call below, that copy is onto itself.
    std::function<void(fp2_t&, const fp2_t&)> fn;
    std::function<fp2_ref(const fp2_ref&)> ref;
  };
  const UnOp ops[] = {
      {"fp2_neg", fp2_neg, ref_neg},
      {"fp2_sqr", fp2_sqr, ref_sqr},
      {"fp2_copy", fp2_copy, [](const fp2_ref& a) { return a; }},
      {"fp2_frob", fp2_frob, [](const fp2_ref& a) { return fp2_ref{a.re, ref_mod(-a.im)}; }},
      {"fp2_inv", [](fp2_t& c, const fp2_t& a) { c = a; fp2_inv(c); }, ref_inv},
  };
  TestRng rng(test_seed() + 21);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp2_t> xs = inputs(rng, test_iters(300));
  for (const UnOp& op : ops) {
    for (const fp2_t& a : xs) {
      SCOPED_TRACE(testing::Message() << op.name << " a=" << fp2_hex(a));
      fp2_t c;
      op.fn(c, a);
      ASSERT_TRUE(canonical(c));
      ASSERT_EQ(fp2_value(c), op.ref(fp2_value(a)));
      fp2_t x = a;
      op.fn(x, x);
      ASSERT_TRUE(same(x, c));
    }
  }
}

TEST(Fp2, MulAndSqrAreBitIdenticalToTheDefiningRoutes) {
  TestRng rng(test_seed() + 22);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp2_t> xs = inputs(rng, test_iters(3000));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const fp2_t& a = xs[i];
    // The stride pairs each input with a distant one: index 0 with 5, index 1 with 18, modulo the
    // list size.
    const fp2_t& b = xs[(i * 13 + 5) % xs.size()];
    SCOPED_TRACE(testing::Message() << "a=" << fp2_hex(a) << " b=" << fp2_hex(b));
    fp2_t c, r;
    fp2_mul(c, a, b);
    fp2_mul_reference(r, a, b);
    ASSERT_TRUE(same(c, r));
    fp2_sqr(c, a);
    fp2_sqr_reference(r, a);
    ASSERT_TRUE(same(c, r));
    fp2_mul(r, a, a);
    ASSERT_TRUE(same(c, r)) << "fp2_sqr(a) and fp2_mul(a, a) must agree";
  }
}

TEST(Fp2, PredicatesAndConversions) {
  TestRng rng(test_seed() + 23);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  for (const fp2_t& a : inputs(rng, test_iters(200))) {
    SCOPED_TRACE(fp2_hex(a));
    const fp2_ref v = fp2_value(a);
    EXPECT_EQ(fp2_is_zero(a), v.re == 0 && v.im == 0);
    EXPECT_EQ(fp2_is_square(a), ref_is_square(v));
    EXPECT_TRUE(fp2_is_equal(a, a));
    // The predicates take elements (below p): a flip that leaves them is not compared.
    fp2_t b = a;
    // Flipping bit 0 of one limb makes the smallest change that limb can show; next to p it may
    // leave the field, hence the guard.
    b.re.limb[rng.below(4)] ^= 1;
    if (canonical(b)) {
      EXPECT_FALSE(fp2_is_equal(a, b));
    }
    b = a;
    b.im.limb[rng.below(3)] ^= 1ULL << 63;  // a top bit alone (elements have it clear in limb 3)
    if (canonical(b)) {
      EXPECT_FALSE(fp2_is_equal(a, b));
    }
    fp2_t m, back;
    fp2_tomont(m, a);  // a taken as a raw pair
    EXPECT_EQ(raw_to_mpz(m.re), ref_mod(raw_to_mpz(a.re) * mont_R()));
    EXPECT_EQ(raw_to_mpz(m.im), ref_mod(raw_to_mpz(a.im) * mont_R()));
    fp2_frommont(back, m);
    EXPECT_TRUE(same(back, a));
  }
  // Raw halves >= p are reduced by fp2_tomont.
  const fp2_t big = {{{~0ULL, ~0ULL, ~0ULL, ~0ULL}}, {{~0ULL, 0x3fffffffffffffffULL, 0xa4382e87ff9dc589ULL, 0x2827baebd5c8e56eULL}}};
  // The real half is R - 1. The imaginary half must come out as exactly 0, so a nonzero multiple
  // of p may not survive as p. The conversion is also run in place.
  fp2_t m = big;
  fp2_tomont(m, m);
  EXPECT_EQ(raw_to_mpz(m.re), ref_mod((mont_R() - 1) * mont_R()));
  EXPECT_EQ(raw_to_mpz(m.im), 0);

  fp2_t s;
  // fp2_set stores the integer as the raw pattern without Montgomery conversion, unlike
  // fp2_from_u64, so the check reads raw halves.
  fp2_set(s, 7);
  EXPECT_EQ(raw_to_mpz(s.re), 7);
  EXPECT_EQ(raw_to_mpz(s.im), 0);
}

TEST(Fp2, EdgeCases) {
  const mpz_class& P = prime();
  fp2_t c;
  const fp2_t i = fp2_from_u64(0, 1);
  fp2_mul(c, i, i);
  EXPECT_TRUE(same(c, fp2_from_value({P - 1, 0}))) << "i*i = -1";

  c = fp2_from_u64(1, 1);
  fp2_inv(c);
  // (P + 1)/2 is the inverse of 2, since twice it is P + 1. So 1/(1 + i) = (1 - i)/2 has the
  // halves half and P - half.
  const mpz_class half = (P + 1) / 2;
  EXPECT_TRUE(same(c, fp2_from_value({half, P - half})));
  c = fp2_from_u64(0, 0);
  fp2_inv(c);
  EXPECT_TRUE(fp2_is_zero(c));

  // Zero is not counted as a square by this predicate, although fp2_sqrt maps it to zero.
  EXPECT_FALSE(fp2_is_square(fp2_from_u64(0, 0)));
  const fp2_t nr = fp2_non_residue();
  EXPECT_TRUE(same(nr, fp2_from_u64(2, 1)));
  EXPECT_FALSE(fp2_is_square(nr));

  // Every element of GF(p), non-squares included, is a square in GF(p^2).
  TestRng rng(test_seed() + 24);
  for (int k = 0; k < 16; ++k) {
    const fp2_t a = {rng.fp(), fp_from_u64(0)};
    // Zero is skipped because fp2_is_square returns false for it.
    if (fp_is_zero(a.re)) continue;
    EXPECT_TRUE(fp2_is_square(a)) << fp2_hex(a);
  }
  EXPECT_TRUE(fp2_is_square(fp2_from_value({P - 1, 0})));

  // Frobenius: an involution fixing GF(p).
  for (int k = 0; k < 16; ++k) {
    const fp2_t a = rng.fp2();
    fp2_t f;
    fp2_frob(f, a);
    fp2_frob(f, f);
    EXPECT_TRUE(same(f, a));
    // Negating a zero half must give the pattern 0 and not p, because same compares limbs.
    const fp2_t r = {a.re, fp_from_u64(0)};
    fp2_frob(f, r);
    EXPECT_TRUE(same(f, r));
  }
}

TEST(Fp2Sqrt, FixedRootChoices) {
  const mpz_class& P = prime();
  struct Case {
    fp2_ref in, out;
  };
  // Each nonzero input has two roots and the table pins one: for P - 4 it is 2i, not -2i.
  const Case cases[] = {
      {{4, 0}, {2, 0}},
      {{P - 4, 0}, {0, 2}},
      {{0, 2}, {1, 1}},
      {{3, 4}, {2, 1}},
      {{0, 0}, {0, 0}},
      {{1, 0}, {1, 0}},
      {{P - 1, 0}, {0, 1}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "in=(" << t.in.re << ", " << t.in.im << ")");
    fp2_t a = fp2_from_value(t.in);
    fp2_sqrt(a);
    EXPECT_EQ(fp2_value(a), t.out);
    // Checking the reference against the same table anchors the tests below that rely on it.
    EXPECT_EQ(sqrt_reference(t.in), t.out);
  }
}

TEST(Fp2Sqrt, MatchesReferenceOnSquares) {
  TestRng rng(test_seed() + 25);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  for (int k = 0; k < test_iters(300); ++k) {
    fp2_t x = rng.fp2();
    // Squaring a real x gives a square of GF(p); squaring a purely imaginary x gives minus a
    // square, which takes the other im = 0 branch.
    if (k % 5 == 0) x.im = fp_from_u64(0);  // the GF(p) branches, both of them
    if (k % 5 == 1) x.re = fp_from_u64(0);
    fp2_t a;
    fp2_sqr(a, x);
    SCOPED_TRACE(fp2_hex(a));
    fp2_t s = a;
    fp2_sqrt(s);
    ASSERT_TRUE(canonical(s));
    ASSERT_EQ(fp2_value(s), sqrt_reference(fp2_value(a)));
    fp2_t s2;
    // Squaring back proves s is a root without relying on sqrt_reference.
    fp2_sqr(s2, s);
    ASSERT_TRUE(same(s2, a));
  }
}

// fp2_sqrt shares one chain between each candidate root and its test; the norm method read step by
// step (sqrt_reference: separate square tests and roots, 1/2 and 1/(2*x0) by inversions) must give
// the same value on every input: squares, non-squares of GF(p^2), both branches of im = 0, and
// re = 0.
TEST(Fp2Sqrt, MatchesTheStepByStepRoute) {
  TestRng rng(test_seed() + 26);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  std::vector<fp2_t> xs = {fp2_from_u64(0, 0), fp2_from_u64(4, 0), fp2_from_value({prime() - 4, 0}),
                           fp2_from_u64(0, 2), fp2_from_u64(3, 4), fp2_non_residue()};
  for (int k = 0; k < test_iters(120); ++k) {
    fp2_t x = rng.fp2();
    if (k % 4 == 0) fp2_sqr(x, x);  // squares; the others are non-squares half of the time
    if (k % 6 == 1) x.im = fp_from_u64(0);
    if (k % 6 == 2) x.re = fp_from_u64(0);
    xs.push_back(x);
  }
  for (const fp2_t& a : xs) {
    SCOPED_TRACE(fp2_hex(a));
    fp2_t s = a;
    fp2_sqrt(s);
    ASSERT_TRUE(canonical(s));
    // For a non-square input the output is no root, so there is no squaring back here; only
    // agreement with the reference is required.
    ASSERT_EQ(fp2_value(s), sqrt_reference(fp2_value(a)));
  }
}

TEST(Fp2, CmpIsLexicographicOnPlainValues) {
  struct Case {
    fp2_t a, b;
    int want;
  };
  // The real half decides first: (1, 0) is above (0, 5), and the imaginary halves count only on a
  // tie.
  const Case cases[] = {
      {fp2_from_u64(3, 9), fp2_from_u64(3, 9), 0},
      {fp2_from_u64(1, 0), fp2_from_u64(0, 5), 1},
      {fp2_from_u64(0, 5), fp2_from_u64(0, 6), -1},
      {fp2_from_value({prime() - 1, 0}), fp2_from_u64(1, 0), 1},  // plain order, not raw order
  };
  for (const Case& t : cases) {
    EXPECT_EQ(fp2_cmp(t.a, t.b), t.want) << fp2_hex(t.a) << " vs " << fp2_hex(t.b);
    EXPECT_EQ(fp2_cmp(t.b, t.a), -t.want);
  }
  TestRng rng(test_seed() + 26);
  for (int k = 0; k < 500; ++k) {
    fp2_t a = rng.fp2(), b = rng.fp2();
    // Random real halves would hardly ever tie, so every third pair shares one to reach the
    // imaginary comparison.
    if (k % 3 == 0) b.re = a.re;
    const fp2_ref va = fp2_value(a), vb = fp2_value(b);
    const int want = va.re != vb.re ? (va.re > vb.re ? 1 : -1)
                                    : (va.im != vb.im ? (va.im > vb.im ? 1 : -1) : 0);
    ASSERT_EQ(fp2_cmp(a, b), want) << fp2_hex(a) << " vs " << fp2_hex(b);
  }
}

}  // namespace
