// Isogeny chains of degree 2^e and 3^e by optimal strategies. Stateless: the step constants live
// in local records, so any number of chains may run at once.
#include <iso254/isogeny/chain.hpp>

#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"
#include "isogeny/chain_lanes.hpp"
#include "isogeny/chain_strategy.hpp"
#include "isogeny/even_formulas.hpp"
#include <iso254/gf/fp2.hpp>

namespace iso254 {

namespace {

using isogeny_detail::CHAIN_STACK;
using isogeny_detail::chain_lanes_kernels;
using ec_detail::curve_a24_select;
using ec_detail::dbl_a24;
using ec_detail::point_select;
using gf_detail::fp2_select;
using gf_detail::fp2_zero_mask;

// ---------------------------------------------------------------------------------------------
// The order check. K has exact order 2^e (3^e) iff the first step's kernel [2^(e-2)]K ([3^(e-1)]K)
// has exact order 4 (3): the order of [m]K is ord(K)/gcd(ord(K), m). A kernel of exact order 2^e
// makes every later step's kernel one of exact order 4 (or 2), so the first step's check is the
// whole check. Records with z = 0 and (0 : 0) fail it: their multiples keep z = 0.

// All ones if P is O: z = 0 and x != 0, so (0 : 0) is not.
std::uint64_t infinity_mask(const ec_point_t& P) { return fp2_zero_mask(P.z) & ~fp2_zero_mask(P.x); }

// All ones if K has exact order 4: [2]K has z != 0 and [4]K = O. 8M + 4S.
std::uint64_t order_4_mask(const ec_point_t& K, const ec_curve_a24_t& A24) {
  ec_point_t T;
  dbl_a24(T, K, A24);
  const std::uint64_t twice_finite = ~fp2_zero_mask(T.z);
  dbl_a24(T, T, A24);
  return twice_finite & infinity_mask(T);
}

// All ones if K has exact order 2 and is not (0 : 1), the one kernel of degree 2 without a
// Montgomery quotient here: z != 0, x != 0 and [2]K = O. 4M + 2S.
std::uint64_t order_2_mask(const ec_point_t& K, const ec_curve_a24_t& A24) {
  ec_point_t T;
  dbl_a24(T, K, A24);
  return ~fp2_zero_mask(K.z) & ~fp2_zero_mask(K.x) & infinity_mask(T);
}

// All ones if K has exact order 3: z != 0 and [3]K = O. 7M + 5S.
std::uint64_t order_3_mask(const ec_point_t& K, const ec_curve_a24_t& A24) {
  ec_point_t T;
  xTPL(T, K, A24);
  return ~fp2_zero_mask(K.z) & infinity_mask(T);
}

// ---------------------------------------------------------------------------------------------
// Degree 4, x(K) != +-1 (the formulas of xisog_4 and xeval_4, on local constants)

struct iso4_t {
  fp2_t z4, xmz, xpz;  // 4Z^2, X - Z, X + Z
};

// 1M + 3S + 6a.
void iso4_codomain(ec_curve_a24_t& B, iso4_t& c, const ec_point_t& K) {
  fp2_t x2, z2, s, d;
  fp2_sqr(x2, K.x);
  fp2_sqr(z2, K.z);
  fp2_add(s, z2, x2);
  fp2_sub(d, z2, x2);
  fp2_mul(B.x, s, d);
  fp2_sqr(B.z, z2);
  fp2_add(c.z4, z2, z2);
  fp2_add(c.z4, c.z4, c.z4);
  fp2_sub(c.xmz, K.x, K.z);
  fp2_add(c.xpz, K.x, K.z);
}

// 6M + 2S + 6a. R may be P.
void iso4_eval(ec_point_t& R, const iso4_t& c, const ec_point_t& P) {
  isogeny_detail::eval_4(R, c.z4, c.xmz, c.xpz, P);
}

// ---------------------------------------------------------------------------------------------
// Degree 4, kernel (1 : 1) or (-1 : 1) up to scaling, on E = (a24 : c24) (the formulas of
// xisog_4_singular and xeval_4_singular, the case chosen by a mask)

struct iso4s_t {
  fp2_t u0, u1, u2;
  std::uint64_t minus;  // all ones for the kernel (-1 : 1)
};

// 0M, 2a and selections. (1 : 1): B = (c24 : c24 - a24), u = (a24, c24, a24 - c24);
// (-1 : 1): B = (c24 : a24), u = (a24 - c24, c24, a24).
void iso4s_codomain(ec_curve_a24_t& B, iso4s_t& c, const ec_point_t& K,
                    const ec_curve_a24_t& A24) {
  fp2_t d, nd;
  fp2_sub(d, K.x, K.z);
  c.minus = ~fp2_zero_mask(d);
  fp2_sub(d, A24.x, A24.z);
  fp2_neg(nd, d);
  c.u1 = A24.z;
  fp2_select(c.u0, A24.x, d, c.minus);
  fp2_select(c.u2, d, A24.x, c.minus);
  B.x = A24.z;
  fp2_select(B.z, nd, A24.x, c.minus);
}

// 4M + 2S + 3a. R may be P.
void iso4s_eval(ec_point_t& R, const iso4s_t& c, const ec_point_t& P) {
  ec_point_t t;  // t.x = (X + Z)^2, t.z = (X - Z)^2, exchanged for the kernel (-1 : 1)
  fp2_t xz4, r;
  fp2_add(t.x, P.x, P.z);
  fp2_sqr(t.x, t.x);
  fp2_sub(t.z, P.x, P.z);
  fp2_sqr(t.z, t.z);
  fp2_sub(xz4, t.x, t.z);
  ec_detail::point_swap_coords(t, c.minus);
  fp2_mul(r, t.z, c.u1);
  fp2_mul(R.z, xz4, c.u2);
  fp2_mul(R.z, R.z, t.z);
  fp2_mul(R.x, xz4, c.u0);
  fp2_add(R.x, R.x, r);
  fp2_mul(R.x, R.x, t.x);
}

// ---------------------------------------------------------------------------------------------
// Degree 2, kernel (X : Z) != (0 : 1) (the formulas of xisog_2 and xeval_2)

struct iso2_t {
  fp2_t xpz, xmz;
};

void iso2_codomain(ec_curve_a24_t& B, iso2_t& c, const ec_point_t& K) {
  isogeny_detail::codomain_2(B, c.xpz, c.xmz, K);
}

// 4M + 4a. R may be P.
void iso2_eval(ec_point_t& R, const iso2_t& c, const ec_point_t& P) {
  isogeny_detail::eval_2(R, c.xpz, c.xmz, P);
}

// ---------------------------------------------------------------------------------------------
// Degree 3

struct iso3_t {
  fp2_t k1, k2;  // X - Z, X + Z
};

// With u = k1^2, v = k2^2, w = (2X)^2 - u - v = 2(X^2 - Z^2):
// (A' + 2C' : A' - 2C') = ((w + u)(4v + 2w + u) : (w + v)(4u + 2w + v)), returned in A24 form
// (A' + 2C' : 4C'). 2M + 3S + 15a.
void iso3_codomain(ec_curve_a24_t& B, iso3_t& c, const ec_point_t& K) {
  fp2_t u, v, w, wu, wv, t, plus, minus;
  fp2_sub(c.k1, K.x, K.z);
  fp2_add(c.k2, K.x, K.z);
  fp2_sqr(u, c.k1);
  fp2_sqr(v, c.k2);
  fp2_add(w, c.k1, c.k2);
  fp2_sqr(w, w);
  fp2_sub(w, w, u);
  fp2_sub(w, w, v);
  fp2_add(wu, w, u);
  fp2_add(wv, w, v);
  fp2_add(t, wv, v);
  fp2_add(t, t, t);
  fp2_add(t, t, u);  // 4v + 2w + u
  fp2_mul(plus, wu, t);
  fp2_add(t, wu, u);
  fp2_add(t, t, t);
  fp2_add(t, t, v);  // 4u + 2w + v
  fp2_mul(minus, wv, t);
  B.x = plus;
  fp2_sub(B.z, plus, minus);
}

// (X (k1 (X + Z) + k2 (X - Z))^2 : Z (k2 (X - Z) - k1 (X + Z))^2). 4M + 2S + 4a. R may be P.
void iso3_eval(ec_point_t& R, const iso3_t& c, const ec_point_t& P) {
  fp2_t t0, t1, s;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(t0, c.k1, t0);
  fp2_mul(t1, c.k2, t1);
  fp2_add(s, t0, t1);
  fp2_sub(t0, t1, t0);
  fp2_sqr(s, s);
  fp2_sqr(t0, t0);
  fp2_mul(R.x, P.x, s);
  fp2_mul(R.z, P.z, t0);
}

// ---------------------------------------------------------------------------------------------
// The traversals' steps (chain_walk): the strategy points pt[], the caller's points, the curve,
// and the order check's mask, set by the first step (or, for e = 1, before the last one). The
// caller's points change only under that mask, so a rejected kernel leaves them as they were.
//
// A step evaluates the points 0 .. k - 1 of the stack and the caller's n points by the same
// formulas: on the lanes route eight at a time through a kernel, a last block of fewer than
// min_tail points (where the scalar formulas cost less than a block) one by one. Which points go
// where depends on k, n and the route only.

struct chain_state_t {
  ec_curve_a24_t A24;
  ec_point_t pt[CHAIN_STACK];
  ec_point_t* user;
  int n;
  const chain_lanes_kernels* lanes;  // nullptr: the scalar route
  std::uint64_t valid = 0;

