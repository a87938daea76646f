// poly-mul-test: exercises the polynomial products and product trees over all small sizes.
//
// Nine phases, each with one progress line per value of its outer loop and a closing line. Every
// result is compared with a reference: the schoolbook product slow_mul for the products, the
// sequential product of the leaves for the tree roots, zeros for products by the zero
// polynomial. The first mismatch is reported on one line naming the phase and the lengths, and
// the program exits with status 1. Inputs come from fp2_random, so every run draws the same
// values. Arguments are ignored.

#include <cstdio>
#include <cstdlib>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include "programs/common.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

// Longest per-iteration polynomial: the middle-product reference, 15 + 31 - 1 coefficients.
constexpr int kMaxLen = 64;

// slow_mul: schoolbook h = f*g (lenf + leng - 1 coefficients, nothing when that is <= 0). h may
// share storage with f or g: the product is formed in T and copied at the end.
void slow_mul(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  // The product is commutative, so the operands are exchanged to make g the shorter one; the inner
  // loop then has at most leng terms.
  if (lenf < leng) {
    const fp2_t* tp = f;
    f = g;
    g = tp;
    const int tl = lenf;
    lenf = leng;
    leng = tl;
  }
  // One operand of length 0 does not by itself stop here: lengths 5 and 0 give L = 4, the inner
  // loop stays empty, and four zeros are written.
  const int L = lenf + leng - 1;
  if (L <= 0) return;
  if (L > kMaxLen) report_mismatch("poly-mul-test: slow_mul length %d exceeds %d", L, kMaxLen);
  fp2_t T[kMaxLen];
  for (int k = 0; k < L; k++) {
    fp2_t acc, t;
    fp2_set(acc, 0);
    // The bounds keep both indices in range: k - j below lenf and j below leng. With lenf = 3,
    // leng = 2 and k = 3, lo and hi are both 1, leaving the single term f[2] * g[1].
    const int lo = k - lenf + 1 > 0 ? k - lenf + 1 : 0;
    const int hi = k < leng - 1 ? k : leng - 1;
    for (int j = lo; j <= hi; j++) {
      fp2_mul(t, f[k - j], g[j]);
      fp2_add(acc, acc, t);
    }
    T[k] = acc;
  }
  for (int k = 0; k < L; k++) fp2_copy(h[k], T[k]);
}

// Each coefficient advances the shared rand() sequence, so adding or reordering draws changes the
// inputs of later checks.
void random_poly(fp2_t* f, int len) {
  for (int i = 0; i < len; i++) fp2_random(f[i]);
}

// f[0 .. len-1] self-reciprocal: the first half drawn, mirrored, then the middle if len is odd.
void random_selfreciprocal(fp2_t* f, int len) {
  for (int i = 0; i < len / 2; i++) {
    fp2_random(f[i]);
    fp2_copy(f[len - 1 - i], f[i]);
  }
  // A length of 1 skips the loop and draws just this middle coefficient.
  if (len & 1) fp2_random(f[len / 2]);
}

// True for n = 0, which phase_low relies on when the truncated product leaves no padding to test.
bool all_zero(const fp2_t* h, int n) {
  for (int i = 0; i < n; i++)
    if (!fp2_is_zero(h[i])) return false;
  return true;
}

bool same(const fp2_t* a, const fp2_t* b, int n) {
  for (int i = 0; i < n; i++)
    if (!fp2_isequal(a[i], b[i])) return false;
  return true;
}

// Fills h with non-zero values so that a product that skips a coefficient is noticed.
void scribble(fp2_t* h, int n) {
  // The fill value is the Montgomery one, which all_zero rejects, so a zero found after a product
  // was written by that product.
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  for (int i = 0; i < n; i++) h[i] = one;
}

