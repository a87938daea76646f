// poly/poly-mul-middle.cpp: the middle products, by the transposed Karatsuba recursion (the
// balanced one, to which the general one reduces with a truncated product), on the vector route
// by the batched recursion below kBatchLength, or by the transforms for long operands.
#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_internal.hpp"
#include "poly/poly_mul_long.hpp"

namespace iso254::poly_detail {

namespace {

// Scratch bounds of the workers below, as ws_mul (poly/poly_mul_internal.hpp).

// quasi_r of size n: T, S1, S2, S3, M take at most 3n + 1; children have ceil(n/2).
long ws_quasi(int n) {
  long w = 0;
  while (n >= 2) {
    w += 3L * n + 3;
    n = (n + 1) / 2;
  }
  return w;
}

// middle_r with lenf >= leng >= 1, case by case.
long ws_middle(int leng, int lenf) {
  if (lenf / 2 == leng && (lenf & 1) == 0) return lenf + ws_quasi(leng);
  if (lenf / 2 + 1 == leng && (lenf & 1) == 1) return ws_quasi(leng);
  if (lenf / 2 + 1 == leng) return lenf + 1L + ws_quasi(leng);
  return imin(lenf - leng, leng - 1) + 4L * leng - 2 + ws_low(leng);
}

// Balanced middle product (transposed Karatsuba). n >= 0. Every write to h comes after the last
// read of g and f, so h may share storage with them.

// Size 2, 3 multiplications: the recursion of size 2 written out (T = f0 + f1, S1 = g1 - g0,
// T' = f1 + f2; h0 = g1 T - S1 f1, h1 = g0 T' + S1 f1). In line in quasi3 and the recursion.
[[gnu::always_inline]] inline void quasi2(fp2_t* h, const fp2_t* g, const fp2_t* f) {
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

// The batched recursion: quasi_r's split down to middle leaves of size at most L. h is written in
// the pop pass only, g and f are read in the push pass only (the count pass reads nothing: g and
// f stand in for the sums and differences).
template <Pass P>
void bquasi_r(fp2_t* h, const fp2_t* g, int n, const fp2_t* f, ProductQueue& q, Scratch s) {
  if (n <= 0) return;
  if (n <= q.leaf_length()) {
    if constexpr (P == Pass::pop) {
      q.pop(h, n);
    } else {
      q.push_middle<P>(g, n, f);
    }
    return;
  }
  const int nf = n / 2;
  const int m = n - nf;
  if constexpr (P == Pass::pop) {
    fp2_t* S2 = s.take(m);
    fp2_t* S3 = s.take(m);
    fp2_t* M = s.take(nf);
    bquasi_r<P>(S2, g, m, f, q, s);
    bquasi_r<P>(S3, g, m, f, q, s);
    bquasi_r<P>(M, g, nf, f, q, s);
    for (int i = 0; i < m; i++) sub(h[i], S2[i], S3[i]);
    for (int i = 0; i < nf; i++) add(h[m + i], M[i], S3[i]);
  } else {
    const fp2_t *T = f, *S1 = g, *T2 = f;
    if constexpr (P == Pass::push) {
      fp2_t* t = s.take(2 * m - 1);
      fp2_t* s1 = s.take(m);
      fp2_t* t2 = s.take(2 * nf - 1);
      for (int i = 0; i < 2 * m - 1; i++) add(t[i], f[i], f[m + i]);
      if ((n & 1) == 0) {
        for (int i = 0; i < nf; i++) sub(s1[i], g[m + i], g[i]);
      } else {
        s1[0] = g[nf];
        for (int i = 0; i < nf; i++) sub(s1[1 + i], g[m + i], g[i]);
      }
      for (int i = 0; i < 2 * nf - 1; i++) add(t2[i], f[m + i], f[2 * m + i]);
      T = t;
      S1 = s1;
      T2 = t2;
    }
    bquasi_r<P>(h, g + nf, m, T, q, s);
    bquasi_r<P>(h, S1, m, f + m, q, s);
    bquasi_r<P>(h, g, nf, T2, q, s);
  }
}

void quasi_r(fp2_t* h, const fp2_t* g, int n, const fp2_t* f, Scratch s) {
  if (n <= 0) return;
  if (s.lanes != nullptr && n >= kBatchMinLength && n <= kBatchLength &&
      run_batched(s.lanes, LeafKind::middle, batch_log_leaf(n, LeafKind::middle),
                  [&]<Pass P>(ProductQueue& q) { bquasi_r<P>(h, g, n, f, q, s); })) {
    return;
  }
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

}  // namespace

}  // namespace iso254::poly_detail

namespace iso254 {

using poly_detail::middle_r;
using poly_detail::nonneg;
using poly_detail::quasi_r;
using poly_detail::Scratch;
using poly_detail::with_scratch;
using poly_detail::ws_middle;
using poly_detail::ws_quasi;
using poly_detail::zero;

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

}  // namespace iso254
