// Reciprocals, reduction and remainder trees against schoolbook references: products, long
// division with an explicit inverse, and Horner evaluation at the leaf roots.
#include <iso254/poly/poly-redc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include "reference/field_ref.hpp"

using namespace iso254;

namespace {

using Poly = std::vector<fp2_t>;

fp2_t zero() {
  fp2_t z;
  fp2_set(z, 0);
  return z;
}

fp2_t one() {
  fp2_t o;
  fp_mont_setone(o.re);
  fp_set(o.im, 0);
  return o;
}

bool eq(const fp2_t& a, const fp2_t& b) { return fp2_is_equal(a, b); }

fp2_t mul(const fp2_t& a, const fp2_t& b) {
  fp2_t c;
  fp2_mul(c, a, b);
  return c;
}

fp2_t inv(fp2_t a) {
  fp2_inv(a);
  return a;
}

fp2_t nonzero(test::TestRng& rng) {
  for (;;) {
    const fp2_t a = rng.fp2();
    if (!fp2_is_zero(a)) return a;
  }
}

Poly random_poly(test::TestRng& rng, int n) {
  Poly f(n);
  for (auto& a : f) a = rng.fp2();
  if (n > 0) f[0] = nonzero(rng);
  if (n > 1) f[n - 1] = nonzero(rng);
  return f;
}

Poly reversed(const Poly& f) { return Poly(f.rbegin(), f.rend()); }

// Schoolbook f*g mod x^n (n coefficients, zero-padded).
Poly mul_low_ref(const Poly& f, const Poly& g, int n) {
  Poly h(n, zero());
  for (int i = 0; i < static_cast<int>(f.size()) && i < n; i++) {
    for (int j = 0; j < static_cast<int>(g.size()) && i + j < n; j++) {
      fp2_add(h[i + j], h[i + j], mul(f[i], g[j]));
    }
  }
  return h;
}

// g mod f by long division with an explicit inverse of the leading coefficient; lenf - 1
// coefficients, zero-padded.
Poly mod_ref(Poly g, const Poly& f) {
  const int lenf = static_cast<int>(f.size());
  const fp2_t lead_inv = inv(f[lenf - 1]);
  for (int m = static_cast<int>(g.size()); m >= lenf; m--) {
    const fp2_t t = mul(lead_inv, g[m - 1]);
    for (int j = 0; j < lenf; j++) fp2_sub(g[m - lenf + j], g[m - lenf + j], mul(f[j], t));
  }
  g.resize(lenf - 1, zero());
  return g;
}

fp2_t horner(const Poly& g, const fp2_t& x) {
  fp2_t acc = zero();
  for (int i = static_cast<int>(g.size()) - 1; i >= 0; i--) {
    acc = mul(acc, x);
    fp2_add(acc, acc, g[i]);
  }
  return acc;
}

bool is_constant(const Poly& h, const fp2_t& c) {
  if (!eq(h[0], c)) return false;
  return std::all_of(h.begin() + 1, h.end(), [](const fp2_t& a) { return fp2_is_zero(a); });
}

// f0^(2^ceil(log2 n)).
fp2_t expected_scalar(const fp2_t& f0, int n) {
  fp2_t c = f0;
  for (int e = 1; e < n; e *= 2) fp2_sqr(c, c);
  return c;
}

TEST(Reciprocal, IsInverseModXnWithDocumentedScalar) {
  test::TestRng rng(test::test_seed());
  for (int lenf = 1; lenf <= 40; lenf++) {
    for (int n = 1; n <= 40; n++) {
      SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " n=" << n);
      const Poly f = random_poly(rng, lenf);
      Poly h(n);
      fp2_t c;
      reciprocal(h.data(), c, f.data(), lenf, n);
      EXPECT_TRUE(eq(c, expected_scalar(f[0], n)));
      EXPECT_TRUE(is_constant(mul_low_ref(f, h, n), c));

      // h the same array as f.
      Poly buf = f;
      buf.resize(std::max(lenf, n), zero());
      fp2_t c2;
      reciprocal(buf.data(), c2, buf.data(), lenf, n);
      EXPECT_TRUE(eq(c2, c));
      EXPECT_TRUE(std::equal(h.begin(), h.end(), buf.begin(), eq));

      // A short f reads as zero-padded.
      if (n > lenf) {
        Poly pad = f;
        pad.resize(n, zero());
        Poly h3(n);
        fp2_t c3;
        reciprocal(h3.data(), c3, pad.data(), n, n);
        EXPECT_TRUE(eq(c3, c));
        EXPECT_TRUE(std::equal(h.begin(), h.end(), h3.begin(), eq));
      }
    }
  }
}

