// poly/poly-mul-selfreciprocal.cpp: products of self-reciprocal polynomials, by even/odd and
// half-length splits that form only the independent half of the result.
#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_internal.hpp"

namespace iso254::poly_detail {

namespace {

// The scratch bound of the worker below, as ws_mul (poly/poly_mul_internal.hpp).

// sr_eq_r of length L: odd L = 2k+1 takes 10k + 3 plus the larger of its children of lengths
// k + 1 and k; even L = 2k takes 2k - 1 plus poly_mul of length k.
long ws_sr_eq(int L) {
  if (L <= 5) return 0;
  const int k = L / 2;
  if (L & 1) return 10L * k + 3 + lmax(ws_sr_eq(k + 1), ws_sr_eq(k));
  return 2L * k - 1 + ws_mul(k);
}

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

}  // namespace

}  // namespace iso254::poly_detail

namespace iso254 {

using poly_detail::nonneg;
using poly_detail::Scratch;
using poly_detail::sr_eq_r;
using poly_detail::with_output;
using poly_detail::with_scratch;
using poly_detail::ws_sr_eq;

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

}  // namespace iso254
