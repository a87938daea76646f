// poly/poly-mul-full.cpp: the full product, by the Karatsuba recursion over hand-counted small
// cases (poly_mul_karatsuba), on the vector route by the batched Karatsuba recursion below
// kBatchLength, or by the transforms of poly-mul-long.cpp for long operands (poly_mul).
#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_internal.hpp"
#include "poly/poly_mul_long.hpp"

#ifdef ISO254_POLY_COUNT_FP2_MUL
namespace iso254 {
long poly_fp2_mul_count = 0;
}  // namespace iso254
#endif

namespace iso254::poly_detail {

namespace {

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

}  // namespace

// The batched recursion is mul_r's Karatsuba split (with the unbalanced split, and SG one longer
// when both lengths are the same odd number) down to leaves of at most L x L coefficients.
template <Pass P>
void bmul_r(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng, ProductQueue& q,
            Scratch s) {
  longer_first(f, lenf, g, leng);
  if (lenf + leng - 1 <= 0) return;

  if (leng == 0) {
    if constexpr (P == Pass::pop) {
      for (int i = 0; i < lenf - 1; i++) zero(h[i]);
    }
    return;
  }

  if (lenf <= q.leaf_length()) {
    if constexpr (P == Pass::pop) {
      q.pop(h, lenf + leng - 1);
    } else {
      q.push<P>(f, lenf, g, leng);
    }
    return;
  }

  const int nf = lenf / 2;
  const int m = lenf - nf;

  if (leng <= nf) {
    if constexpr (P == Pass::pop) {
      fp2_t* Q = s.take(m + leng - 1);
      bmul_r<P>(h, f, nf, g, leng, q, s);
      bmul_r<P>(Q, f + nf, m, g, leng, q, s);
      for (int i = 0; i < leng - 1; i++) add(h[nf + i], h[nf + i], Q[i]);
      for (int i = leng - 1; i < m + leng - 1; i++) h[nf + i] = Q[i];
    } else {
      bmul_r<P>(h, f, nf, g, leng, q, s);
      bmul_r<P>(h, f + nf, m, g, leng, q, s);
    }
    return;
  }

  const int k = leng - nf;
  const int lsg = (lenf & 1) && leng == lenf ? m : nf;
  if constexpr (P == Pass::pop) {
    fp2_t* PM = s.take(2 * m - 1);
    bmul_r<P>(h, f, nf, g, nf, q, s);
    bmul_r<P>(h + 2 * nf, f + nf, m, g + nf, k, q, s);
    bmul_r<P>(PM, f, m, g, lsg, q, s);
    karatsuba_combine(h, PM, nf, m + nf - 1, m + k - 1);
  } else {
    // The count pass reads nothing: f and g stand in for the sums (as long as they are).
    const fp2_t* SF = f;
    const fp2_t* SG = g;
    if constexpr (P == Pass::push) {
      fp2_t* sf = s.take(m);
      fp2_t* sg = s.take(m);
      for (int i = 0; i < nf; i++) add(sf[i], f[i], f[nf + i]);
      if (lenf & 1) sf[nf] = f[lenf - 1];
      const int kk = imin(nf, k);
      for (int i = 0; i < kk; i++) add(sg[i], g[i], g[nf + i]);
      for (int i = kk; i < nf; i++) sg[i] = g[i];
      if (lsg > nf) sg[nf] = g[leng - 1];
      SF = sf;
      SG = sg;
    }
    bmul_r<P>(h, f, nf, g, nf, q, s);
    bmul_r<P>(h, f + nf, m, g + nf, k, q, s);
    bmul_r<P>(h, SF, m, SG, lsg, q, s);
  }
}

template void bmul_r<Pass::count>(fp2_t*, const fp2_t*, int, const fp2_t*, int, ProductQueue&,
                                  Scratch);
template void bmul_r<Pass::push>(fp2_t*, const fp2_t*, int, const fp2_t*, int, ProductQueue&,
                                 Scratch);
template void bmul_r<Pass::pop>(fp2_t*, const fp2_t*, int, const fp2_t*, int, ProductQueue&,
                                Scratch);

void mul_r(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s) {
  longer_first(f, lenf, g, leng);
  if (lenf + leng - 1 <= 0) return;

  if (s.lanes != nullptr && leng >= 1 && lenf >= kBatchMinLength && lenf <= kBatchLength &&
      run_batched(s.lanes, LeafKind::product, batch_log_leaf(lenf),
                  [&]<Pass P>(ProductQueue& q) { bmul_r<P>(h, f, lenf, g, leng, q, s); })) {
    return;
  }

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

void poly_mul_karatsuba(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  lenf = nonneg(lenf);
  leng = nonneg(leng);
  const int len = lenf + leng - 1;
  if (len <= 0) return;
  with_output(h, len, f, lenf, g, leng, ws_mul(imax(lenf, leng)),
              [&](fp2_t* out, Scratch s) { mul_r(out, f, lenf, g, leng, s); });
}

}  // namespace iso254::poly_detail

namespace iso254 {

void poly_mul(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  if (poly_detail::poly_mul_uses_transform(lenf, leng)) {
    return poly_detail::poly_mul_long(h, f, lenf, g, leng);
  }
  poly_detail::poly_mul_karatsuba(h, f, lenf, g, leng);
}

}  // namespace iso254
