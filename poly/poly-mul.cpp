// poly/poly-mul.cpp: Karatsuba-style products over GF(p^2) and product trees.
//
// Every public multiplication routine sizes one scratch buffer for its whole recursion (a bound
// that the ws_* functions below compute from the lengths), takes it from the stack when it fits
// POLY_STACK_SCRATCH coefficients and from the heap otherwise, and hands it to the recursive
// workers (*_r), which carve their temporaries from it in call order.
//
// The workers write their output directly (children of a Karatsuba level write into the parent's
// output, the recombination works in place), so they require an output that shares no storage
// with the inputs. The public routines check the arrangement of the caller's arrays: when the
// output overlaps an input, the product is formed in scratch and copied out at the end, which
// gives every aliasing arrangement of the header.
#include <iso254/poly/poly-mul.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "poly/poly_mul_long.hpp"

namespace iso254 {

#ifdef ISO254_POLY_COUNT_FP2_MUL
// Counting build (tests only): the number of fp2_mul calls made by this module.
long poly_fp2_mul_count = 0;
#endif

namespace {

// ---------------------------------------------------------------------------------------------
// Coefficient operations. Every multiplication of the module goes through mul().

inline void mul(fp2_t& c, const fp2_t& a, const fp2_t& b) {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  ++poly_fp2_mul_count;
#endif
  fp2_mul(c, a, b);
}
inline void add(fp2_t& c, const fp2_t& a, const fp2_t& b) { fp2_add(c, a, b); }
inline void sub(fp2_t& c, const fp2_t& a, const fp2_t& b) { fp2_sub(c, a, b); }
inline void zero(fp2_t& c) { fp2_set(c, 0); }

inline int imax(int a, int b) { return a > b ? a : b; }
inline int imin(int a, int b) { return a < b ? a : b; }
inline long lmax(long a, long b) { return a > b ? a : b; }

[[noreturn]] void die(const char* what, long count) {
  std::fprintf(stderr, "iso254: out of memory: %s (%ld coefficients)\n", what, count);
  std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------------------------------------
// Scratch. A bump allocator over one buffer; passed by value, so whatever a callee takes is
// released when it returns.

struct Scratch {
  fp2_t* next;
  fp2_t* end;

  fp2_t* take(int n) {
    // The ws_* bounds make this unreachable; the check keeps a wrong bound from writing out of
    // bounds silently.
    if (n > end - next) {
      std::fprintf(stderr, "iso254: poly scratch bound exceeded\n");
      std::abort();
    }
    fp2_t* r = next;
    next += n;
    return r;
  }
};

// Upper bounds on the scratch (in coefficients) of each worker, including its callees. Each
// follows the worker's recursion: the temporaries of one level plus the largest callee.

// mul_r with max(lenf, leng) = a: the Karatsuba level takes at most 4a - 1 (unbalanced level
// 2a - 2, leng = 1 level a), children have at most ceil(a/2) coefficients; lengths <= 3 take 3.
long ws_mul(int a) {
  long w = 0;
  while (a >= 4) {
    w += 4L * a;
    a = (a + 1) / 2;
  }
  return w + 3;
}

// low_r with truncation n (both lengths are cut to n): the even/odd level takes at most
// 1.5(lenf + leng) + 1.5n + 2 <= 5n + 2, children truncate at ceil(n/2).
long ws_low(int n) {
  if (n <= 3) return ws_mul(n);
  return lmax(lmax(ws_mul(n), 8), 5L * n + 2 + ws_low((n + 1) / 2));
}

// quasi_r of size n: T, S1, S2, S3, M take at most 3n + 1; children have ceil(n/2).
long ws_quasi(int n) {
  long w = 0;
  while (n >= 2) {
    w += 3L * n + 3;
    n = (n + 1) / 2;
  }
  return w;
}

// sr_eq_r of length L: odd L = 2k+1 takes 10k + 3 plus the larger of its children of lengths
// k + 1 and k; even L = 2k takes 2k - 1 plus poly_mul of length k.
long ws_sr_eq(int L) {
  if (L <= 5) return 0;
  const int k = L / 2;
  if (L & 1) return 10L * k + 3 + lmax(ws_sr_eq(k + 1), ws_sr_eq(k));
  return 2L * k - 1 + ws_mul(k);
}

// middle_r with lenf >= leng >= 1, case by case.
long ws_middle(int leng, int lenf) {
  if (lenf / 2 == leng && (lenf & 1) == 0) return lenf + ws_quasi(leng);
  if (lenf / 2 + 1 == leng && (lenf & 1) == 1) return ws_quasi(leng);
  if (lenf / 2 + 1 == leng) return lenf + 1L + ws_quasi(leng);
  return imin(lenf - leng, leng - 1) + 4L * leng - 2 + ws_low(leng);
}

// Runs fn(Scratch) on a buffer of at least w coefficients from the stack, or from the heap beyond
// POLY_STACK_SCRATCH. Each size has its own frame (kept out of line), so that small calls (most
// calls of the trees) neither reserve nor probe the large one and their scratch stays next to
// the caller's data in the cache.
template <int N, class Fn>
[[gnu::noinline]] void on_stack(Fn& fn) {
  fp2_t buf[N];
  fn(Scratch{buf, buf + N});
}

template <class Fn>
[[gnu::noinline]] void on_heap(long w, Fn& fn) {
  // vartime: the buffer's place depends on the public lengths only.
  auto* buf = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(w) * sizeof(fp2_t)));
  if (buf == nullptr) die("polynomial scratch", w);
  fn(Scratch{buf, buf + w});
  std::free(buf);
}

template <class Fn>
void with_scratch(long w, Fn fn) {
  if (w <= 64) {
    on_stack<64>(fn);
  } else if (w <= POLY_STACK_SCRATCH) {
    on_stack<POLY_STACK_SCRATCH>(fn);
  } else {
    on_heap(w, fn);
  }
}

// ---------------------------------------------------------------------------------------------
// Full product. lenf, leng >= 0; h shares no storage with f or g.

// The 2 x 2 product, 3 multiplications (in line in the larger leaves).
[[gnu::always_inline]] inline void mul2(fp2_t* h, const fp2_t* f, const fp2_t* g) {
  fp2_t st, t, u;
  add(st, f[0], f[1]);
  add(t, g[0], g[1]);
  mul(u, f[0], g[0]);
  mul(h[2], f[1], g[1]);
  mul(st, st, t);
  sub(st, st, u);
  sub(h[1], st, h[2]);
  h[0] = u;
}

// The 4 x 4 product, 9 multiplications: one Karatsuba level over three 2 x 2 products, written
// out on locals (no scratch, no loops). PL = f_lo*g_lo = (u0, u1, u2), PH = f_hi*g_hi =
// (v0, v1, v2), PM = (f_lo + f_hi)(g_lo + g_hi) = (w0, w1, w2); with d = u2 - v0 the middle term
// x^2 (PM - PL - PH) lands as h2 = u2 + w0 - u0 - v0 = (w0 - u0) + d, h3 = w1 - u1 - v1 and
// h4 = v0 + w2 - u2 - v2 = (w2 - v2) - d.
inline void mul4(fp2_t* h, const fp2_t* f, const fp2_t* g) {
  fp2_t a0, a1, b0, b1;
  add(a0, f[0], f[2]);
  add(a1, f[1], f[3]);
  add(b0, g[0], g[2]);
  add(b1, g[1], g[3]);
  fp2_t u[3], v[3], w[3];
  mul2(u, f, g);
  mul2(v, f + 2, g + 2);
  {
    const fp2_t sa[2] = {a0, a1}, sb[2] = {b0, b1};
    mul2(w, sa, sb);
  }
  fp2_t d, t;
  sub(d, u[2], v[0]);
  h[0] = u[0];
  h[1] = u[1];
  sub(t, w[0], u[0]);
  add(h[2], t, d);
  sub(t, w[1], u[1]);
  sub(h[3], t, v[1]);
  sub(t, w[2], v[2]);
  sub(h[4], t, d);
  h[5] = v[1];
  h[6] = v[2];
}

// The Karatsuba recombination in place. On entry h[0 .. 2nf-2] holds PL = f_lo*g_lo, h[2nf-1]
// is unset and h[2nf ..] holds PH = f_hi*g_hi (lph coefficients); PM = SF*SG has lpm = m + nf - 1
// meaningful coefficients. The middle term x^nf (PM - PL - PH) is added with the differences
// D[i] = PL[nf+i] - PH[i] shared between the two blocks it overlaps:
//   h[nf+i]  = PL[nf+i] + PM[i] - PL[i] - PH[i]          = (PM[i] - PL[i]) + D[i],
//   h[2nf+i] = PH[i] + PM[nf+i] - PL[nf+i] - PH[nf+i]    = (PM[nf+i] - PH[nf+i]) - D[i],
// for i < nf - 1; then h[2nf-1] and the coefficients past PL's end. Each step reads every entry
// of h it needs before it writes one.
inline void karatsuba_combine(fp2_t* h, const fp2_t* PM, int nf, int lpm, int lph) {
  fp2_t* H = h + 2 * nf;
  for (int i = 0; i < nf - 1; i++) {
    fp2_t d, a;
    sub(d, h[nf + i], H[i]);
    sub(a, PM[i], h[i]);
    add(h[nf + i], a, d);
    if (nf + i < lph) {
      sub(a, PM[nf + i], H[nf + i]);
      sub(H[i], a, d);
    } else {
      sub(H[i], PM[nf + i], d);
    }
  }
  {
    fp2_t a;
    sub(a, PM[nf - 1], h[nf - 1]);
    sub(h[2 * nf - 1], a, H[nf - 1]);
  }
  for (int j = 2 * nf - 1; j < lpm; j++) {  // PL has no coefficient here
    if (j < lph) {
      fp2_t a;
      sub(a, PM[j], H[j]);
      add(h[nf + j], h[nf + j], a);
    } else {
      add(h[nf + j], h[nf + j], PM[j]);
    }
  }
}

void mul_r(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s) {
  if (lenf < leng) {
    const fp2_t* tp = f;
    f = g;
    g = tp;
    const int tl = lenf;
    lenf = leng;
    leng = tl;
  }
  if (lenf + leng - 1 <= 0) return;

  if (leng == 0) {
    for (int i = 0; i < lenf - 1; i++) zero(h[i]);
    return;
  }

  if (leng == 1) {
    const fp2_t c = g[0];
    for (int i = 0; i < lenf; i++) mul(h[i], f[i], c);
    return;
  }

  if (lenf == 2) {  // leng = 2: 3 multiplications
    mul2(h, f, g);
    return;
  }

  if (lenf == 3 && leng == 2) {  // 5 multiplications
    fp2_t a, b, c, d;
    mul(a, f[0], g[0]);
    mul(b, f[1], g[1]);
    add(c, f[0], f[1]);
    add(d, g[0], g[1]);
    mul(d, d, c);
    sub(d, d, b);
    sub(d, d, a);
    mul(h[3], f[2], g[1]);
    mul(h[2], f[2], g[0]);
    add(h[2], h[2], b);
    h[0] = a;
    h[1] = d;
    return;
  }

  if (lenf == 3) {  // leng = 3: 6 multiplications
    fp2_t T[3];
    mul2(T, f + 1, g + 1);
    fp2_t a, b, c, h0;
    add(a, f[0], f[1]);
    add(b, g[0], g[1]);
    mul(b, a, b);
    add(a, f[0], f[2]);
    add(c, g[0], g[2]);
    mul(c, a, c);
    mul(h0, f[0], g[0]);
    sub(b, b, h0);
    sub(h[1], b, T[0]);
    sub(c, c, h0);
    sub(c, c, T[2]);
    add(h[2], c, T[0]);
    h[0] = h0;
    h[3] = T[1];
    h[4] = T[2];
    return;
  }

  if (lenf == 4 && leng == 4) {
    mul4(h, f, g);
    return;
  }

  // lenf >= 4
  const int nf = lenf / 2;
  const int m = lenf - nf;

  if (leng <= nf) {  // unbalanced: f_lo*g into h, f_hi*g into scratch, then the overlap
    fp2_t* Q = s.take(m + leng - 1);
    mul_r(h, f, nf, g, leng, s);
    mul_r(Q, f + nf, m, g, leng, s);
    for (int i = 0; i < leng - 1; i++) add(h[nf + i], h[nf + i], Q[i]);
    for (int i = leng - 1; i < m + leng - 1; i++) h[nf + i] = Q[i];
    return;
  }

  // Karatsuba: PL and PH straight into h, PM in scratch.
  const int k = leng - nf;  // 1 <= k <= m
  fp2_t* SF = s.take(m);
  fp2_t* SG = s.take(m);
  fp2_t* PM = s.take(2 * m - 1);

  for (int i = 0; i < nf; i++) add(SF[i], f[i], f[nf + i]);
  if (lenf & 1) SF[nf] = f[lenf - 1];
  const int kk = imin(nf, k);
  for (int i = 0; i < kk; i++) add(SG[i], g[i], g[nf + i]);
  for (int i = kk; i < nf; i++) SG[i] = g[i];

  mul_r(h, f, nf, g, nf, s);
  mul_r(h + 2 * nf, f + nf, m, g + nf, k, s);
  if ((lenf & 1) && leng == lenf) {
    SG[nf] = g[leng - 1];
    mul_r(PM, SF, m, SG, m, s);  // its top coefficient cancels against PH's and is not read
  } else {
    mul_r(PM, SF, m, SG, nf, s);
  }
  karatsuba_combine(h, PM, nf, m + nf - 1, m + k - 1);
}

// ---------------------------------------------------------------------------------------------
// Truncated product. n >= 0, lenf, leng >= 0.

void low_r(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s) {
  if (leng > lenf) {
    const fp2_t* tp = f;
    f = g;
    g = tp;
    const int tl = lenf;
    lenf = leng;
    leng = tl;
  }
  if (leng > n) {
    lenf = n;
    leng = n;
  } else if (lenf > n) {
    lenf = n;
  }

  if (n <= 0) return;
  if (lenf == 0 || leng == 0) {
    for (int i = 0; i < n; i++) zero(h[i]);
    return;
  }

  if (n == 1) {
    mul(h[0], f[0], g[0]);
    return;
  }

  if (lenf + leng - 1 <= n) {
    mul_r(h, f, lenf, g, leng, s);
    for (int i = lenf + leng - 1; i < n; i++) zero(h[i]);
    return;
  }

  if (n == 2) {  // lenf = leng = 2: 3 multiplications
    fp2_t t1, t2;
    mul(t1, f[1], g[0]);
    mul(t2, f[0], g[1]);
    add(t1, t1, t2);
    mul(h[0], f[0], g[0]);
    h[1] = t1;
    return;
  }

  if (n == 3 && leng == 2) {  // lenf = 3: 4 multiplications
    fp2_t a, b, c;
    add(a, f[0], f[1]);
    add(b, g[0], g[1]);
    mul(b, a, b);
    mul(c, f[0], g[0]);
    sub(b, b, c);
    mul(a, f[1], g[1]);
    sub(b, b, a);
    mul(h[2], f[2], g[0]);
    add(h[2], h[2], a);
    h[1] = b;
    h[0] = c;
    return;
  }

  if (n == 3 && leng == 3) {  // 5 multiplications
    fp2_t a, b, c, d, e;
    mul(a, f[0], g[0]);
    mul(b, f[1], g[1]);
    add(c, f[0], f[1]);
    add(d, g[0], g[1]);
    mul(c, c, d);
    sub(c, c, a);
    sub(c, c, b);
    add(d, f[0], f[2]);
    add(e, g[0], g[2]);
    mul(d, d, e);
    mul(e, f[2], g[2]);
    sub(d, d, e);
    sub(d, d, a);
    add(h[2], d, b);
    h[0] = a;
    h[1] = c;
    return;
  }

  if (n == 4 && leng == 4) {  // lenf = 4: 8 multiplications
    fp2_t S[8];
    for (int i = 0; i < 4; i++) mul(S[i], f[i], g[i]);
    static constexpr int pairs[4][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}};
    for (int q = 0; q < 4; q++) {
      const int i = pairs[q][0], j = pairs[q][1];
      fp2_t a, b;
      add(a, f[i], f[j]);
      add(b, g[i], g[j]);
      mul(S[4 + q], a, b);
      add(a, S[i], S[j]);
      sub(S[4 + q], S[4 + q], a);
    }
    S[3] = S[0];
    add(S[6], S[6], S[7]);
    add(S[5], S[5], S[1]);
    for (int i = 0; i < 4; i++) h[i] = S[3 + i];
    return;
  }