TEST(Reciprocal, ZeroPrecisionWritesOnlyTheScalar) {
  test::TestRng rng(test::test_seed());
  const Poly f = random_poly(rng, 3);
  const fp2_t sentinel = nonzero(rng);
  Poly h(1, sentinel);
  fp2_t c = sentinel;
  reciprocal(h.data(), c, f.data(), 3, 0);
  EXPECT_TRUE(fp2_is_zero(c));
  EXPECT_TRUE(eq(h[0], sentinel));

  reciprocal(h.data(), c, f.data(), 3, 1);
  EXPECT_TRUE(eq(h[0], one()));
  EXPECT_TRUE(eq(c, f[0]));
}

// The scalar of poly_redc for each written-out case, and c otherwise.
fp2_t redc_scale(const Poly& f, int leng, const fp2_t& c) {
  const int lenf = static_cast<int>(f.size());
  if (leng < lenf) return one();
  if (lenf == 2 && leng == 2) return f[1];
  if (lenf == 2 && leng == 3) {
    fp2_t s;
    fp2_sqr(s, f[1]);
    fp2_add(s, s, s);
    return s;
  }
  if (lenf == 3 && leng == 3) return f[2];
  return c;
}

bool reads_no_reciprocal(int leng, int lenf) {
  return leng < lenf || (lenf == 2 && (leng == 2 || leng == 3)) || (lenf == 3 && leng == 3);
}

TEST(PolyRedc, IsScaledLongDivisionRemainder) {
  test::TestRng rng(test::test_seed());
  for (int lenf = 1; lenf <= 20; lenf++) {
    for (int leng = 0; leng <= 40; leng++) {
      for (int extra : {0, 3}) {  // reciprocal of exactly the needed precision, and longer
        SCOPED_TRACE(testing::Message() << "lenf=" << lenf << " leng=" << leng << " extra=" << extra);
        const Poly f = random_poly(rng, lenf);
        const Poly g = random_poly(rng, leng);
        const int q = leng - lenf + 1;
        Poly R;
        fp2_t c = one();
        if (!reads_no_reciprocal(leng, lenf)) {
          R.resize(q + extra);  // exactly the coefficients allowed to be read
          reciprocal(R.data(), c, reversed(f).data(), lenf, q + extra);
        } else if (extra != 0) {
          continue;
        }
        Poly h(std::max(lenf - 1, 0));
        poly_redc(h.data(), g.data(), leng, f.data(), lenf, R.empty() ? nullptr : R.data(), c);
        if (lenf <= 1) continue;  // a constant modulus has an empty remainder
        const fp2_t s = redc_scale(f, leng, c);
        const Poly r = mod_ref(g, f);
        for (int i = 0; i < lenf - 1; i++) {
          SCOPED_TRACE(testing::Message() << "i=" << i);
          EXPECT_TRUE(eq(h[i], mul(s, r[i])));
        }

        // h the same array as g.
        if (leng >= lenf - 1) {
          Poly buf = g;
          poly_redc(buf.data(), buf.data(), leng, f.data(), lenf, R.empty() ? nullptr : R.data(), c);
          EXPECT_TRUE(std::equal(h.begin(), h.end(), buf.begin(), eq));
        }
      }
    }
  }
}

// One product tree over n random linear leaves.
struct LinearTree {
  int n;
  std::vector<Poly> leaves;
  std::vector<fp2_t*> ptree;
  std::vector<int> deg;

  static int capacity(int n) {
    int depth = 0;
    while ((1 << depth) < n) depth++;
    return (1 << (depth + 2)) - 1;  // with room to spare: entries below the leaves stay null
  }