  // Point i of a step that evaluates k strategy points: pt[i], then the caller's points.
  const ec_point_t& point(int k, int i) const { return i < k ? pt[i] : user[i - k]; }

  // Point i becomes R (a caller's point under the mask).
  void set_point(int k, int i, const ec_point_t& R) {
    if (i < k) {  // vartime: public index
      pt[i] = R;
    } else {
      point_select(user[i - k], user[i - k], R, valid);
    }
  }

  // Points first .. k + n - 1 by eval(R, P) (strategy points in place).
  template <class Eval>
  void push_scalar(int k, int first, const Eval& eval) {
    for (int i = first; i < k; i++) eval(pt[i], pt[i]);
    for (int m = first > k ? first - k : 0; m < n; m++) {
      ec_point_t R;
      eval(R, user[m]);
      point_select(user[m], user[m], R, valid);
    }
  }

  // Points 0 .. k + n - 1 by eval on the scalar route; on the lanes route by eval_x8(x, z, count),
  // which evaluates (x[t] : z[t]) for t < count in place (eight slots, zeros past count).
  template <class Eval, class EvalX8>
  void push(int k, int min_tail, const Eval& eval, const EvalX8& eval_x8) {
    const int total = k + n;
    int i = 0;
    for (; lanes != nullptr && (total - i >= 8 || (i < total && total - i >= min_tail)); i += 8) {
      const int count = total - i < 8 ? total - i : 8;
      alignas(64) fp2_t x[8] = {};  // on cache lines of their own: the kernels load 32 bytes at a time
      alignas(64) fp2_t z[8] = {};
      for (int t = 0; t < count; t++) {
        x[t] = point(k, i + t).x;
        z[t] = point(k, i + t).z;
      }
      eval_x8(x, z, count);
      for (int t = 0; t < count; t++) set_point(k, i + t, ec_point_t{x[t], z[t]});
    }
    push_scalar(k, i, eval);
  }
};

struct chain4_steps : chain_state_t {
  void mul(int dst, int src, int times, bool extra) {
    ec_point_t R = pt[src];
    if (extra) dbl_a24(R, R, A24);  // vartime: public shape of the strategy
    for (int t = 0; t < 2 * times; t++) dbl_a24(R, R, A24);
    pt[dst] = R;
  }