  // Even/odd split: f(x) = fe(x^2) + x fo(x^2), likewise g.
  const int cf = (lenf + 1) / 2, ff = lenf / 2;
  const int cg = (leng + 1) / 2, fg = leng / 2;
  fp2_t* fe = s.take(cf);
  fp2_t* fo = s.take(ff);
  fp2_t* ge = s.take(cg);
  fp2_t* go = s.take(fg);
  fp2_t* fs = s.take(cf);
  fp2_t* gs = s.take(cg);
  for (int i = 0; i < ff; i++) {
    fe[i] = f[2 * i];
    fo[i] = f[2 * i + 1];
  }
  if (lenf & 1) fe[cf - 1] = f[lenf - 1];
  for (int i = 0; i < fg; i++) {
    ge[i] = g[2 * i];
    go[i] = g[2 * i + 1];
  }
  if (leng & 1) ge[cg - 1] = g[leng - 1];
  for (int i = 0; i < ff; i++) add(fs[i], fe[i], fo[i]);
  if (lenf & 1) fs[cf - 1] = fe[cf - 1];
  for (int i = 0; i < fg; i++) add(gs[i], ge[i], go[i]);
  if (leng & 1) gs[cg - 1] = ge[cg - 1];

  const int ne = imin((n + 1) / 2, cf + cg - 1);
  const int no = imin(n / 2, ff + fg - 1);
  const int nr = imin(cf + cg - 1, n / 2);
  fp2_t* P = s.take(ne);
  fp2_t* Q = s.take(no);
  fp2_t* R = s.take(nr);
  low_r(P, ne, fe, cf, ge, cg, s);
  low_r(Q, no, fo, ff, go, fg, s);
  low_r(R, nr, fs, cf, gs, cg, s);

