// poly/poly-redc.cpp: projective reciprocals, reduction and remainder trees.
#include <iso254/poly/poly-redc.hpp>

#include <cstdio>
#include <cstdlib>

#include <iso254/gf/fp.hpp>
#include <iso254/poly/poly-mul.hpp>
#include "poly/poly_mul_internal.hpp"

namespace iso254 {

#ifdef ISO254_POLY_COUNT_FP2_MUL
// Counting build (tests only): the counter of the products (poly-mul-full.cpp), which this
// module's multiplications and squarings also advance.
extern long poly_fp2_mul_count;
#endif

namespace {

// Every multiplication and squaring of the module goes through mul() and sqr().
inline void mul(fp2_t& c, const fp2_t& a, const fp2_t& b) {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  ++poly_fp2_mul_count;
#endif
  fp2_mul(c, a, b);
}
inline void sqr(fp2_t& c, const fp2_t& a) {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  ++poly_fp2_mul_count;
#endif
  fp2_sqr(c, a);
}

// Coefficients held inline before scratch moves to the heap (32 * 64 bytes = 2 KiB per array).
constexpr int kInlineCoeffs = 32;

// Node degrees up to which the scaled descent forms a node's series by plain sums.
constexpr int kSchoolbookSeries = 2;

fp2_t* alloc_coeffs(int n) {
  void* p = std::malloc(sizeof(fp2_t) * static_cast<std::size_t>(n < 1 ? 1 : n));
  if (p == nullptr) {
    std::fprintf(stderr, "iso254: out of memory allocating %d polynomial coefficients\n", n);
    std::abort();
  }
  return static_cast<fp2_t*>(p);
}

// Scratch: n coefficients (never fewer than one), on the stack when small, else on the heap.
// The contents start unset; every user writes before it reads.
class Scratch {
 public:
  explicit Scratch(int n) : p_(n <= kInlineCoeffs ? local_ : alloc_coeffs(n)) {}
  ~Scratch() {
    if (p_ != local_) std::free(p_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fp2_t* get() { return p_; }
  fp2_t& operator[](int i) { return p_[i]; }

 private:
  fp2_t local_[kInlineCoeffs];
  fp2_t* p_;
};

void fp2_one(fp2_t& x) {
  fp_mont_setone(x.re);
  fp_set(x.im, 0);
}

void zero_coeffs(fp2_t* h, int n) {
  for (int i = 0; i < n; i++) fp2_set(h[i], 0);
}

// Reciprocal of the first n >= 1 coefficients of f (all of them readable); h may be f.
void reciprocal_core(fp2_t* h, fp2_t& c, const fp2_t* f, int n) {
  if (n == 1) {
    fp2_copy(c, f[0]);
    fp2_one(h[0]);
    return;
  }
  if (n == 2) {
    const fp2_t f0 = f[0];
    const fp2_t f1 = f[1];
    sqr(c, f0);
    fp2_copy(h[0], f0);
    fp2_neg(h[1], f1);
    return;
  }
  if (n == 3) {
    // c = f0^4, h = (f0^3, -f0^2 f1, f0 f1^2 - f0^2 f2).
    fp2_t t0, t1;
    sqr(t1, f[1]);
    mul(t0, f[0], f[2]);
    fp2_sub(t0, t0, t1);
    mul(t0, t0, f[0]);
    reciprocal_core(h, c, f, 2);
    mul(h[0], h[0], c);
    mul(h[1], h[1], c);
    fp2_neg(h[2], t0);
    sqr(c, c);
    return;
  }
  if (n == 4) {
    // c = f0^4, h_3 = 2 f0 f1 f2 - f1^3 - f0^2 f3.
    fp2_t g[2], c2, a, b, d, e, u;
    reciprocal_core(g, c2, f, 2);
    sqr(a, f[1]);
    mul(b, g[0], f[2]);
    mul(d, g[0], f[3]);
    mul(e, g[1], f[2]);
    fp2_sub(a, b, a);
    fp2_add(b, d, e);
    mul(d, a, g[0]);
    mul(e, a, g[1]);
    mul(u, b, g[0]);
    fp2_add(u, e, u);
    mul(h[0], g[0], c2);
    mul(h[1], g[1], c2);
    fp2_neg(h[2], d);
    fp2_neg(h[3], u);
    sqr(c, c2);
    return;
  }
  // Newton step from precision m = n - n/2 to n: with g f = c' + x^m E, the error E mod x^k
  // (k = n/2) is the coefficients x^m .. x^(n-1) of g f, and h = c' g - x^m (g E mod x^k).
  const int m = n - n / 2;
  const int k = n / 2;
  Scratch g(m), t(m);
  fp2_t cp;
  reciprocal_core(g.get(), cp, f, m);
  poly_mul_middle(t.get(), g.get(), m, f, n);  // coefficients x^k .. x^(n-1) of g f
  // Every read of f is done; h (possibly f itself) is written from here on.
  poly_mul_low(h + m, k, g.get(), m, t.get() + (2 * m - n), k);
  for (int i = 0; i < k; i++) fp2_neg(h[m + i], h[m + i]);
  for (int i = 0; i < m; i++) mul(h[i], g[i], cp);
  sqr(c, cp);
}

int sibling(int k) { return (k & 1) ? k + 1 : k - 1; }
int parent(int k) { return (k - 1) / 2; }

// Node k of the reciprocal tree, leng being the usable length passed from the parent.
void reciprocal_tree_node(fp2_t** R, fp2_t* A, int leng, const fp2_t* const* ptree,
                          const int* deg_ptree, int k, int n) {
  const int dk = deg_ptree[k];
  const int count = (k == 0) ? leng - dk : deg_ptree[parent(k)] - dk;
  fp2_t* r = alloc_coeffs(count);
  R[k] = r;

  if ((n == 1 && k != 0) || count <= 0 || (count == 1 && dk == 2)) {
    // Never read by a valid reduction: a leaf below the root, a caller error (count <= 0), or a
    // quadratic node with count 1, whose reduction is the written-out lenf = 3, leng = 3 case.
    zero_coeffs(r, count < 1 ? 1 : count);
    fp2_set(A[k], 0);
    if (n == 1) return;
    reciprocal_tree_node(R, A, 0, ptree, deg_ptree, 2 * k + 1, n - n / 2);
    reciprocal_tree_node(R, A, 0, ptree, deg_ptree, 2 * k + 2, n / 2);
    return;
  }

  if (k == 0 || count > leng) {
    // From scratch: rev(ptree[k]) cut or zero-padded to count coefficients, inverted in place.
    for (int i = 0; i < count; i++) {
      if (i <= dk) {
        fp2_copy(r[i], ptree[k][dk - i]);
      } else {
        fp2_set(r[i], 0);
      }
    }
    reciprocal(r, A[k], r, count, count);
  } else {
    // From the parent: rev(parent) = rev(k) rev(sibling), so R[parent] rev(sibling) is a
    // reciprocal of rev(k) with the parent's scalar.
    const int s = sibling(k);
    const int ds = deg_ptree[s];
    Scratch rs(count);
    for (int i = 0; i < count; i++) {
      if (i <= ds) {
        fp2_copy(rs[i], ptree[s][ds - i]);
      } else {
        fp2_set(rs[i], 0);
      }
    }
    poly_mul_low(r, count, R[parent(k)], leng, rs.get(), count);
    fp2_copy(A[k], A[parent(k)]);
  }
  if (n == 1) return;  // the root over a single leaf
  reciprocal_tree_node(R, A, count - 1, ptree, deg_ptree, 2 * k + 1, n - n / 2);
  reciprocal_tree_node(R, A, count - 1, ptree, deg_ptree, 2 * k + 2, n / 2);
}

void multieval_unscaled_node(fp2_t* out, const fp2_t* g, int leng, const fp2_t* const* R,
                             const fp2_t* A, const fp2_t* const* ptree, const int* deg_ptree,
                             int k, int n) {
  const int dk = deg_ptree[k];
  Scratch r(dk);
  if (dk >= 1) {
    poly_redc(r.get(), g, leng, ptree[k], dk + 1, R[k], A[k]);
  } else {
    fp2_set(r[0], 0);  // caller error: a constant node has no remainder
  }
  if (n == 1) {
    fp2_copy(out[0], r[0]);
    return;
  }
  const int nl = n - n / 2;
  multieval_unscaled_node(out, r.get(), dk, R, A, ptree, deg_ptree, 2 * k + 1, nl);
  multieval_unscaled_node(out + nl, r.get(), dk, R, A, ptree, deg_ptree, 2 * k + 2, n / 2);
}

// The scaled descent keeps, for every node k, only the top deg_ptree[k] coefficients of its
// series, the ones its subtree reads: coefficient x^-(1+j) of node k's series is
//   sum_{i=0..ds} F_s[i] * (coefficient x^-(1+j+i) of the parent's series)      (s the sibling),
// so j < dk needs the parent's coefficients down to x^-(dk+ds), exactly the parent's top part.
// In array form (last entry x^-1), with T the parent's top dp = dk + ds entries:
//   S[t] = sum_{i=0..ds} F_s[i] * T[ds + t - i],   t = 0 .. dk-1,
// the coefficients x^ds .. x^(ds+dk-1) of F_s * T. With e = ds + 1 - dk (0, 1 or 2 in a balanced
// tree) this is one balanced middle product of size dk on F_s[0 .. dk-1] plus e * dk products for
// the top coefficients of F_s. Every value is exact, so the leaf values are the same field
// elements as those of the longer series of the textbook descent, at fewer multiplications
// (sizes 2^j instead of 2^j + 1 in the middle products).
void scaled_top_series(fp2_t* S, const fp2_t* Fs, int ds, const fp2_t* T, int dk) {
  const int e = ds + 1 - dk;
  if (dk <= kSchoolbookSeries) {
    // Small nodes: the sums directly (the transposed Karatsuba saves multiplications here but
    // costs more in additions and calls).
    for (int t = 0; t < dk; t++) {
      fp2_t acc;
      mul(acc, Fs[0], T[ds + t]);
      for (int i = 1; i <= ds; i++) {
        fp2_t u;
        mul(u, Fs[i], T[ds + t - i]);
        fp2_add(acc, acc, u);
      }
      fp2_copy(S[t], acc);
    }
    return;
  }
  if (e < 0) {
    // A sibling shorter than the node (not a balanced tree): one full product, then the window.
    Scratch P(ds + 1 + ds + dk - 1);
    poly_mul(P.get(), Fs, ds + 1, T, ds + dk);
    for (int t = 0; t < dk; t++) fp2_copy(S[t], P[ds + t]);
    return;
  }
  quasi_poly_mul_middle(S, Fs, dk, T + e);  // reads T[e .. ds + dk - 1]
  for (int i = dk; i <= ds; i++) {
    for (int t = 0; t < dk; t++) {
      fp2_t u;
      mul(u, Fs[i], T[ds + t - i]);
      fp2_add(S[t], S[t], u);
    }
  }
}

// The leaves' dot products of one descent, out = sum_{i <= ds} Fs[i] T[-i] (T pointing at the last
// term's coefficient): on the products' vector route the terms are copied into a queue whose
// products run in the 1 x 1 leaf kernels eight at a time (a last group of at most kScalarTail
// products by mul), the sums then formed in the order of the terms; on the scalar route each sum
// at once. Products are exact, so the values are the same field elements on both. run() delivers
// what is queued; a queue that fills up runs on its own.
class LeafDotProducts {
 public:
  LeafDotProducts() : lanes_(poly_detail::products_lanes()) {}
  LeafDotProducts(const LeafDotProducts&) = delete;
  LeafDotProducts& operator=(const LeafDotProducts&) = delete;

  void add(fp2_t& out, const fp2_t* Fs, int ds, const fp2_t* T) {
    if (lanes_ == nullptr || ds + 1 > kCapacity) {
      fp2_t acc;
      fp2_set(acc, 0);
      for (int i = 0; i <= ds; i++) {
        fp2_t u;
        mul(u, Fs[i], T[-i]);
        fp2_add(acc, acc, u);
      }
      fp2_copy(out, acc);
      return;
    }
    if (products_ + ds + 1 > kCapacity) run();
    sums_[count_++] = {&out, products_, ds + 1};
    for (int i = 0; i <= ds; i++, products_++) {
      q_[slot(products_)] = Fs[i];
      q_[slot(products_) + 8] = T[-i];
    }
  }

  void run() {
    const int tail = products_ % 8 <= poly_detail::kScalarTail ? products_ % 8 : 0;
    for (int i = products_ - tail; i < products_; i++) mul(q_[slot(i)], q_[slot(i)], q_[slot(i) + 8]);
    const int in_lanes = products_ - tail;
    for (int i = in_lanes; i % 8 != 0; i++) {
      fp2_set(q_[slot(i)], 0);
      fp2_set(q_[slot(i) + 8], 0);
    }
    if (in_lanes > 0) lanes_->leaves[0](q_, static_cast<std::size_t>((in_lanes + 7) / 8));
    for (int m = 0; m < count_; m++) {
      const Sum& u = sums_[m];
      fp2_t acc = q_[slot(u.first)];
      for (int i = 1; i < u.terms; i++) fp2_add(acc, acc, q_[slot(u.first + i)]);
      fp2_copy(*u.out, acc);
    }
    products_ = count_ = 0;
  }

 private:
  // Eight groups of eight products: group g holds the first factors in q_[16 g .. 16 g + 7] and
  // the second ones in the next eight, as the leaf kernels take them; a product replaces its
  // first factor.
  static constexpr int kCapacity = 64;
  static int slot(int i) { return 16 * (i / 8) + i % 8; }
  struct Sum {
    fp2_t* out;
    int first, terms;
  };
  const poly_detail::poly_lanes_kernels* lanes_;
  fp2_t q_[2 * kCapacity];
  Sum sums_[kCapacity];
  int products_ = 0, count_ = 0;
};

// Node k > 0; T holds the top deg_ptree[parent] coefficients of the parent's series.
void multieval_scaled_node(fp2_t* out, const fp2_t* T, const fp2_t* const* ptree,
                           const int* deg_ptree, int k, int n, LeafDotProducts& leaves) {
  const int s = sibling(k);
  const int ds = deg_ptree[s];
  const int dk = deg_ptree[k];
  const bool valid = dk >= 1 && ds >= 0 && deg_ptree[parent(k)] == dk + ds;
  if (n == 1) {
    // A leaf needs only its x^-1 coefficient, S[dk - 1]: one dot product with the sibling.
    if (valid) {
      leaves.add(out[0], ptree[s], ds, T + ds + dk - 1);
    } else {
      fp2_set(out[0], 0);  // a caller error: constant node or not a product tree
    }
    return;
  }
  Scratch S(dk);
  if (valid) {
    scaled_top_series(S.get(), ptree[s], ds, T, dk);
  } else {
    zero_coeffs(S.get(), dk < 1 ? 1 : dk);
  }
  const int nl = n - n / 2;
  multieval_scaled_node(out, S.get(), ptree, deg_ptree, 2 * k + 1, nl, leaves);
  multieval_scaled_node(out + nl, S.get(), ptree, deg_ptree, 2 * k + 2, n / 2, leaves);
}

}  // namespace

void reciprocal(fp2_t* h, fp2_t& c, const fp2_t* f, int lenf, int n) {
  if (n <= 0) {
    fp2_set(c, 0);
    return;
  }
  if (lenf < n) {
    Scratch pad(n);
    for (int i = 0; i < n; i++) {
      if (i < lenf) {
        fp2_copy(pad[i], f[i]);
      } else {
        fp2_set(pad[i], 0);
      }
    }
    reciprocal_core(h, c, pad.get(), n);
    return;
  }
  reciprocal_core(h, c, f, n);
}

void poly_redc(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf, const fp2_t* R,
               fp2_t c) {
  if (lenf <= 1) return;
  if (leng < lenf) {
    const int ncopy = leng < 0 ? 0 : leng;
    for (int i = 0; i < ncopy; i++) fp2_copy(h[i], g[i]);
    for (int i = ncopy; i < lenf - 1; i++) fp2_set(h[i], 0);
    return;
  }
  if (lenf == 2 && leng == 2) {
    // f1 (g mod f) = f1 g0 - f0 g1.
    fp2_t t, u;
    mul(t, g[0], f[1]);
    mul(u, g[1], f[0]);
    fp2_sub(h[0], t, u);
    return;
  }
  if (lenf == 2 && leng == 3) {
    // 2 f1^2 (g mod f) = 2 f1^2 g0 - 2 f0 f1 g1 + 2 f0^2 g2.
    fp2_t a, b, d;
    sqr(a, f[0]);
    sqr(b, f[1]);
    fp2_sub(d, f[0], f[1]);
    sqr(d, d);
    fp2_sub(d, d, a);
    fp2_sub(d, d, b);
    fp2_add(a, a, a);
    fp2_add(b, b, b);
    mul(a, a, g[2]);
    mul(b, b, g[0]);
    mul(d, d, g[1]);
    fp2_add(a, a, b);
    fp2_add(h[0], a, d);
    return;
  }
  if (lenf == 3 && leng == 3) {
    // f2 (g mod f) = f2 g - g2 f.
    fp2_t t0, t1, t2, u;
    mul(t1, g[1], f[2]);
    mul(t0, g[0], f[2]);
    mul(t2, g[2], f[1]);
    mul(u, g[2], f[0]);
    fp2_sub(h[0], t0, u);
    fp2_sub(h[1], t1, t2);
    return;
  }
  // General case: the reversed quotient is rev(g) / rev(f) mod x^q, here times c.
  const int d = leng - lenf;
  const int q = d + 1;
  Scratch G(leng), Q(q);
  for (int i = 0; i < leng; i++) fp2_copy(G[i], g[leng - 1 - i]);
  poly_mul_low(Q.get(), q, R, q, G.get(), q);
  for (int i = 0, j = d; i < j; i++, j--) {
    const fp2_t t = Q[i];
    Q[i] = Q[j];
    Q[j] = t;
  }
  poly_mul_low(G.get(), lenf - 1, Q.get(), q, f, lenf);  // c * quotient * f mod x^(lenf - 1)
  for (int i = 0; i < lenf - 1; i++) {
    fp2_t t;
    mul(t, g[i], c);
    fp2_sub(h[i], t, G[i]);
  }
}

void reciprocal_tree(fp2_t** R, fp2_t* A, int leng, const fp2_t* const* ptree,
                     const int* deg_ptree, int root, int n) {
  if (n <= 0) return;
  reciprocal_tree_node(R, A, leng, ptree, deg_ptree, root, n);
}

void multieval_unscaled(fp2_t* out, const fp2_t* g, int leng, const fp2_t* const* R,
                        const fp2_t* A, const fp2_t* const* ptree, const int* deg_ptree, int root,
                        int n) {
  if (n <= 0) return;
  multieval_unscaled_node(out, g, leng, R, A, ptree, deg_ptree, root, n);
}

void multieval_scaled(fp2_t* out, const fp2_t* G, const fp2_t* const* ptree, const int* deg_ptree,
                      int root, int n) {
  if (n <= 0) return;
  if (root != 0) {
    // G is the parent's series of L coefficients; its top deg(parent) ones are the exact part.
    const int L = root <= 2 ? deg_ptree[0] : deg_ptree[sibling(parent(root))] + 1;
    const int dp = deg_ptree[parent(root)];
    LeafDotProducts leaves;
    if (L >= dp) {
      multieval_scaled_node(out, G + (L - dp), ptree, deg_ptree, root, n, leaves);
    } else {
      Scratch T(dp);  // caller error: a series shorter than its node; zero-padded below
      for (int i = 0; i < dp; i++) {
        if (i < dp - L) {
          fp2_set(T[i], 0);
        } else {
          fp2_copy(T[i], G[i - (dp - L)]);
        }
      }
      multieval_scaled_node(out, T.get(), ptree, deg_ptree, root, n, leaves);
    }
    leaves.run();
    return;
  }
  const int d0 = deg_ptree[0];
  if (n == 1) {
    if (d0 >= 1) {
      fp2_copy(out[0], G[d0 - 1]);
    } else {
      fp2_set(out[0], 0);  // caller error: a constant root has no series
    }
    return;
  }
  const int nl = n - n / 2;
  LeafDotProducts leaves;
  multieval_scaled_node(out, G, ptree, deg_ptree, 1, nl, leaves);
  multieval_scaled_node(out + nl, G, ptree, deg_ptree, 2, n / 2, leaves);
  leaves.run();
}

}  // namespace iso254