  void step(int j, int k) {
    iso4_t c;
    ec_curve_a24_t B;
    iso4_codomain(B, c, pt[k]);
    if (j > 0) {  // vartime: public step index
      push(
          k, isogeny_detail::CHAIN4_LANES_MIN_TAIL,
          [&](ec_point_t& R, const ec_point_t& P) { iso4_eval(R, c, P); },
          [&](fp2_t* x, fp2_t* z, int) { lanes->eval_4(x, z, c.z4, c.xmz, c.xpz); });
    } else {
      first_step(B, c, pt[k], k);
    }
    A24 = B;
  }

  // The order check; the first kernel may lie above (0, 0): both steps, the singular one selected
  // by a mask.
  void first_step(ec_curve_a24_t& B, const iso4_t& c, const ec_point_t& K, int k) {
    valid = order_4_mask(K, A24);
    fp2_t x2z2;
    fp2_mul(x2z2, c.xmz, c.xpz);  // X^2 - Z^2
    const std::uint64_t singular = fp2_zero_mask(x2z2);
    iso4s_t cs;
    ec_curve_a24_t Bs;
    iso4s_codomain(Bs, cs, K, A24);
    curve_a24_select(B, B, Bs, singular);
    auto eval = [&](ec_point_t& R, const ec_point_t& P) {
      ec_point_t Rs;
      iso4s_eval(Rs, cs, P);
      iso4_eval(R, c, P);
      point_select(R, R, Rs, singular);
    };
    // In lanes, the general formulas; the singular ones, needed once a chain, point by point.
    auto eval_x8 = [&](fp2_t* x, fp2_t* z, int count) {
      ec_point_t Rs[8];
      for (int t = 0; t < count; t++) iso4s_eval(Rs[t], cs, ec_point_t{x[t], z[t]});
      lanes->eval_4(x, z, c.z4, c.xmz, c.xpz);
      for (int t = 0; t < count; t++) {
        ec_point_t R{x[t], z[t]};
        point_select(R, R, Rs[t], singular);
        x[t] = R.x;
        z[t] = R.z;
      }
    };
    push(k, isogeny_detail::CHAIN4_LANES_MIN_TAIL, eval, eval_x8);
  }
};

struct chain3_steps : chain_state_t {
  void mul(int dst, int src, int times, bool) {
    ec_point_t R = pt[src];
    for (int t = 0; t < times; t++) xTPL(R, R, A24);
    pt[dst] = R;
  }

