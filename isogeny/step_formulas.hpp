// isogeny/step_formulas.hpp (internal): the point formulas of the 2-, 3- and 4-isogenies, shared
// by the three-step routines (xisog_2, xeval_2, xeval_4 on the context's slots), the chains (on
// local constants) and the tests and benchmarks of the chains' lane kernels. Constant time; R may
// be P.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::isogeny_detail {

// 2-isogeny with kernel K = (X : Z) != (0 : 1): B = (Z^2 - X^2 : Z^2), xpz = X + Z, xmz = X - Z.
// 2S + 3a.
inline void codomain_2(ec_curve_a24_t& B, fp2_t& xpz, fp2_t& xmz, const ec_point_t& K) {
  fp2_t x2;
  fp2_sqr(x2, K.x);
  fp2_add(xpz, K.x, K.z);
  fp2_sub(xmz, K.x, K.z);
  fp2_sqr(B.z, K.z);
  fp2_sub(B.x, B.z, x2);
}

// The image of P under that 2-isogeny, from its constants. 4M + 4a.
inline void eval_2(ec_point_t& R, const fp2_t& xpz, const fp2_t& xmz, const ec_point_t& P) {
  fp2_t t0, t1, t2;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(t2, xpz, t1);
  fp2_mul(t1, xmz, t0);
  fp2_add(t0, t2, t1);
  fp2_sub(t1, t2, t1);
  fp2_mul(R.x, P.x, t0);
  fp2_mul(R.z, P.z, t1);
}

// The image of P under the 4-isogeny with kernel (X : Z), x != +-1, from its constants
// z4 = 4Z^2, xmz = X - Z, xpz = X + Z. 6M + 2S + 6a.
inline void eval_4(ec_point_t& R, const fp2_t& z4, const fp2_t& xmz, const fp2_t& xpz,
                   const ec_point_t& P) {
  fp2_t t0, t1, rx, rz;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(rx, t0, xmz);
  fp2_mul(rz, t1, xpz);
  fp2_mul(t0, t0, t1);
  fp2_mul(t0, t0, z4);
  fp2_add(t1, rx, rz);
  fp2_sub(rz, rx, rz);
  fp2_sqr(t1, t1);
  fp2_sqr(rz, rz);
  fp2_add(rx, t0, t1);
  fp2_sub(t0, t0, rz);
  fp2_mul(R.x, rx, t1);
  fp2_mul(R.z, rz, t0);
}

// The image of P under the 3-isogeny of the chains' steps, from the constants k1 = X - Z and
// k2 = X + Z of the kernel (X : Z): (X (k1 (X + Z) + k2 (X - Z))^2 : Z (k2 (X - Z) - k1 (X + Z))^2).
// 4M + 2S + 4a.
inline void eval_3(ec_point_t& R, const fp2_t& k1, const fp2_t& k2, const ec_point_t& P) {
  fp2_t t0, t1, s;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(t0, k1, t0);
  fp2_mul(t1, k2, t1);
  fp2_add(s, t0, t1);
  fp2_sub(t0, t1, t0);
  fp2_sqr(s, s);
  fp2_sqr(t0, t0);
  fp2_mul(R.x, P.x, s);
  fp2_mul(R.z, P.z, t0);
}

}  // namespace iso254::isogeny_detail