  for (int i = 0; i < no; i++) {
    sub(R[i], R[i], P[i]);
    sub(h[2 * i + 1], R[i], Q[i]);
  }
  for (int i = no; i < nr; i++) sub(h[2 * i + 1], R[i], P[i]);

  h[0] = P[0];
  for (int i = 1; i <= no - 1; i++) add(h[2 * i], P[i], Q[i - 1]);
  if (2 * no < n) add(h[2 * no], P[no], Q[no - 1]);
}

// ---------------------------------------------------------------------------------------------
// Balanced middle product (transposed Karatsuba). n >= 0. Every write to h comes after the last
// read of g and f, so h may share storage with them.

// Size 2, 3 multiplications: the recursion of size 2 written out (T = f0 + f1, S1 = g1 - g0,
// T' = f1 + f2; h0 = g1 T - S1 f1, h1 = g0 T' + S1 f1).
inline void quasi2(fp2_t* h, const fp2_t* g, const fp2_t* f) {
  fp2_t t, s1, s2, s3, mm;
  add(t, f[0], f[1]);
  mul(s2, g[1], t);
  sub(s1, g[1], g[0]);
  mul(s3, s1, f[1]);
  add(t, f[1], f[2]);
  mul(mm, g[0], t);
  sub(h[0], s2, s3);
  add(h[1], mm, s3);
}

