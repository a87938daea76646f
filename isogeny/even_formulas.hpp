// isogeny/even_formulas.hpp (internal): the point formulas of the 2- and 4-isogenies, shared by
// the three-step routines (xisog_2, xeval_2, xeval_4 on the context's slots) and the chains (on
// local constants). Constant time; R may be P.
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

}  // namespace iso254::isogeny_detail