  LinearTree(test::TestRng& rng, int leaves_count, int lenf = 2)
      : n(leaves_count), ptree(capacity(leaves_count), nullptr), deg(capacity(leaves_count), -1) {
    std::vector<const fp2_t*> F;
    for (int j = 0; j < n; j++) {
      leaves.push_back(random_poly(rng, lenf));
      F.push_back(leaves.back().data());
    }
    product_tree(ptree.data(), deg.data(), 0, F.data(), lenf, n);
  }
  ~LinearTree() { clear_tree(ptree.data(), 0, n); }
  LinearTree(const LinearTree&) = delete;
  LinearTree& operator=(const LinearTree&) = delete;

  Poly node(int k) const { return Poly(ptree[k], ptree[k] + deg[k] + 1); }
  fp2_t root_of_leaf(int j) const {  // -l0 / l1
    fp2_t x = mul(leaves[j][0], inv(leaves[j][1]));
    fp2_neg(x, x);
    return x;
  }
};

// Owns a reciprocal tree.
struct RecipTree {
  int n;
  std::vector<fp2_t*> R;
  Poly A;
  RecipTree(const LinearTree& t, int leng)
      : n(t.n), R(t.ptree.size(), nullptr), A(t.ptree.size(), zero()) {
    reciprocal_tree(R.data(), A.data(), leng, t.ptree.data(), t.deg.data(), 0, n);
  }
  ~RecipTree() { clear_tree(R.data(), 0, n); }
  RecipTree(const RecipTree&) = delete;
  RecipTree& operator=(const RecipTree&) = delete;
};

// Checks every node of the reciprocal tree: a computed node satisfies
// R[k] * rev(node) = A[k] mod x^count with A[k] != 0; a node the reduction never reads has A = 0.
// The scalar follows the documented rule: a child whose precision fits in its parent's (count <=
// count of the parent - 1) shares the parent's scalar, the root and every other node have the
// scalar of a reciprocal from scratch, lead(node)^(2^ceil(log2 count)).
void check_reciprocal_tree(const LinearTree& t, const RecipTree& rt, int leng, int k, int m,
                           int parent_count = 0) {
  SCOPED_TRACE(testing::Message() << "node=" << k << " leaves=" << m);
  const int count = k == 0 ? leng - t.deg[0] : t.deg[(k - 1) / 2] - t.deg[k];
  const bool skipped = (m == 1 && k != 0) || (count == 1 && t.deg[k] == 2);
  if (skipped) {
    EXPECT_TRUE(fp2_is_zero(rt.A[k]));
  } else {
    const Poly r(rt.R[k], rt.R[k] + count);
    EXPECT_FALSE(fp2_is_zero(rt.A[k]));
    EXPECT_TRUE(is_constant(mul_low_ref(reversed(t.node(k)), r, count), rt.A[k]));
    const bool shares = k != 0 && count <= parent_count - 1;
    const fp2_t want = shares ? rt.A[(k - 1) / 2] : expected_scalar(t.ptree[k][t.deg[k]], count);
    EXPECT_TRUE(eq(rt.A[k], want)) << (shares ? "not the parent's scalar" : "not its own scalar");
  }
  if (m == 1) return;
  check_reciprocal_tree(t, rt, leng, 2 * k + 1, m - m / 2, count);
  check_reciprocal_tree(t, rt, leng, 2 * k + 2, m / 2, count);
}

// The root input of the scaled tree for g, as the callers build it. Its scalar is s*c, s being
// the scalar of the root reduction (c in the general case of poly_redc).
Poly scaled_root_series(const LinearTree& t, const Poly& g, fp2_t& scalar) {
  fp2_t c;
  const int d = t.deg[0];
  const int leng = static_cast<int>(g.size());
  Poly R(std::max(d, leng - d));
  reciprocal(R.data(), c, reversed(t.node(0)).data(), d + 1, static_cast<int>(R.size()));
  Poly r(d);
  poly_redc(r.data(), g.data(), leng, t.ptree[0], d + 1, R.data(), c);
  std::reverse(r.begin(), r.end());
  poly_mul_middle(r.data(), r.data(), d, R.data(), d);
  std::reverse(r.begin(), r.end());
  scalar = mul(redc_scale(t.node(0), leng, c), c);
  return r;
}