// Size 3, 7 multiplications: the recursion of size 3 (m = 2, nf = 1) written out.
inline void quasi3(fp2_t* h, const fp2_t* g, const fp2_t* f) {
  fp2_t T[3], S1[2], S2[2], S3[2], M;
  for (int i = 0; i < 3; i++) add(T[i], f[i], f[2 + i]);
  quasi2(S2, g + 1, T);
  S1[0] = g[1];
  sub(S1[1], g[2], g[0]);
  quasi2(S3, S1, f + 2);
  add(T[0], f[2], f[4]);
  mul(M, g[0], T[0]);
  sub(h[0], S2[0], S3[0]);
  sub(h[1], S2[1], S3[1]);
  add(h[2], M, S3[0]);
}

void quasi_r(fp2_t* h, const fp2_t* g, int n, const fp2_t* f, Scratch s) {
  if (n <= 0) return;
  if (n == 1) {
    mul(h[0], g[0], f[0]);
    return;
  }
  if (n == 2) {
    quasi2(h, g, f);
    return;
  }
  if (n == 3) {
    quasi3(h, g, f);
    return;
  }
  const int nf = n / 2;
  const int m = n - nf;
  fp2_t* T = s.take(2 * m - 1);
  fp2_t* S1 = s.take(m);
  fp2_t* S2 = s.take(m);
  fp2_t* S3 = s.take(m);
  fp2_t* M = s.take(nf);

  for (int i = 0; i < 2 * m - 1; i++) add(T[i], f[i], f[m + i]);
  quasi_r(S2, g + nf, m, T, s);
  if ((n & 1) == 0) {
    for (int i = 0; i < nf; i++) sub(S1[i], g[m + i], g[i]);
  } else {
    S1[0] = g[nf];
    for (int i = 0; i < nf; i++) sub(S1[1 + i], g[m + i], g[i]);
  }
  quasi_r(S3, S1, m, f + m, s);
  for (int i = 0; i < 2 * nf - 1; i++) add(T[i], f[m + i], f[2 * m + i]);
  quasi_r(M, g, nf, T, s);

  for (int i = 0; i < m; i++) sub(h[i], S2[i], S3[i]);
  for (int i = 0; i < nf; i++) add(h[m + i], M[i], S3[i]);
}