  void step(int j, int k) {
    if (j == 0) valid = order_3_mask(pt[k], A24);  // vartime: public step index
    iso3_t c;
    iso3_codomain(A24, c, pt[k]);
    push(
        k, isogeny_detail::CHAIN3_LANES_MIN_TAIL,
        [&](ec_point_t& R, const ec_point_t& P) { iso3_eval(R, c, P); },
        [&](fp2_t* x, fp2_t* z, int) { lanes->eval_3(x, z, c.k1, c.k2); });
  }
};

}  // namespace

void isogeny_kernel_from_basis(ec_point_t& K, const ec_basis_t& B, const std::uint64_t k[4],
                               const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  ec_ladder3pt(K, k, B.P, B.Q, B.PQ, E);
}

bool isogeny_detail::isogeny_chain_2_on(const chain_lanes_kernels* lanes, const std::uint8_t* split, ec_curve_a24_t& B,
                                        ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e) {
  if (e < 1 || e > ISOGENY_CHAIN_2_MAX_E || n < 0) return false;
  chain4_steps s;
  s.A24 = A24;
  s.pt[0] = K;
  s.user = pts;
  s.n = n;
  s.lanes = lanes;
  const bool odd = (e & 1) != 0;
  if (e == 1) s.valid = order_2_mask(s.pt[0], s.A24);  // vartime: public length
  isogeny_detail::chain_walk(s, split, e / 2, odd);
  if (odd) {  // the root, now of order 2, is the kernel of the last step
    iso2_t c;
    iso2_codomain(s.A24, c, s.pt[0]);
    s.push_scalar(0, 0, [&](ec_point_t& R, const ec_point_t& P) { iso2_eval(R, c, P); });
  }
  curve_a24_select(B, B, s.A24, s.valid);
  return s.valid != 0;
}

bool isogeny_detail::isogeny_chain_3_on(const chain_lanes_kernels* lanes, const std::uint8_t* split, ec_curve_a24_t& B,
                                        ec_point_t* pts, int n, const ec_curve_a24_t& A24, const ec_point_t& K, int e) {
  if (e < 1 || e > ISOGENY_CHAIN_3_MAX_E || n < 0) return false;
  chain3_steps s;
  s.A24 = A24;
  s.pt[0] = K;
  s.user = pts;
  s.n = n;
  s.lanes = lanes;
  isogeny_detail::chain_walk(s, split, e, false);
  curve_a24_select(B, B, s.A24, s.valid);
  return s.valid != 0;
}

bool isogeny_chain_2(ec_curve_a24_t& B, ec_point_t* pts, int n, const ec_curve_a24_t& A24,
                     const ec_point_t& K, int e) {
  return isogeny_detail::isogeny_chain_2_on(isogeny_detail::chain_lanes_selected(), isogeny_detail::CHAIN4_STRATEGY.split,
                                            B, pts, n, A24, K, e);
}

bool isogeny_chain_3(ec_curve_a24_t& B, ec_point_t* pts, int n, const ec_curve_a24_t& A24,
                     const ec_point_t& K, int e) {
  return isogeny_detail::isogeny_chain_3_on(isogeny_detail::chain_lanes_selected(), isogeny_detail::CHAIN3_STRATEGY.split,
                                            B, pts, n, A24, K, e);
}

}  // namespace iso254
