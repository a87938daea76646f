// poly-redc-test: checks projective reciprocals, reduction, reciprocal trees and both remainder
// trees on repeatable pseudo-random inputs.
//
// Five tests, each over a range of sizes: reciprocals (f * h = c mod x^n), reduction against a
// schoolbook long division, reciprocal trees (every reciprocal checked at the root and along
// random walks), and the unscaled and scaled remainder trees against direct reductions leaf by
// leaf (ratios of two polynomials, in which the scalars cancel). The first failed check prints one
// line naming the test and the sizes and ends the program with exit status 1. Any argument prints
// the usage line on standard error and exits with status 1.

#include <cstdio>
#include <cstdlib>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>
#include "programs/common.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

fp2_t* new_poly(int n) { return static_cast<fp2_t*>(checked_calloc(n, sizeof(fp2_t))); }

fp2_t* random_poly(int n) {
  fp2_t* f = new_poly(n);
  for (int i = 0; i < n; i++) fp2_random(f[i]);
  return f;
}

fp2_t montgomery_one() {
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  return one;
}

// Node entries needed by a tree of n leaves: 2^(ceil(log2 n) + 2) - 1, and 3 for one leaf.
int tree_capacity(int n) {
  int depth = 0;
  while ((1 << depth) < n) depth++;
  return (1 << (depth + 2)) - 1;
}

// f * h mod x^n (h of n coefficients) is the constant c.
bool is_constant(const fp2_t* h, int n, const fp2_t& c) {
  if (!fp2_is_equal(h[0], c)) return false;
  for (int i = 1; i < n; i++) {
    if (!fp2_is_zero(h[i])) return false;
  }
  return true;
}

// T = rev(node) cut or zero-padded to count coefficients, times R mod x^count, is (a, 0, ..., 0).
bool reciprocal_holds(const fp2_t* node, int deg, const fp2_t* R, const fp2_t& a, int count) {
  fp2_t* T = new_poly(count);
  for (int i = 0; i < count && i <= deg; i++) T[i] = node[deg - i];
  poly_mul_low(T, count, T, count, R, count);
  const bool ok = is_constant(T, count, a);
  std::free(T);
  return ok;
}

void test_reciprocals() {
  for (int lenf = 1; lenf < 32; lenf++) {
    print_progress(lenf, 32, "reciprocals");
    fp2_t* f = random_poly(lenf);
    for (int n = 1; n < 32; n++) {
      fp2_t* h = new_poly(n);
      fp2_t c;
      reciprocal(h, c, f, lenf, n);
      poly_mul_low(h, n, f, lenf, h, n);
      if (!is_constant(h, n, c)) {
        report_mismatch("poly-redc-test: reciprocals: f*h mod x^n is not c for lenf = %d, n = %d",
                        lenf, n);
      }
      std::free(h);
    }
    std::free(f);
  }
  std::printf("[%3d%%] Tested reciprocals:\t\tNo errors!\n", 100);
}

void test_reduction() {
  for (int lenf = 2; lenf < 32; lenf++) {
    print_progress(lenf, 32, "polynomial reduction");
    fp2_t* f = new_poly(lenf);
    fp2_t* frev = new_poly(lenf);
    for (int i = 0; i < lenf; i++) {
      fp2_random(f[i]);
      frev[lenf - 1 - i] = f[i];
    }
    for (int leng = 1; leng < 32; leng++) {
      fp2_t* g = random_poly(leng);
      fp2_t* h = new_poly(lenf - 1);
      fp2_t scale;
      if (leng < lenf) {
        scale = montgomery_one();
        poly_redc(h, g, leng, f, lenf, nullptr, scale);  // the copy case reads no reciprocal
      } else {
        const int q = leng - lenf + 1;
        fp2_t* R = new_poly(q);
        fp2_t c;
        reciprocal(R, c, frev, lenf, q);
        poly_redc(h, g, leng, f, lenf, R, c);
        std::free(R);
        // Schoolbook long division of g by f, in place, with an explicit inverse.
        fp2_t lead_inv = f[lenf - 1];
        fp2_inv(lead_inv);
        for (int m = leng; m >= lenf; m--) {
          fp2_t t, u;
          fp2_mul(t, lead_inv, g[m - 1]);
          for (int j = 0; j < lenf; j++) {
            fp2_mul(u, f[j], t);
            fp2_sub(g[m - lenf + j], g[m - lenf + j], u);
          }
        }
        if (lenf == 2 && leng == 3) {
          fp2_sqr(scale, f[1]);
          fp2_add(scale, scale, scale);
        } else {
          scale = c;
        }
      }
      const int kept = leng < lenf - 1 ? leng : lenf - 1;
      for (int i = 0; i < lenf - 1; i++) {
        fp2_t want;
        if (i < kept) {
          fp2_mul(want, g[i], scale);
        } else {
          fp2_set(want, 0);
        }
        if (!fp2_is_equal(h[i], want)) {
          report_mismatch(
              "poly-redc-test: polynomial reduction: h is not the scaled remainder for lenf = %d, "
              "leng = %d",
              lenf, leng);
        }
      }
      std::free(g);
      std::free(h);
    }
    std::free(f);
    std::free(frev);
  }
  std::printf("[%3d%%] Tested polynomial reduction:\tNo errors!\n", 100);
}