// The textbook scaled descent, kept as the reference for the trimmed one in the library: node
// k's series has deg(sibling) + 1 coefficients, S = poly_mul_middle(F_s, G) with G the parent's
// series of L coefficients, and a leaf's value is the last entry.
void scaled_reference(fp2_t* out, const Poly& G, const LinearTree& t, int k, int n) {
  const int L = static_cast<int>(G.size());
  if (k == 0 && n == 1) {
    out[0] = G[t.deg[0] - 1];
    return;
  }
  Poly S = G;
  if (k != 0) {
    const int s = (k & 1) ? k + 1 : k - 1;
    const int ds = t.deg[s];
    S.assign(ds + 1, zero());
    poly_mul_middle(S.data(), t.ptree[s], ds + 1, G.data(), L);
    if (n == 1) {
      out[0] = S[ds];
      return;
    }
  }
  const int nl = n - n / 2;
  scaled_reference(out, S, t, 2 * k + 1, nl);
  scaled_reference(out + nl, S, t, 2 * k + 2, n / 2);
}

TEST(RemainderTrees, AgreeWithHornerAtTheLeafRoots) {
  test::TestRng rng(test::test_seed());
  for (int n = 1; n <= 40; n++) {
    for (int extra : {0, 1, 6, 31}) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " extra=" << extra);
      const LinearTree t(rng, n);
      ASSERT_EQ(t.deg[0], n);
      const int leng = n + 1 + extra;
      const Poly g1 = random_poly(rng, leng);
      const Poly g2 = random_poly(rng, leng);

      const RecipTree rt(t, leng);
      check_reciprocal_tree(t, rt, leng, 0, n);

      Poly out1(n), out2(n);
      multieval_unscaled(out1.data(), g1.data(), leng, rt.R.data(), rt.A.data(), t.ptree.data(),
                         t.deg.data(), 0, n);
      multieval_unscaled(out2.data(), g2.data(), leng, rt.R.data(), rt.A.data(), t.ptree.data(),
                         t.deg.data(), 0, n);
      for (int j = 0; j < n; j++) {
        SCOPED_TRACE(testing::Message() << "unscaled leaf=" << j);
        const fp2_t x = t.root_of_leaf(j);
        const fp2_t lambda = mul(out1[j], inv(horner(g1, x)));  // the leaf's multiple
        EXPECT_FALSE(fp2_is_zero(lambda));
        EXPECT_TRUE(eq(out2[j], mul(lambda, horner(g2, x))));
      }

      // The scaled tree carries exactly the root input's scalar: out[j] = scalar g(x_j) / l1.
      for (const Poly* g : {&g1, &g2}) {
        fp2_t c2;
        const Poly G = scaled_root_series(t, *g, c2);
        Poly out(n);
        multieval_scaled(out.data(), G.data(), t.ptree.data(), t.deg.data(), 0, n);
        Poly ref(n);
        scaled_reference(ref.data(), G, t, 0, n);
        for (int j = 0; j < n; j++) {
          SCOPED_TRACE(testing::Message() << "scaled leaf=" << j);
          const fp2_t want = mul(c2, mul(horner(*g, t.root_of_leaf(j)), inv(t.leaves[j][1])));
          EXPECT_TRUE(eq(out[j], want));
          EXPECT_TRUE(eq(out[j], ref[j]));
        }
        // A subtree call (root 3 under node 1) takes node 1's textbook series and gives the
        // values of the leaves below node 3, the first ones.
        if (n >= 4) {
          Poly S1(t.deg[2] + 1);
          poly_mul_middle(S1.data(), t.ptree[2], t.deg[2] + 1, G.data(), t.deg[0]);
          const int nl3 = (n - n / 2) - (n - n / 2) / 2;
          Poly sub(nl3);
          multieval_scaled(sub.data(), S1.data(), t.ptree.data(), t.deg.data(), 3, nl3);
          EXPECT_TRUE(std::equal(sub.begin(), sub.end(), out.begin(), eq));
        }
      }
    }
  }
}

