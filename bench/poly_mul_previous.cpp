// bench/poly_mul_previous.cpp: a frozen copy of poly_mul's Karatsuba route as it stood before the
// 4 x 4 leaf became straight-line code and the scratch frames were split by size. Used only by
// bench_poly, which times it beside poly_mul in the same run (BM_poly_mul_previous); the library
// never calls it. Do not improve it: its worth is that it does not change.
#include "bench/poly_mul_previous.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace iso254_bench {

using iso254::fp2_t;
using iso254::POLY_STACK_SCRATCH;

namespace {

inline void mul(fp2_t& c, const fp2_t& a, const fp2_t& b) { iso254::fp2_mul(c, a, b); }
inline void add(fp2_t& c, const fp2_t& a, const fp2_t& b) { iso254::fp2_add(c, a, b); }
inline void sub(fp2_t& c, const fp2_t& a, const fp2_t& b) { iso254::fp2_sub(c, a, b); }
inline void zero(fp2_t& c) { iso254::fp2_set(c, 0); }

inline int imax(int a, int b) { return a > b ? a : b; }
inline int imin(int a, int b) { return a < b ? a : b; }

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

// Scratch bound of mul_r.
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

// Runs fn(Scratch) on a buffer of at least w coefficients: the stack when it fits, else the heap.
// Small calls (most calls of the trees) get a small frame, so that their scratch stays next to
// the caller's data in the cache.
template <class Fn>
void with_scratch(long w, Fn fn) {
  constexpr int kSmall = 64;
  if (w <= kSmall) {
    fp2_t buf[kSmall];
    fn(Scratch{buf, buf + kSmall});
  } else if (w <= POLY_STACK_SCRATCH) {
    fp2_t buf[POLY_STACK_SCRATCH];
    fn(Scratch{buf, buf + POLY_STACK_SCRATCH});
  } else {
    // vartime: the buffer's place depends on the public lengths only.
    auto* buf = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(w) * sizeof(fp2_t)));
    if (buf == nullptr) die("polynomial scratch", w);
    fn(Scratch{buf, buf + w});
    std::free(buf);
  }
}

// ---------------------------------------------------------------------------------------------
// Full product. lenf, leng >= 0; h shares no storage with f or g.

// The 2 x 2 product, 3 multiplications.
inline void mul2(fp2_t* h, const fp2_t* f, const fp2_t* g) {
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

  if (nf == 2 && m == 2 && k == 2) {  // 4 x 4: the three 2 x 2 products written in line
    mul2(h, f, g);
    mul2(h + 4, f + 2, g + 2);
    mul2(PM, SF, SG);
  } else {
    mul_r(h, f, nf, g, nf, s);
    mul_r(h + 2 * nf, f + nf, m, g + nf, k, s);
    if ((lenf & 1) && leng == lenf) {
      SG[nf] = g[leng - 1];
      mul_r(PM, SF, m, SG, m, s);  // its top coefficient cancels against PH's and is not read
    } else {
      mul_r(PM, SF, m, SG, nf, s);
    }
  }
  karatsuba_combine(h, PM, nf, m + nf - 1, m + k - 1);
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

void poly_mul_previous(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  lenf = nonneg(lenf);
  leng = nonneg(leng);
  const int len = lenf + leng - 1;
  if (len <= 0) return;
  with_output(h, len, f, lenf, g, leng, ws_mul(imax(lenf, leng)),
              [&](fp2_t* out, Scratch s) { mul_r(out, f, lenf, g, leng, s); });
}

}  // namespace iso254_bench