// The arrays of one product tree over n random linear leaves.
struct Tree {
  int n = 0;
  int* deg = nullptr;
  fp2_t** ptree = nullptr;
  fp2_t** leaves = nullptr;
};

Tree build_tree(int n) {
  Tree t;
  t.n = n;
  const int cap = tree_capacity(n);
  t.deg = static_cast<int*>(checked_calloc(cap, sizeof(int)));
  t.ptree = static_cast<fp2_t**>(checked_calloc(cap, sizeof(fp2_t*)));
  t.leaves = static_cast<fp2_t**>(checked_calloc(n, sizeof(fp2_t*)));
  for (int i = 0; i < n; i++) t.leaves[i] = random_poly(2);
  product_tree(t.ptree, t.deg, 0, t.leaves, 2, n);
  return t;
}

void free_tree(Tree& t) {
  for (int i = 0; i < t.n; i++) std::free(t.leaves[i]);
  clear_tree(t.ptree, 0, t.n);
  std::free(t.leaves);
  std::free(t.ptree);
  std::free(t.deg);
}

void test_reciprocal_tree() {
  for (int n = 3; n < 32; n++) {
    print_progress(n, 32, "reciprocal tree:\t\tTree size %d out of %d", n, 32);
    Tree t = build_tree(n);
    const int cap = tree_capacity(n);
    fp2_t** R = static_cast<fp2_t**>(checked_calloc(cap, sizeof(fp2_t*)));
    fp2_t* A = new_poly(cap);
    const int a = t.deg[0] + 1 + std::rand() % 32;
    reciprocal_tree(R, A, a, t.ptree, t.deg, 0, n);
    if (!reciprocal_holds(t.ptree[0], t.deg[0], R[0], A[0], a - t.deg[0])) {
      report_mismatch("poly-redc-test: reciprocal tree: root reciprocal wrong for n = %d, a = %d",
                      n, a);
    }
    for (int walk = 0; walk < 32 - n; walk++) {
      int node = 0;
      int m = n;
      while (m >= 2) {
        if (std::rand() % 2 == 0) {
          node = 2 * node + 2;
          m = m / 2;
        } else {
          node = 2 * node + 1;
          m = m - m / 2;
        }
        if (t.deg[node] > 2) {
          const int sib = (node & 1) ? node + 1 : node - 1;
          if (!reciprocal_holds(t.ptree[node], t.deg[node], R[node], A[node], t.deg[sib])) {
            report_mismatch(
                "poly-redc-test: reciprocal tree: reciprocal of node %d wrong for n = %d, a = %d",
                node, n, a);
          }
        }
      }
    }
    clear_tree(R, 0, n);
    std::free(R);
    std::free(A);
    free_tree(t);
  }
  std::printf("[%3d%%] Tested reciprocal tree:\t\tNo errors!\n", 100);
}

// Draws g1 and g2 of a coefficients each, alternately.
void draw_pair(fp2_t*& g1, fp2_t*& g2, int a) {
  g1 = new_poly(a);
  g2 = new_poly(a);
  for (int i = 0; i < a; i++) {
    fp2_random(g1[i]);
    fp2_random(g2[i]);
  }
}

