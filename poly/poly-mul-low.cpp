// poly/poly-mul-low.cpp: the truncated product f*g mod x^n, by an even/odd Karatsuba split over
// hand-counted small cases, on the vector route by the batched split below kBatchLength, or by
// the transforms for long operands.
#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_internal.hpp"
#include "poly/poly_mul_long.hpp"

namespace iso254::poly_detail {

namespace {

// The operands of a product truncated to n coefficients: the longer first, neither longer than n
// (the coefficients past n cannot reach the first n of the product).
void truncated_operands(const fp2_t*& f, int& lenf, const fp2_t*& g, int& leng, int n) {
  longer_first(f, lenf, g, leng);
  lenf = imin(lenf, n);
  leng = imin(leng, n);
}

// The batched recursion: low_r's even/odd split down to leaves of truncation at most L, each one
// full product of the cut operands of which the first n coefficients are kept; the products that
// the truncation does not cut go to bmul_r. h is written in the pop pass only, f and g are read
// in the push pass only (the count pass reads nothing: f and g stand in for the split halves).
template <Pass P>
void blow_r(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng, ProductQueue& q,
            Scratch s) {
  truncated_operands(f, lenf, g, leng, n);

  if (n <= 0) return;
  if (lenf == 0 || leng == 0 || lenf + leng - 1 <= n) {
    const int len = lenf == 0 || leng == 0 ? 0 : lenf + leng - 1;
    bmul_r<P>(h, f, lenf, g, leng, q, s);
    if constexpr (P == Pass::pop) {
      for (int i = len; i < n; i++) zero(h[i]);
    }
    return;
  }
  if (n <= q.leaf_length()) {
    if constexpr (P == Pass::pop) {
      q.pop(h, n);
    } else {
      q.push<P>(f, lenf, g, leng);
    }
    return;
  }

  // Even/odd split: f(x) = fe(x^2) + x fo(x^2), likewise g.
  const int cf = (lenf + 1) / 2, ff = lenf / 2;
  const int cg = (leng + 1) / 2, fg = leng / 2;
  const int ne = imin((n + 1) / 2, cf + cg - 1);
  const int no = imin(n / 2, ff + fg - 1);
  const int nr = imin(cf + cg - 1, n / 2);
  if constexpr (P == Pass::pop) {
    fp2_t* PE = s.take(ne);
    fp2_t* PO = s.take(no);
    fp2_t* R = s.take(nr);
    blow_r<P>(PE, ne, f, cf, g, cg, q, s);
    blow_r<P>(PO, no, f, ff, g, fg, q, s);
    blow_r<P>(R, nr, f, cf, g, cg, q, s);
    for (int i = 0; i < no; i++) {
      sub(R[i], R[i], PE[i]);
      sub(h[2 * i + 1], R[i], PO[i]);
    }
    for (int i = no; i < nr; i++) sub(h[2 * i + 1], R[i], PE[i]);
    h[0] = PE[0];
    for (int i = 1; i <= no - 1; i++) add(h[2 * i], PE[i], PO[i - 1]);
    if (2 * no < n) add(h[2 * no], PE[no], PO[no - 1]);
  } else {
    const fp2_t *fe = f, *fo = f, *ge = g, *go = g, *fs = f, *gs = g;
    if constexpr (P == Pass::push) {
      fp2_t* e = s.take(cf);
      fp2_t* o = s.take(ff);
      fp2_t* es = s.take(cf);
      fp2_t* ge2 = s.take(cg);
      fp2_t* go2 = s.take(fg);
      fp2_t* gs2 = s.take(cg);
      for (int i = 0; i < ff; i++) {
        e[i] = f[2 * i];
        o[i] = f[2 * i + 1];
        add(es[i], e[i], o[i]);
      }
      if (lenf & 1) es[cf - 1] = e[cf - 1] = f[lenf - 1];
      for (int i = 0; i < fg; i++) {
        ge2[i] = g[2 * i];
        go2[i] = g[2 * i + 1];
        add(gs2[i], ge2[i], go2[i]);
      }
      if (leng & 1) gs2[cg - 1] = ge2[cg - 1] = g[leng - 1];
      fe = e;
      fo = o;
      fs = es;
      ge = ge2;
      go = go2;
      gs = gs2;
    }
    blow_r<P>(h, ne, fe, cf, ge, cg, q, s);
    blow_r<P>(h, no, fo, ff, go, fg, q, s);
    blow_r<P>(h, nr, fs, cf, gs, cg, q, s);
  }
}

// The leaf length (as log2 L) of a batched truncated product of truncation n, measured on Zen 5
// (bench_poly: BM_poly_mul_low by length and leaf length): 4 x 4 leaves up to 17, 2 x 2 to 20,
// 8 x 8 to 32, 4 x 4 to 38, 8 x 8 beyond.
constexpr int low_log_leaf(int n) { return n <= 17 ? 2 : n <= 20 ? 1 : n > 32 && n <= 38 ? 2 : 3; }

}  // namespace

void low_r(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s) {
  truncated_operands(f, lenf, g, leng, n);

  if (n <= 0) return;
  if (s.lanes != nullptr && n >= kBatchMinLowLength && n <= kBatchLength && lenf + leng - 1 > n &&
      run_batched(s.lanes, LeafKind::product, low_log_leaf(n), [&]<Pass P>(ProductQueue& q) {
        blow_r<P>(h, n, f, lenf, g, leng, q, s);
      })) {
    return;
  }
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

}  // namespace iso254::poly_detail

namespace iso254 {

using poly_detail::imin;
using poly_detail::low_r;
using poly_detail::nonneg;
using poly_detail::Scratch;
using poly_detail::with_output;
using poly_detail::ws_low;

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

}  // namespace iso254