// The scaled descent needs no linear leaves: over quadratic leaves (nodes up to two degrees
// apart, so the sibling may be the shorter polynomial) each leaf's x^-1 coefficient is
// (g mod F)_1 / F_2, times the root input's scalar.
TEST(RemainderTrees, ScaledTreeOverQuadraticLeaves) {
  test::TestRng rng(test::test_seed());
  for (int n = 1; n <= 12; n++) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    const LinearTree t(rng, n, 3);
    const Poly g = random_poly(rng, t.deg[0] + 5);
    fp2_t scalar;
    const Poly G = scaled_root_series(t, g, scalar);
    Poly out(n);
    multieval_scaled(out.data(), G.data(), t.ptree.data(), t.deg.data(), 0, n);
    for (int j = 0; j < n; j++) {
      SCOPED_TRACE(testing::Message() << "leaf=" << j);
      const Poly r = mod_ref(g, t.leaves[j]);
      EXPECT_TRUE(eq(out[j], mul(scalar, mul(r[1], inv(t.leaves[j][2])))));
    }
  }
}

TEST(ReciprocalTree, SingleLeafRootGetsItsReciprocal) {
  test::TestRng rng(test::test_seed());
  for (int leng = 2; leng <= 12; leng++) {
    SCOPED_TRACE(testing::Message() << "leng=" << leng);
    const LinearTree t(rng, 1);
    const RecipTree rt(t, leng);
    ASSERT_NE(rt.R[0], nullptr);
    EXPECT_EQ(rt.R[1], nullptr);  // nothing below a single-leaf root
    const Poly r(rt.R[0], rt.R[0] + leng - 1);
    EXPECT_TRUE(eq(rt.A[0], expected_scalar(t.leaves[0][1], leng - 1)));
    EXPECT_TRUE(is_constant(mul_low_ref(reversed(t.leaves[0]), r, leng - 1), rt.A[0]));

    // The root reduction is the value itself, scaled as poly_redc documents.
    const Poly g = random_poly(rng, leng);
    fp2_t out;
    multieval_unscaled(&out, g.data(), leng, rt.R.data(), rt.A.data(), t.ptree.data(),
                       t.deg.data(), 0, 1);
    const fp2_t want = mul(redc_scale(t.leaves[0], leng, rt.A[0]), horner(g, t.root_of_leaf(0)));
    EXPECT_TRUE(eq(out, want));
  }
}

TEST(ReciprocalTree, NoLeavesAllocatesNothing) {
  test::TestRng rng(test::test_seed());
  const LinearTree t(rng, 2);
  fp2_t* R[3] = {nullptr, nullptr, nullptr};
  const fp2_t sentinel = nonzero(rng);
  fp2_t A[3] = {sentinel, sentinel, sentinel};
  reciprocal_tree(R, A, 5, t.ptree.data(), t.deg.data(), 0, 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(R[k], nullptr);
    EXPECT_TRUE(eq(A[k], sentinel));
  }
}

// Inputs outside the preconditions give meaningless values but stay in bounds and never read
// unset memory (the sanitizer build checks the former; zero-filled skipped nodes the latter).
TEST(ReciprocalTree, CallerErrorsStaySafe) {
  test::TestRng rng(test::test_seed());
  struct Case {
    int lenf;   // leaf length
    int n;      // leaves
    int extra;  // leng - deg_ptree[0] - 1; negative: leng too short for the root
  };
  const Case cases[] = {{2, 5, -1}, {2, 5, -4}, {2, 3, -3}, {3, 1, 2}, {3, 2, 0}, {3, 5, 4},
                        {3, 9, 1},  {4, 6, 3},  {1, 4, 2},  {1, 1, 0}, {2, 7, -8}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << "lenf=" << cs.lenf << " n=" << cs.n << " extra=" << cs.extra);
    const LinearTree t(rng, cs.n, cs.lenf);
    const int leng = std::max(t.deg[0] + 1 + cs.extra, 0);
    const Poly g = random_poly(rng, leng);
    const RecipTree rt(t, leng);
    Poly out(cs.n);
    multieval_unscaled(out.data(), g.data(), leng, rt.R.data(), rt.A.data(), t.ptree.data(),
                       t.deg.data(), 0, cs.n);
    Poly G(std::max(t.deg[0], 1), zero());
    multieval_scaled(out.data(), G.data(), t.ptree.data(), t.deg.data(), 0, cs.n);
  }
}

}  // namespace