// Tries the empty operand on either side. The result has lenf + 0 - 1 coefficients, so lenf starts
// at 2 to leave at least one to check.
void phase_mul_by_zero() {
  fp2_t f[kMaxLen], h[kMaxLen];
  for (int lenf = 2; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "multiplication by 0");
    random_poly(f, lenf);
    scribble(h, lenf - 1);
    poly_mul(h, f, lenf, f, 0);
    if (!all_zero(h, lenf - 1))
      report_mismatch("poly-mul-test: multiplication by 0: lenf = %d, leng = 0: nonzero product", lenf);
    // The first product left zeros in h, so it is filled again; otherwise a second call that wrote
    // nothing would pass.
    scribble(h, lenf - 1);
    poly_mul(h, f, 0, f, lenf);
    if (!all_zero(h, lenf - 1))
      report_mismatch("poly-mul-test: multiplication by 0: lenf = 0, leng = %d: nonzero product", lenf);
  }
  // The loop stops at 15 of 16, which shows as 93%, so 100% appears only on this closing line.
  std::printf("[%3d%%] Tested multiplication by 0:\t\tNo errors!\n", percent(16, 16));
}

// Runs all 225 length pairs, so both the longer and the shorter operand come first at some point.
void phase_mul() {
  fp2_t f[kMaxLen], g[kMaxLen], h[kMaxLen], h2[kMaxLen];
  for (int lenf = 1; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "multiplication");
    for (int leng = 1; leng <= 15; leng++) {
      random_poly(f, lenf);
      random_poly(g, leng);
      poly_mul(h, f, lenf, g, leng);
      slow_mul(h2, f, lenf, g, leng);
      if (!same(h, h2, lenf + leng - 1))
        report_mismatch("poly-mul-test: multiplication: lenf = %d, leng = %d: poly_mul differs from slow_mul",
                        lenf, leng);
    }
  }
  std::printf("[%3d%%] Tested multiplication:\t\t\tNo errors!\n", percent(16, 16));
}

// Stores g directly behind f and writes the product over both. The lenf + leng - 1 result
// coefficients fit in the space of the operands.
void phase_mul_in_place() {
  fp2_t A[kMaxLen], h2[kMaxLen];
  for (int lenf = 1; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "multiplication in place");
    for (int leng = 1; leng <= 15; leng++) {
      random_poly(A, lenf);
      random_poly(A + lenf, leng);
      // The reference must be computed first, because the in-place product destroys its operands.
      slow_mul(h2, A, lenf, A + lenf, leng);
      poly_mul(A, A, lenf, A + lenf, leng);
      if (!same(A, h2, lenf + leng - 1))
        report_mismatch(
            "poly-mul-test: multiplication in place: lenf = %d, leng = %d: in-place product differs from slow_mul",
            lenf, leng);
    }
  }
  std::printf("[%3d%%] Tested multiplication in place:\t\tNo errors!\n", percent(16, 16));
}

void phase_low_by_zero() {
  fp2_t f[kMaxLen], h[kMaxLen];
  for (int lenf = 2; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "mul mod x^n by 0");
    random_poly(f, lenf);
    // n runs past the lenf - 1 coefficients of the untruncated product, so the padding above them
    // is checked for zeros too.
    for (int n = 1; n <= 15; n++) {
      scribble(h, n);
      poly_mul_low(h, n, f, lenf, f, 0);
      if (!all_zero(h, n))
        report_mismatch("poly-mul-test: mul mod x^n by 0: lenf = %d, leng = 0, n = %d: nonzero product", lenf, n);
      scribble(h, n);
      poly_mul_low(h, n, f, 0, f, lenf);
      if (!all_zero(h, n))
        report_mismatch("poly-mul-test: mul mod x^n by 0: lenf = 0, leng = %d, n = %d: nonzero product", lenf, n);
    }
  }
  std::printf("[%3d%%] Tested mul mod x^n by 0:\t\t\tNo errors!\n", percent(16, 16));
}

