// Jacobian arithmetic on y^2 = x^3 + A x^2 + x. Variable time; see the header.
#include <iso254/ec/jacobian.hpp>

#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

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

// R = [k]P + [l]Q over the words k[w], l[w] for w = nwords - 1 down to 0 (most significant first).
void dblmul_words_vartime(jac_point_t& R, const jac_point_t& P, const std::uint64_t* k,
                          const jac_point_t& Q, const std::uint64_t* l, int nwords, const fp2_t& A) {
  const jac_point_t p = P, q = Q;  // R may be P or Q
  jac_point_t s, r;
  ADD(s, p, q, A);
  jac_init(r);
  for (int w = nwords - 1; w >= 0; --w) {
    for (int i = 63; i >= 0; --i) {
      DBL(r, r, A);
      const bool bk = (k[w] >> i) & 1, bl = (l[w] >> i) & 1;
      // vartime: the scalars are public (digits of a discrete logarithm).
      if (bk && bl) {
        ADD(r, r, s, A);
      } else if (bk) {
        ADD(r, r, p, A);
      } else if (bl) {
        ADD(r, r, q, A);
      }
    }
  }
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

}  // namespace iso254
