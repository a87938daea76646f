// Jacobian arithmetic on y^2 = x^3 + A x^2 + x. Variable time; see the header.
#include <iso254/ec/jacobian.hpp>

#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>

#include "ec/jacobian_sw.hpp"

namespace iso254 {

void jac_init(jac_point_t& P) {
  fp2_set(P.x, 0);
  fp2_set(P.y, 0);
  fp2_set(P.z, 0);
  fp_mont_setone(P.y.re);
}

bool is_jac_equal(const jac_point_t& P, const jac_point_t& Q) {
  fp2_t t0, t1, t2, t3;
  fp2_sqr(t0, Q.z);
  fp2_mul(t1, P.x, t0);  // X1 Z2^2
  fp2_sqr(t2, P.z);
  fp2_mul(t3, Q.x, t2);  // X2 Z1^2
  fp2_sub(t1, t1, t3);
  fp2_mul(t0, t0, Q.z);
  fp2_mul(t0, P.y, t0);  // Y1 Z2^3
  fp2_mul(t2, t2, P.z);
  fp2_mul(t2, Q.y, t2);  // Y2 Z1^3
  fp2_sub(t0, t0, t2);
  if (!fp2_is_zero(t0)) return false;  // vartime: point equality is public
  return fp2_is_zero(t1);
}

void DBL(jac_point_t& Q, const jac_point_t& P, const fp2_t& A) {
  // vartime: any Z = 0 triple is infinity and doubles to the canonical one.
  if (fp2_is_zero(P.z)) {
    jac_init(Q);
    return;
  }
  fp2_t t0, t1, t2, t3;
  fp2_sqr(t0, P.x);
  fp2_add(t1, t0, t0);
  fp2_add(t0, t0, t1);   // 3X^2
  fp2_sqr(t1, P.z);      // Z^2
  fp2_mul(t2, P.x, A);
  fp2_add(t2, t2, t2);
  fp2_add(t2, t1, t2);
  fp2_mul(t2, t1, t2);
  fp2_add(t2, t0, t2);   // M = 3X^2 + 2AXZ^2 + Z^4
  fp2_mul(Q.z, P.y, P.z);
  fp2_add(Q.z, Q.z, Q.z);  // Z' = 2YZ
  fp2_sqr(t0, Q.z);
  fp2_mul(t0, t0, A);    // A Z'^2
  fp2_sqr(t1, P.y);
  fp2_add(t1, t1, t1);   // 2Y^2
  fp2_add(t3, P.x, P.x);
  fp2_mul(t3, t1, t3);   // 4XY^2
  fp2_sqr(Q.x, t2);
  fp2_sub(Q.x, Q.x, t0);
  fp2_sub(Q.x, Q.x, t3);
  fp2_sub(Q.x, Q.x, t3);  // X' = M^2 - A Z'^2 - 8XY^2
  fp2_sub(Q.y, t3, Q.x);
  fp2_mul(Q.y, Q.y, t2);
  fp2_sqr(t1, t1);       // 4Y^4
  fp2_sub(Q.y, Q.y, t1);
  fp2_sub(Q.y, Q.y, t1);  // Y' = M (4XY^2 - X') - 8Y^4
}

void ADD(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const fp2_t& A) {
  // The special cases are decided from h and r of the general formula instead of two separate
  // cross-multiplied comparisons: for points of the curve, h = 0 and r = 0 means P = Q, h = 0 and
  // r != 0 means P = -Q. The records written are the same as with the comparisons first.
  // vartime: the special cases are decided on public point data.
  const bool p_inf = fp2_is_zero(P.z), q_inf = fp2_is_zero(Q.z);
  if (p_inf || q_inf) {
    if (p_inf && q_inf) {
      jac_init(R);  // both at infinity: P = Q, whose double is the canonical infinity
    } else if (p_inf) {
      R = Q;
    } else {
      R = P;
    }
    return;
  }
  fp2_t t0, t1, t2, t3, t4, t5, t6;
  fp2_sqr(t0, P.z);       // Z1^2
  fp2_mul(t1, t0, P.z);   // Z1^3
  fp2_sqr(t2, Q.z);       // Z2^2
  fp2_mul(t3, t2, Q.z);   // Z2^3
  fp2_mul(t1, t1, Q.y);
  fp2_mul(t3, t3, P.y);
  fp2_sub(t1, t1, t3);    // r = Y2 Z1^3 - Y1 Z2^3
  fp2_mul(t0, t0, Q.x);
  fp2_mul(t2, t2, P.x);
  fp2_sub(t4, t0, t2);    // h = X2 Z1^2 - X1 Z2^2
  if (fp2_is_zero(t4)) {  // same x: P = Q or P = -Q
    if (fp2_is_zero(t1)) {
      DBL(R, P, A);
    } else {
      jac_init(R);
    }
    return;
  }
  fp2_add(t0, t0, t2);
  fp2_mul(t5, P.z, Q.z);
  fp2_mul(R.z, t4, t5);   // Z3 = Z1 Z2 h; P and Q are not read after this
  fp2_sqr(t5, t5);
  fp2_mul(t5, A, t5);
  fp2_add(t0, t0, t5);    // X1 Z2^2 + X2 Z1^2 + A Z1^2 Z2^2
  fp2_sqr(t6, t4);        // h^2
  fp2_mul(t5, t0, t6);
  fp2_sqr(R.x, t1);
  fp2_sub(R.x, R.x, t5);  // X3 = r^2 - h^2 (...)
  fp2_mul(t3, t3, t4);
  fp2_mul(t3, t3, t6);    // Y1 Z2^3 h^3
  fp2_mul(t2, t2, t6);    // X1 Z2^2 h^2
  fp2_sub(R.y, t2, R.x);
  fp2_mul(R.y, R.y, t1);
  fp2_sub(R.y, R.y, t3);  // Y3 = r (X1 Z2^2 h^2 - X3) - Y1 Z2^3 h^3
}

void TPL(jac_point_t& Q, const jac_point_t& P, const fp2_t& A) {
  jac_point_t t;
  DBL(t, P, A);
  ADD(Q, t, P, A);
}

void recover_y(fp2_t& y, const fp2_t& x, const fp2_t& A) {
  fp2_t t, r;
  fp2_sqr(t, x);
  fp2_mul(r, t, A);
  fp2_add(r, r, x);
  fp2_mul(t, t, x);
  fp2_add(r, r, t);  // x^3 + A x^2 + x
  fp2_sqrt(r);
  y = r;
}

namespace {

// The joint left-to-right double-and-add over the words k[w], l[w] for w = nwords - 1 down to 0
// (most significant first): dbl(r) at every bit, then add(r, bk, bl) for a non-zero bit pair,
// which adds P + Q, P or Q.
template <class Dbl, class Add>
void joint_double_and_add_vartime(jac_point_t& r, const std::uint64_t* k, const std::uint64_t* l,
                                  int nwords, const Dbl& dbl, const Add& add) {
  for (int w = nwords - 1; w >= 0; --w) {
    for (int i = 63; i >= 0; --i) {
      dbl(r);
      const bool bk = (k[w] >> i) & 1, bl = (l[w] >> i) & 1;
      if (bk || bl) add(r, bk, bl);  // vartime: the scalars are public (digits of a logarithm)
    }
  }
}

// R = [k]P + [l]Q over nwords words.
void dblmul_words_vartime(jac_point_t& R, const jac_point_t& P, const std::uint64_t* k,
                          const jac_point_t& Q, const std::uint64_t* l, int nwords, const fp2_t& A) {
  const jac_point_t p = P, q = Q;  // R may be P or Q
  jac_point_t s, r;
  ADD(s, p, q, A);
  jac_init(r);
  joint_double_and_add_vartime(
      r, k, l, nwords, [&A](jac_point_t& x) { DBL(x, x, A); },
      [&](jac_point_t& x, bool bk, bool bl) { ADD(x, x, bk && bl ? s : bk ? p : q, A); });
  R = r;
}

}  // namespace

void DBLMUL(jac_point_t& R, const jac_point_t& P, std::uint64_t k, const jac_point_t& Q,
            std::uint64_t l, const fp2_t& A) {
  dblmul_words_vartime(R, P, &k, Q, &l, 1, A);
}

void DBLMUL2(jac_point_t& R, const jac_point_t& P, const std::uint64_t k[2], const jac_point_t& Q,
             const std::uint64_t l[2], const fp2_t& A) {
  const std::uint64_t kk[2] = {k[0], k[1]}, ll[2] = {l[0], l[1]};
  dblmul_words_vartime(R, P, kk, Q, ll, 2, A);
}

void mp_mul2(std::uint64_t c[4], const std::uint64_t a[2], const std::uint64_t b[2]) {
  const std::uint64_t a0 = a[0], a1 = a[1], b0 = b[0], b1 = b[1];
  std::uint64_t p00[2], p01[2], p10[2], p11[2];
  MUL(p00, a0, b0);
  MUL(p01, a0, b1);
  MUL(p10, a1, b0);
  MUL(p11, a1, b1);
  // Column sums with explicit carries: word 1 collects p00.hi + p01.lo + p10.lo, word 2 collects
  // p01.hi + p10.hi + p11.lo and the carries of word 1, word 3 the rest.
  std::uint64_t w1 = p00[1], carry1 = 0;
  w1 += p01[0];
  carry1 += (w1 < p01[0]);
  w1 += p10[0];
  carry1 += (w1 < p10[0]);
  std::uint64_t w2 = p01[1], carry2 = 0;
  w2 += p10[1];
  carry2 += (w2 < p10[1]);
  w2 += p11[0];
  carry2 += (w2 < p11[0]);
  w2 += carry1;
  carry2 += (w2 < carry1);
  const std::uint64_t w3 = p11[1] + carry2;  // below 2^64: the product has at most 256 bits
  c[0] = p00[0];
  c[1] = w1;
  c[2] = w2;
  c[3] = w3;
}

// The short-Weierstrass formulas of ec/jacobian_sw.hpp.
namespace ec_detail {

namespace {

fp2_t fp2_one() {
  fp2_t one;
  fp2_set_one(one);
  return one;
}

// t = a4 w (w = Z^4), free on the start curve.
void times_a4(fp2_t& t, const fp2_t& w, const sw_curve_t& c) {
  if (c.a4_is_one) {
    t = w;
  } else {
    fp2_mul(t, w, c.a4);
  }
}

// The tail of both additions once h = H != 0 and r are known (X3, Y3 as in add-2007-bl):
// R = (r^2 - J - 2V, r (V - X3) - 2 S1 J, z3) with I = 4 H^2 given as I, J = H I, V = U1 I.
void add_tail(jac_point_t& R, const fp2_t& U1, const fp2_t& S1, const fp2_t& H, const fp2_t& I,
              const fp2_t& r, const fp2_t& z3) {
  fp2_t J, V, t;
  fp2_mul(J, H, I);
  fp2_mul(V, U1, I);
  fp2_sqr(R.x, r);
  fp2_sub(R.x, R.x, J);
  fp2_sub(R.x, R.x, V);
  fp2_sub(R.x, R.x, V);
  fp2_sub(t, V, R.x);
  fp2_mul(t, r, t);
  fp2_mul(J, S1, J);
  fp2_add(J, J, J);
  fp2_sub(R.y, t, J);
  R.z = z3;
}

}  // namespace

sw_curve_t make_sw_curve(const fp2_t& A) {
  static const fp2_t inv3 = [] {
    fp2_t t;
    fp2_set_small(t, 3);
    fp2_inv(t);
    return t;
  }();
  sw_curve_t c;
  c.a4_is_one = fp2_is_zero(A);
  fp2_mul(c.A3, A, inv3);
  fp2_mul(c.a4, c.A3, A);
  fp2_sub(c.a4, fp2_one(), c.a4);
  return c;
}

void sw_from_montgomery(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c) {
  fp2_t t;
  fp2_sqr(t, P.z);
  fp2_mul(t, t, c.A3);
  fp2_add(Q.x, P.x, t);
  Q.y = P.y;
  Q.z = P.z;
}

void sw_set_affine(jac_point_t& Q, const sw_affine_t& T) {
  if (T.inf) {  // vartime: public point data
    jac_init(Q);
    return;
  }
  Q.x = T.x;
  Q.y = T.y;
  Q.z = fp2_one();
}

void sw_to_affine(sw_affine_t* out, const jac_point_t* const* P, std::size_t n, fp2_t* scratch) {
  fp2_t* const z = scratch;
  fp2_t* const zinv = scratch + n;
  for (std::size_t k = 0; k < n; ++k) z[k] = P[k]->z;
  fp2_inv_batch(zinv, z, n);
  for (std::size_t k = 0; k < n; ++k) {
    out[k].inf = fp2_is_zero(z[k]);
    if (out[k].inf) {  // vartime: public point data
      fp2_set(out[k].x, 0);
      fp2_set(out[k].y, 0);
      continue;
    }
    fp2_t t;
    fp2_sqr(t, zinv[k]);
    fp2_mul(out[k].x, P[k]->x, t);
    fp2_mul(t, t, zinv[k]);
    fp2_mul(out[k].y, P[k]->y, t);
  }
}

void sw_dbl(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c) {
  if (fp2_is_zero(P.z)) {  // vartime: public point data
    jac_init(Q);
    return;
  }
  // dbl-2007-bl: S = 4 X Y^2, M = 3 X^2 + a4 Z^4, X3 = M^2 - 2S, Y3 = M (S - X3) - 8 Y^4, Z3 = 2YZ.
  fp2_t XX, YY, YYYY, ZZ, S, M, t;
  fp2_sqr(XX, P.x);
  fp2_sqr(YY, P.y);
  fp2_sqr(YYYY, YY);
  fp2_sqr(ZZ, P.z);
  fp2_add(S, P.x, YY);
  fp2_sqr(S, S);
  fp2_sub(S, S, XX);
  fp2_sub(S, S, YYYY);
  fp2_add(S, S, S);
  fp2_sqr(t, ZZ);
  times_a4(M, t, c);
  fp2_add(M, M, XX);
  fp2_add(M, M, XX);
  fp2_add(M, M, XX);
  fp2_add(Q.z, P.y, P.z);
  fp2_sqr(Q.z, Q.z);
  fp2_sub(Q.z, Q.z, YY);
  fp2_sub(Q.z, Q.z, ZZ);
  fp2_sqr(Q.x, M);
  fp2_sub(Q.x, Q.x, S);
  fp2_sub(Q.x, Q.x, S);
  fp2_sub(t, S, Q.x);
  fp2_mul(t, M, t);
  fp2_add(YYYY, YYYY, YYYY);
  fp2_add(YYYY, YYYY, YYYY);
  fp2_add(YYYY, YYYY, YYYY);
  fp2_sub(Q.y, t, YYYY);
}

void sw_dbl_chain(jac_point_t* out, std::ptrdiff_t stride, const jac_point_t& P, int count,
                  const sw_curve_t& c) {
  jac_point_t Q = P;
  fp2_t T;  // a4 Z^4
  fp2_sqr(T, Q.z);
  fp2_sqr(T, T);
  times_a4(T, T, c);
  for (int k = 0; k < count; ++k) {
    if (fp2_is_zero(Q.z)) {  // vartime: infinity stays infinity
      jac_init(Q);
    } else {
      // mdbl-2009-bl: A = 2Y^2, S = 2XA, U = 2A^2, M = 3X^2 + T, X3 = M^2 - 2S,
      // Y3 = M (S - X3) - U, Z3 = 2YZ, T3 = 2UT.
      fp2_t XX, A, U, S, M, t;
      fp2_sqr(XX, Q.x);
      fp2_sqr(A, Q.y);
      fp2_add(A, A, A);
      fp2_add(S, Q.x, A);
      fp2_sqr(S, S);
      fp2_sqr(U, A);
      fp2_sub(S, S, XX);
      fp2_sub(S, S, U);
      fp2_add(U, U, U);
      fp2_add(M, XX, XX);
      fp2_add(M, M, XX);
      fp2_add(M, M, T);
      fp2_mul(Q.z, Q.y, Q.z);
      fp2_add(Q.z, Q.z, Q.z);
      fp2_mul(T, U, T);
      fp2_add(T, T, T);
      fp2_sqr(Q.x, M);
      fp2_sub(Q.x, Q.x, S);
      fp2_sub(Q.x, Q.x, S);
      fp2_sub(t, S, Q.x);
      fp2_mul(t, M, t);
      fp2_sub(Q.y, t, U);
    }
    out[k * stride] = Q;
  }
}

void sw_add(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const sw_curve_t& c) {
  const bool p_inf = fp2_is_zero(P.z), q_inf = fp2_is_zero(Q.z);
  if (p_inf || q_inf) {  // vartime: public point data
    if (p_inf && q_inf) {
      jac_init(R);
    } else {
      R = p_inf ? Q : P;
    }
    return;
  }
  // add-2007-bl.
  fp2_t Z1Z1, Z2Z2, U1, U2, S1, S2, H, r, I, z3;
  fp2_sqr(Z1Z1, P.z);
  fp2_sqr(Z2Z2, Q.z);
  fp2_mul(U1, P.x, Z2Z2);
  fp2_mul(U2, Q.x, Z1Z1);
  fp2_mul(S1, P.y, Q.z);
  fp2_mul(S1, S1, Z2Z2);
  fp2_mul(S2, Q.y, P.z);
  fp2_mul(S2, S2, Z1Z1);
  fp2_sub(H, U2, U1);
  fp2_sub(r, S2, S1);
  if (fp2_is_zero(H)) {  // vartime: same x, P = Q or P = -Q
    if (fp2_is_zero(r)) {
      sw_dbl(R, P, c);
    } else {
      jac_init(R);
    }
    return;
  }
  fp2_add(r, r, r);
  fp2_add(I, H, H);
  fp2_sqr(I, I);
  fp2_add(z3, P.z, Q.z);
  fp2_sqr(z3, z3);
  fp2_sub(z3, z3, Z1Z1);
  fp2_sub(z3, z3, Z2Z2);
  fp2_mul(z3, z3, H);
  add_tail(R, U1, S1, H, I, r, z3);
}

void sw_sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const sw_curve_t& c) {
  jac_point_t minus_q = Q;
  fp2_neg(minus_q.y, Q.y);
  sw_add(R, P, minus_q, c);
}

void sw_madd(jac_point_t& R, const jac_point_t& P, const sw_affine_t& T, const sw_curve_t& c) {
  if (T.inf) {  // vartime: public point data
    R = P;
    return;
  }
  if (fp2_is_zero(P.z)) {  // vartime: public point data
    sw_set_affine(R, T);
    return;
  }
  // madd-2007-bl.
  fp2_t Z1Z1, U2, S2, H, r, HH, I, z3;
  fp2_sqr(Z1Z1, P.z);
  fp2_mul(U2, T.x, Z1Z1);
  fp2_mul(S2, T.y, P.z);
  fp2_mul(S2, S2, Z1Z1);
  fp2_sub(H, U2, P.x);
  fp2_sub(r, S2, P.y);
  if (fp2_is_zero(H)) {  // vartime: same x, P = T or P = -T
    if (fp2_is_zero(r)) {
      jac_point_t t;
      sw_set_affine(t, T);
      sw_dbl(R, t, c);
    } else {
      jac_init(R);
    }
    return;
  }
  fp2_add(r, r, r);
  fp2_sqr(HH, H);
  fp2_add(I, HH, HH);
  fp2_add(I, I, I);
  fp2_add(z3, P.z, H);
  fp2_sqr(z3, z3);
  fp2_sub(z3, z3, Z1Z1);
  fp2_sub(z3, z3, HH);
  const fp2_t U1 = P.x, S1 = P.y;  // R may be P
  add_tail(R, U1, S1, H, I, r, z3);
}

void sw_msub(jac_point_t& R, const jac_point_t& P, const sw_affine_t& T, const sw_curve_t& c) {
  sw_affine_t minus_t = T;
  fp2_neg(minus_t.y, T.y);
  sw_madd(R, P, minus_t, c);
}

void sw_tpl(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c) {
  if (fp2_is_zero(P.z)) {  // vartime: public point data
    jac_init(Q);
    return;
  }
  // tpl-2007-bl: M = 3 X^2 + a4 Z^4, E = 12 X Y^2 - M^2, T = 16 Y^4, U = 2ME - T,
  // X3 = 4 (X E^2 - 4 Y^2 U), Y3 = 8 Y (U (T - U) - E^3), Z3 = 2 Z E.
  fp2_t XX, YY, ZZ, YYYY, M, MM, E, EE, T, U, t, w;
  fp2_sqr(XX, P.x);
  fp2_sqr(YY, P.y);
  fp2_sqr(ZZ, P.z);
  fp2_sqr(YYYY, YY);
  fp2_sqr(t, ZZ);
  times_a4(M, t, c);
  fp2_add(M, M, XX);
  fp2_add(M, M, XX);
  fp2_add(M, M, XX);
  fp2_sqr(MM, M);
  fp2_add(E, P.x, YY);
  fp2_sqr(E, E);
  fp2_sub(E, E, XX);
  fp2_sub(E, E, YYYY);  // 2 X YY
  fp2_add(t, E, E);
  fp2_add(E, t, E);
  fp2_add(E, E, E);     // 12 X Y^2
  fp2_sub(E, E, MM);
  fp2_sqr(EE, E);
  fp2_add(T, YYYY, YYYY);
  fp2_add(T, T, T);
  fp2_add(T, T, T);
  fp2_add(T, T, T);     // 16 Y^4
  fp2_add(U, M, E);
  fp2_sqr(U, U);
  fp2_sub(U, U, MM);
  fp2_sub(U, U, EE);
  fp2_sub(U, U, T);
  jac_point_t R;
  fp2_mul(R.x, P.x, EE);
  fp2_mul(t, YY, U);
  fp2_add(t, t, t);
  fp2_add(t, t, t);
  fp2_sub(R.x, R.x, t);
  fp2_add(R.x, R.x, R.x);
  fp2_add(R.x, R.x, R.x);
  fp2_sub(t, T, U);
  fp2_mul(t, U, t);
  fp2_mul(w, E, EE);
  fp2_sub(t, t, w);
  fp2_mul(R.y, P.y, t);
  fp2_add(R.y, R.y, R.y);
  fp2_add(R.y, R.y, R.y);
  fp2_add(R.y, R.y, R.y);
  fp2_add(R.z, P.z, E);
  fp2_sqr(R.z, R.z);
  fp2_sub(R.z, R.z, ZZ);
  fp2_sub(R.z, R.z, EE);
  if (fp2_is_zero(R.z)) {  // vartime: 3P = 0
    jac_init(Q);
    return;
  }
  Q = R;
}

}  // namespace ec_detail

}  // namespace iso254