void phase_low() {
  fp2_t f[kMaxLen], g[kMaxLen], r[kMaxLen];
  for (int lenf = 1; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "mul mod x^n");
    for (int leng = 1; leng <= 15; leng++) {
      random_poly(f, lenf);
      random_poly(g, leng);
      slow_mul(r, f, lenf, g, leng);
      const int L = lenf + leng - 1;
      // The longest full product has 29 coefficients, so n up to 31 covers both truncation and
      // zero padding for every length pair.
      for (int n = 1; n <= 31; n++) {
        // The block holds exactly n elements, so a heap checker can notice a write past the end
        // that a kMaxLen array would absorb.
        auto* h = static_cast<fp2_t*>(checked_calloc(static_cast<std::size_t>(n), sizeof(fp2_t)));
        scribble(h, n);
        poly_mul_low(h, n, f, lenf, g, leng);
        // The first m coefficients must equal the reference and the rest must be zero. For lengths
        // 2 and 3, L is 4: n = 6 compares four and expects two zeros, while n = 3 compares three.
        const int m = n < L ? n : L;
        const bool ok = same(h, r, m) && all_zero(h + m, n - m);
        std::free(h);
        if (!ok)
          report_mismatch("poly-mul-test: mul mod x^n: lenf = %d, leng = %d, n = %d: poly_mul_low differs from slow_mul",
                          lenf, leng, n);
      }
    }
  }
  std::printf("[%3d%%] Tested mul mod x^n:\t\t\tNo errors!\n", percent(16, 16));
}

void phase_middle() {
  fp2_t X[kMaxLen], Y[kMaxLen], r[kMaxLen];
  for (int lenY = 1; lenY <= 31; lenY++) {
    print_progress(lenY, 32, "poly_mul_middle");
    // An even lenY gives the single value lenX = lenY / 2, and an odd one gives an empty range.
    // The largest pair compared is therefore lenX = 15 with lenY = 30.
    for (int lenX = (lenY + 1) / 2; lenX < (lenY + 1) - (lenY + 1) / 2; lenX++) {
      random_poly(Y, lenY);
      random_poly(X, lenX);
      slow_mul(r, X, lenX, Y, lenY);
      poly_mul_middle(X, X, lenX, Y, lenY);
      // The middle product is the lenX coefficients of the full product from index lenY - lenX on.
      // For lenX = 15 and lenY = 30 these are coefficients 15 to 29 of 44. X is both input and
      // output, so r is formed before the call.
      if (!same(X, r + (lenY - lenX), lenX))
        report_mismatch("poly-mul-test: poly_mul_middle: lenX = %d, lenY = %d: middle product differs from slow_mul",
                        lenX, lenY);
    }
  }
  std::printf("[%3d%%] Tested poly_mul_middle:\t\t\tNo errors!\n", percent(32, 32));
}

void phase_selfreciprocal() {
  fp2_t f[kMaxLen], g[kMaxLen], h1[kMaxLen], h2[kMaxLen];
  for (int lenf = 1; lenf <= 15; lenf++) {
    print_progress(lenf, 16, "self reciprocal mul");
    for (int leng = 1; leng <= 15; leng++) {
      // Both operands must be palindromes, as poly_mul_selfreciprocal is tested only on such
      // inputs; the lengths cover every mix of odd and even.
      random_selfreciprocal(f, lenf);
      random_selfreciprocal(g, leng);
      poly_mul_selfreciprocal(h1, g, leng, f, lenf);
      slow_mul(h2, g, leng, f, lenf);
      if (!same(h1, h2, lenf + leng - 1))
        report_mismatch(
            "poly-mul-test: self reciprocal mul: lenf = %d, leng = %d: poly_mul_selfreciprocal differs from slow_mul",
            lenf, leng);
    }
  }
  std::printf("[%3d%%] Tested self reciprocal mul:\t\tNo errors!\n", percent(16, 16));
}