// Middle product. lenf >= leng >= 1.
void middle_r(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf, Scratch s) {
  if (lenf / 2 == leng && (lenf & 1) == 0) {
    fp2_t* Z = s.take(lenf);
    for (int i = 0; i < lenf - 1; i++) Z[i] = f[i + 1];
    zero(Z[lenf - 1]);
    quasi_r(h, g, leng, Z, s);
    return;
  }
  if (lenf / 2 + 1 == leng && (lenf & 1) == 1) {
    quasi_r(h, g, leng, f, s);
    return;
  }
  if (lenf / 2 + 1 == leng) {  // lenf even
    fp2_t* Z = s.take(lenf + 1);
    zero(Z[0]);
    for (int i = 0; i < lenf; i++) Z[1 + i] = f[i];
    quasi_r(h, g, leng, Z, s);
    return;
  }

  // General case: the contributions of f[0 .. d-1] by a truncated product of reversals, those of
  // f[d .. lenf-1] by a truncated product. The truncated product reads at most leng - 1
  // coefficients of the reversed f, so only those are formed.
  const int d = lenf - leng;
  const int dr = imin(d, leng - 1);
  fp2_t* Fr = s.take(dr);
  fp2_t* Gr = s.take(leng);
  fp2_t* U = s.take(leng - 1);
  fp2_t* U2 = s.take(leng - 1);
  fp2_t* V = s.take(leng);
  for (int i = 0; i < dr; i++) Fr[i] = f[d - 1 - i];
  for (int i = 0; i < leng; i++) Gr[i] = g[leng - 1 - i];
  low_r(U, leng - 1, Fr, dr, Gr, leng, s);
  for (int i = 0; i < leng - 1; i++) U2[i] = U[leng - 2 - i];
  low_r(V, leng, f + d, leng, g, leng, s);
  for (int i = 0; i < leng - 1; i++) add(h[i], U2[i], V[i]);
  h[leng - 1] = V[leng - 1];
}