// Every leaf's ratio out2/out1 equals the ratio of direct reductions of g2 and g1 by the leaf.
void check_ratios(const char* test, const Tree& t, const fp2_t* g1, const fp2_t* g2, int a,
                  fp2_t* out1, const fp2_t* out2) {
  for (int j = 0; j < t.n; j++) {
    fp2_t ratio;
    fp2_inv(out1[j]);
    fp2_mul(ratio, out1[j], out2[j]);
    const fp2_t* leaf = t.leaves[j];
    fp2_t L[2] = {leaf[1], leaf[0]};
    fp2_t* Rl = new_poly(a - 1);
    fp2_t c, v1, v2;
    reciprocal(Rl, c, L, 2, a - 1);
    poly_redc(&v1, g1, a, leaf, 2, Rl, c);
    poly_redc(&v2, g2, a, leaf, 2, Rl, c);
    std::free(Rl);
    fp2_inv(v1);
    fp2_mul(v1, v1, v2);
    if (!fp2_is_equal(ratio, v1)) {
      report_mismatch("poly-redc-test: %s: ratio at leaf %d wrong for n = %d, leng = %d", test, j,
                      t.n, a);
    }
  }
}

void test_batched_remainders() {
  for (int n = 2; n < 32; n++) {
    print_progress(n, 32, "batched remainders:\t\tTree size %d out of %d", n, 32);
    Tree t = build_tree(n);
    const int cap = tree_capacity(n);
    const int a = std::rand() % 32 + t.deg[0] + 1;
    fp2_t *g1, *g2;
    draw_pair(g1, g2, a);
    fp2_t** R = static_cast<fp2_t**>(checked_calloc(cap, sizeof(fp2_t*)));
    fp2_t* A = new_poly(cap);
    fp2_t* out1 = new_poly(cap);
    fp2_t* out2 = new_poly(cap);
    reciprocal_tree(R, A, a, t.ptree, t.deg, 0, n);
    multieval_unscaled(out1, g1, a, R, A, t.ptree, t.deg, 0, n);
    multieval_unscaled(out2, g2, a, R, A, t.ptree, t.deg, 0, n);
    check_ratios("batched remainders", t, g1, g2, a, out1, out2);
    clear_tree(R, 0, n);
    std::free(R);
    std::free(A);
    std::free(out1);
    std::free(out2);
    std::free(g1);
    std::free(g2);
    free_tree(t);
  }
  std::printf("[%3d%%] Tested batched remainders:\tNo errors!\n", 100);
}

void test_scaled_remainder_tree() {
  for (int n = 1; n < 32; n++) {
    print_progress(n, 32, "scaled remainder tree:\tTree size %d out of %d", n, 32);
    Tree t = build_tree(n);
    const int cap = tree_capacity(n);
    const int a = std::rand() % 32 + t.deg[0] + 1;
    fp2_t *g1, *g2;
    draw_pair(g1, g2, a);
    const int d = t.deg[0];
    fp2_t* root_rev = new_poly(d + 1);
    for (int i = 0; i <= d; i++) root_rev[i] = t.ptree[0][d - i];
    fp2_t* R = new_poly(a);
    fp2_t c;
    reciprocal(R, c, root_rev, d + 1, d > a - d ? d : a - d);
    fp2_t* r1 = new_poly(d);
    fp2_t* r2 = new_poly(d);
    fp2_t* s = new_poly(d);
    fp2_t* out1 = new_poly(cap);
    fp2_t* out2 = new_poly(cap);
    for (int which = 0; which < 2; which++) {
      fp2_t* r = which == 0 ? r1 : r2;
      poly_redc(r, which == 0 ? g1 : g2, a, t.ptree[0], d + 1, R, c);
      for (int i = 0; i < d; i++) s[i] = r[d - 1 - i];
      poly_mul_middle(s, s, d, R, d);
      for (int i = 0; i < d; i++) r[i] = s[d - 1 - i];
    }
    multieval_scaled(out1, r1, t.ptree, t.deg, 0, n);
    multieval_scaled(out2, r2, t.ptree, t.deg, 0, n);
    check_ratios("scaled remainder tree", t, g1, g2, a, out1, out2);
    std::free(root_rev);
    std::free(R);
    std::free(r1);
    std::free(r2);
    std::free(s);
    std::free(out1);
    std::free(out2);
    std::free(g1);
    std::free(g2);
    free_tree(t);
  }
  std::printf("[%3d%%] Tested scaled remainder tree:\tNo errors!\n", 100);
}

}  // namespace

int main(int argc, char**) {
  reject_arguments(argc, "usage: poly-redc-test   (no arguments)");
  test_reciprocals();
  test_reduction();
  test_reciprocal_tree();
  test_batched_remainders();
  test_scaled_remainder_tree();
  std::printf("-- All tests passed.\n");
  return finish_output(0);
}