// Phases 8 and 9: trees over n = 1 .. 15 leaves of random degree, roots against the sequential
// product of the leaves.
void phase_tree(bool selfrec) {
  const char* const name = selfrec ? "selfreciprocal product tree" : "product tree";
  for (int n = 1; n <= 15; n++) {
    if (selfrec)
      print_progress(n, 16, "selfreciprocal product tree:\tSize %d out of %d", n, 15);
    else
      print_progress(n, 16, "product tree:\t\t\tSize %d out of %d", n, 15);
    // depth is the smallest value with 2^depth >= n. A full binary tree of that depth has 2^(depth
    // + 1) - 1 nodes, and cap leaves room for one more level: n = 5 gives depth 3, 15 nodes and
    // cap 31.
    int depth = 0;
    while ((1 << depth) < n) depth++;
    const int cap = (1 << (depth + 2)) - 1;
    auto* deg_ptree = static_cast<int*>(checked_calloc(static_cast<std::size_t>(cap), sizeof(int)));
    auto* ptree = static_cast<fp2_t**>(checked_calloc(static_cast<std::size_t>(cap), sizeof(fp2_t*)));
    auto* leaves = static_cast<fp2_t**>(checked_calloc(static_cast<std::size_t>(n), sizeof(fp2_t*)));
    // The final product has n * deg + 1 coefficients with deg at most 15, so 17 * n elements are
    // enough even for n = 1.
    auto* buffer = static_cast<fp2_t*>(checked_calloc(static_cast<std::size_t>(17 * n), sizeof(fp2_t)));

    // Smaller trees get more repetitions: 16 for one leaf, 2 for fifteen.
    for (int rep = 0; rep < 17 - n; rep++) {
      // All leaves of one tree share this degree, from 0 to 15. The draw comes from the same
      // sequence as the coefficients.
      const int deg = std::rand() % 16;
      const int LENF = deg + 1;
      for (int i = 0; i < n; i++) {
        leaves[i] = static_cast<fp2_t*>(checked_calloc(static_cast<std::size_t>(LENF), sizeof(fp2_t)));
        if (selfrec)
          random_selfreciprocal(leaves[i], LENF);
        else
          random_poly(leaves[i], LENF);
      }
      if (selfrec)
        product_tree_selfreciprocal(ptree, deg_ptree, 0, leaves, LENF, n);
      else
        product_tree(ptree, deg_ptree, 0, leaves, LENF, n);

      for (int i = 0; i < LENF; i++) fp2_copy(buffer[i], leaves[0][i]);
      // Before step i the buffer holds the product of i leaves, i * deg + 1 coefficients, which
      // equals LENF + (i - 1) * deg. With deg = 3 and i = 2 that is 7. The product is written back
      // over its first operand.
      for (int i = 1; i < n; i++) poly_mul(buffer, buffer, LENF + (i - 1) * deg, leaves[i], LENF);

      // The degree is compared first, so a root of another degree is not read as n * deg + 1
      // coefficients. Both results are saved before clear_tree, after which the tree is no longer
      // read.
      const bool ok = deg_ptree[0] == n * deg && same(ptree[0], buffer, n * deg + 1);
      const int root_deg = deg_ptree[0];
      clear_tree(ptree, 0, n);
      // The leaves are allocated afresh in each repetition and remain owned by this function, so
      // they are freed separately from the tree.
      for (int i = 0; i < n; i++) std::free(leaves[i]);
      if (!ok) {
        // report_mismatch does not return, so the second message is reached only when the degrees
        // agree and a coefficient differs.
        if (root_deg != n * deg)
          report_mismatch("poly-mul-test: %s: n = %d, LENF = %d: root degree %d, expected %d", name, n, LENF,
                          root_deg, n * deg);
        report_mismatch("poly-mul-test: %s: n = %d, LENF = %d: root differs from the sequential product", name, n,
                        LENF);
      }
    }
    std::free(deg_ptree);
    std::free(ptree);
    std::free(leaves);
    std::free(buffer);
  }
  if (selfrec)
    std::printf("[%3d%%] Tested selfreciprocal product tree:\tNo errors!\n", percent(16, 16));
  else
    std::printf("[%3d%%] Tested product tree:\t\t\tNo errors!\n", percent(16, 16));
}

}  // namespace

// The phases share one random sequence, so their order determines the inputs. poly_mul is checked
// against slow_mul before phase_tree uses it to build its reference.
int main() {
  phase_mul_by_zero();
  phase_mul();
  phase_mul_in_place();
  phase_low_by_zero();
  phase_low();
  phase_middle();
  phase_selfreciprocal();
  phase_tree(false);
  phase_tree(true);
  std::puts("-- All tests passed.");
  return finish_output(0);
}