// ---------------------------------------------------------------------------------------------
// Self-reciprocal products.

// Equal lengths L >= 0.
void sr_eq_r(fp2_t* h, const fp2_t* f, const fp2_t* g, int L, Scratch s) {
  switch (L) {
    case 0:
      return;
    case 1:
      mul(h[0], f[0], g[0]);
      return;
    case 2:
      mul(h[0], f[0], g[0]);
      add(h[1], h[0], h[0]);
      h[2] = h[0];
      return;
    case 3: {
      fp2_t st, t;
      add(st, f[0], f[1]);
      add(t, g[0], g[1]);
      mul(t, st, t);
      mul(st, f[0], g[0]);
      mul(h[2], f[1], g[1]);
      add(h[2], h[2], st);
      h[0] = st;
      sub(h[1], t, h[2]);
      add(h[2], h[2], h[0]);
      h[3] = h[1];
      h[4] = h[0];
      return;
    }
    case 4: {
      fp2_t st, t;
      add(st, f[0], f[1]);
      add(t, g[0], g[1]);
      mul(t, st, t);
      mul(st, f[0], g[0]);
      mul(h[3], f[1], g[1]);
      h[2] = t;
      h[0] = st;
      sub(h[2], h[2], h[0]);
      sub(h[1], h[2], h[3]);
      add(h[3], h[3], h[0]);
      add(h[3], h[3], h[3]);
      h[4] = h[2];
      h[5] = h[1];
      h[6] = h[0];
      return;
    }
    case 5: {
      fp2_t a, b, c, d, e;
      sub(a, f[1], f[0]);
      sub(b, g[0], g[1]);
      mul(a, a, b);
      sub(c, f[2], f[0]);
      sub(b, g[0], g[2]);
      mul(c, b, c);
      sub(d, f[2], f[1]);
      sub(b, g[1], g[2]);
      mul(d, d, b);
      mul(b, f[1], g[1]);
      mul(e, f[2], g[2]);
      mul(h[0], f[0], g[0]);
      h[1] = a;
      h[2] = c;
      h[3] = d;
      add(h[5], b, h[0]);
      add(h[1], h[1], h[5]);
      add(h[3], h[3], h[1]);
      add(h[4], h[5], e);
      add(h[4], h[4], h[5]);
      add(h[2], h[2], h[5]);
      add(h[2], h[2], e);
      add(h[3], h[3], b);
      add(h[3], h[3], e);
      h[5] = h[3];
      h[6] = h[2];
      h[7] = h[1];
      h[8] = h[0];
      return;
    }
    default:
      break;
  }

  if (L & 1) {  // L = 2k + 1, k >= 3
    const int k = L / 2;
    fp2_t* fe = s.take(k + 1);
    fp2_t* ge = s.take(k + 1);
    fp2_t* fo = s.take(k);
    fp2_t* go = s.take(k);
    for (int i = 0; i <= k; i++) {
      fe[i] = f[2 * i];
      ge[i] = g[2 * i];
    }
    for (int i = 0; i < k; i++) {
      fo[i] = f[2 * i + 1];
      go[i] = g[2 * i + 1];
    }
    fp2_t* P = s.take(2 * k + 1);
    fp2_t* Q = s.take(2 * k - 1);
    sr_eq_r(P, fe, ge, k + 1, s);
    sr_eq_r(Q, fo, go, k, s);
    for (int i = 0; i < k; i++) {
      add(fe[i], fe[i], fo[i]);
      add(ge[i], ge[i], go[i]);
      add(fe[i + 1], fe[i + 1], fo[i]);
      add(ge[i + 1], ge[i + 1], go[i]);
    }
    fp2_t* R = s.take(2 * k + 1);
    sr_eq_r(R, fe, ge, k + 1, s);

    for (int i = 0; i <= 2 * k; i++) sub(R[i], R[i], P[i]);
    for (int i = 0; i <= 2 * k - 2; i++) sub(R[i], R[i], Q[i]);
    for (int i = 0; i <= 2 * k - 2; i++) {
      sub(R[i + 1], R[i + 1], Q[i]);
      sub(R[i + 1], R[i + 1], Q[i]);
    }
    for (int i = 0; i <= 2 * k - 2; i++) sub(R[i + 2], R[i + 2], Q[i]);

    h[1] = R[0];
    for (int j = 1; j <= 2 * k - 1; j++) sub(h[2 * j + 1], R[j], h[2 * j - 1]);
    h[0] = P[0];
    for (int i = 1; i <= 2 * k - 1; i++) add(h[2 * i], P[i], Q[i - 1]);
    h[4 * k] = P[2 * k];
    return;
  }

  // L = 2k, k >= 3: cross term f_lo*g_hi + f_hi*g_lo = T + reverse(T) with T = f_lo*g_hi.
  // T is formed first, so that h may overlap the inputs here too.
  const int k = L / 2;
  fp2_t* T = s.take(2 * k - 1);
  mul_r(T, f, k, g + k, k, s);
  mul_r(h, f, k, g, k, s);
  zero(h[2 * k - 1]);
  for (int i = 0; i < k; i++) {
    add(h[k + i], h[k + i], T[i]);
    add(h[k + i], h[k + i], T[2 * k - 2 - i]);
  }
  for (int i = 0; i <= 2 * k - 2; i++) h[4 * k - 2 - i] = h[i];
}

inline int nonneg(int x) { return x < 0 ? 0 : x; }

// Whether the arrays a[0 .. na-1] and b[0 .. nb-1] share storage. vartime: on the addresses only.
bool overlaps(const fp2_t* a, int na, const fp2_t* b, int nb) {
  if (na <= 0 || nb <= 0) return false;
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + static_cast<std::uintptr_t>(nb) * sizeof(fp2_t) &&
         pb < pa + static_cast<std::uintptr_t>(na) * sizeof(fp2_t);
}

// Runs worker(out, scratch) for an output of len coefficients at h: directly when h shares no
// storage with the inputs a[0 .. na-1] and b[0 .. nb-1], otherwise into scratch that is copied to
// h once every input has been read. w is the worker's own scratch bound.
template <class Worker>
void with_output(fp2_t* h, int len, const fp2_t* a, int na, const fp2_t* b, int nb, long w,
                 Worker worker) {
  if (!overlaps(h, len, a, na) && !overlaps(h, len, b, nb)) {
    with_scratch(w, [&](Scratch s) { worker(h, s); });
    return;
  }
  with_scratch(w + len, [&](Scratch s) {
    fp2_t* t = s.take(len);
    worker(t, s);
    for (int i = 0; i < len; i++) h[i] = t[i];
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public multiplication routines.

void poly_detail::poly_mul_karatsuba(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  lenf = nonneg(lenf);
  leng = nonneg(leng);
  const int len = lenf + leng - 1;
  if (len <= 0) return;
  with_output(h, len, f, lenf, g, leng, ws_mul(imax(lenf, leng)),
              [&](fp2_t* out, Scratch s) { mul_r(out, f, lenf, g, leng, s); });
}

void poly_mul(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  if (poly_detail::poly_mul_uses_transform(lenf, leng)) {
    return poly_detail::poly_mul_long(h, f, lenf, g, leng);
  }
  poly_detail::poly_mul_karatsuba(h, f, lenf, g, leng);
}

void poly_mul_low(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  if (n <= 0) return;
  lenf = nonneg(lenf);
  leng = nonneg(leng);
  if (poly_detail::poly_mul_uses_transform(imin(lenf, n), imin(leng, n))) {
    return poly_detail::poly_mul_low_long(h, n, f, lenf, g, leng);
  }
  with_output(h, n, f, imin(lenf, n), g, imin(leng, n), ws_low(n),
              [&](fp2_t* out, Scratch s) { low_r(out, n, f, lenf, g, leng, s); });
}

void quasi_poly_mul_middle(fp2_t* h, const fp2_t* g, int n, const fp2_t* f) {
  if (n <= 0) return;
  if (poly_detail::poly_mul_uses_transform(n, 2 * n - 1)) {
    return poly_detail::poly_mul_middle_long(h, g, n, f, 2 * n - 1);
  }
  with_scratch(ws_quasi(n), [&](Scratch s) { quasi_r(h, g, n, f, s); });
}

void poly_mul_middle(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf) {
  if (leng <= 0) return;
  lenf = nonneg(lenf);
  if (lenf < leng) {
    // Outside the contract: read f as x^(leng-lenf) * f, i.e. coefficients of negative index
    // are zero, which keeps h[k] = coefficient of x^(lenf-leng+k) in g*f.
    const int pad = leng - lenf;
    with_scratch(leng + ws_middle(leng, leng), [&](Scratch s) {
      fp2_t* F = s.take(leng);
      for (int i = 0; i < pad; i++) zero(F[i]);
      for (int i = 0; i < lenf; i++) F[pad + i] = f[i];
      middle_r(h, g, leng, F, leng, s);
    });
    return;
  }
  if (poly_detail::poly_mul_uses_transform(leng, lenf)) {
    return poly_detail::poly_mul_middle_long(h, g, leng, f, lenf);
  }
  with_scratch(ws_middle(leng, lenf), [&](Scratch s) { middle_r(h, g, leng, f, lenf, s); });
}

void poly_mul_selfreciprocal(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  lenf = nonneg(lenf);
  leng = nonneg(leng);
  if (lenf != leng) {
    const int N = lenf + leng;
    const int H = N >> 1;
    poly_mul_low(h, H, f, lenf, g, leng);
    for (int i = H; i <= N - 2; i++) h[i] = h[N - 2 - i];
    return;
  }
  if (lenf >= 6 && (lenf & 1) == 0) {  // the only branch that writes h before its last read
    with_output(h, 2 * lenf - 1, f, lenf, g, leng, ws_sr_eq(lenf),
                [&](fp2_t* out, Scratch s) { sr_eq_r(out, f, g, lenf, s); });
    return;
  }
  with_scratch(ws_sr_eq(lenf), [&](Scratch s) { sr_eq_r(h, f, g, lenf, s); });
}

// ---------------------------------------------------------------------------------------------
// Product trees.

namespace {

// The leaves of a builder: n polynomials of len coefficients, either through pointers or flat.
struct Leaves {
  const fp2_t* const* ptrs;  // null for the flat form
  const fp2_t* flat;
  int len;

  const fp2_t* leaf(int j) const { return ptrs != nullptr ? ptrs[j] : flat + static_cast<long>(len) * j; }
  Leaves from(int j) const {
    return ptrs != nullptr ? Leaves{ptrs + j, nullptr, len}
                           : Leaves{nullptr, flat + static_cast<long>(len) * j, len};
  }
};

fp2_t* new_node(int coeffs) {
  auto* p = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(coeffs) * sizeof(fp2_t)));
  if (p == nullptr) die("product tree node", coeffs);
  return p;
}

void build(fp2_t** ptree, int* deg_ptree, int root, const Leaves& F, int n, bool selfrec) {
  if (n <= 0) return;
  if (n == 1) {
    if (F.len <= 0) {  // outside the contract: a zero leaf of one coefficient
      ptree[root] = new_node(1);
      zero(ptree[root][0]);
      deg_ptree[root] = 0;
      return;
    }
    ptree[root] = new_node(F.len);
    const fp2_t* src = F.leaf(0);
    for (int i = 0; i < F.len; i++) fp2_copy(ptree[root][i], src[i]);
    deg_ptree[root] = F.len - 1;
    return;
  }
  const int nr = n / 2;
  const int nl = n - nr;
  const int left = 2 * root + 1;
  const int right = 2 * root + 2;
  build(ptree, deg_ptree, left, F, nl, selfrec);
  build(ptree, deg_ptree, right, F.from(nl), nr, selfrec);
  const int dl = deg_ptree[left];
  const int dr = deg_ptree[right];
  deg_ptree[root] = dl + dr;
  ptree[root] = new_node(dl + dr + 1);
  if (selfrec) {
    poly_mul_selfreciprocal(ptree[root], ptree[left], dl + 1, ptree[right], dr + 1);
  } else {
    poly_mul(ptree[root], ptree[left], dl + 1, ptree[right], dr + 1);
  }
}

}  // namespace

void product_tree(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* const* F, int LENF, int n) {
  build(ptree, deg_ptree, root, Leaves{F, nullptr, LENF}, n, false);
}

void product_tree_LENFeq2(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F, int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 2}, n, false);
}

void product_tree_LENFeq3(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F, int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 3}, n, false);
}

void product_tree_selfreciprocal(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* const* F,
                                 int LENF, int n) {
  build(ptree, deg_ptree, root, Leaves{F, nullptr, LENF}, n, true);
}

void product_tree_selfreciprocal_LENFeq3(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F,
                                         int n) {
  build(ptree, deg_ptree, root, Leaves{nullptr, F, 3}, n, true);
}

void clear_tree(fp2_t** ptree, int root, int n) {
  if (n <= 0) return;
  if (n != 1) {
    clear_tree(ptree, 2 * root + 1, n - n / 2);
    clear_tree(ptree, 2 * root + 2, n / 2);
  }
  std::free(ptree[root]);
}

void product(fp2_t& out, const fp2_t* a, int n) {
  fp2_t acc;
  fp_mont_setone(acc.re);
  fp_set(acc.im, 0);
  if (n > 0) {
    acc = a[0];
    for (int i = 1; i < n; i++) mul(acc, acc, a[i]);
  }
  out = acc;
}

}  // namespace iso254
