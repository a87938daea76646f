// reference/ladder_routes.hpp: the ladders as their algorithms define them, step for step, on
// the public x-only formulas, without the masks that handle the exceptional differences (O and
// (0, 0), on which these routes return (0 : 0)). Outside those configurations the library's ladders
// must give the very same records: the tests compare them word for word, and the curve benchmark
// times these routes beside the library's to price the masks.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>

#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"

namespace iso254::ladder_routes {

using ec_detail::point_select;
using ec_detail::point_swap;
using gf_detail::ct_mask;
using gf_detail::value_barrier;

inline std::uint64_t bit(const std::uint64_t* k, int n) { return (k[n >> 6] >> (n & 63)) & 1; }

// x = x >> 1 over four words; returns the bit shifted out.
inline std::uint64_t shiftr1(std::uint64_t x[4]) {
  const std::uint64_t out = x[0] & 1;
  for (int j = 0; j < 3; j++) x[j] = (x[j] >> 1) | (x[j + 1] << 63);
  x[3] >>= 1;
  return out;
}

// Q = [k mod 2^nbits]P: the Montgomery ladder with lazy swaps (xMUL with nbits = 256, xMULv2).
inline void xmul(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int nbits,
                 const ec_curve_a24_t& A24) {
  ec_point_t R0, R1;
  ec_init(R0);
  R1 = P;
  std::uint64_t prev = 0;
  for (int n = nbits - 1; n >= 0; n--) {
    const std::uint64_t b = bit(k, n);
    point_swap(R0, R1, ct_mask(prev ^ b));
    xDBLADD(R0, R1, R0, R1, P, A24);
    prev = b;
  }
  point_swap(R0, R1, ct_mask(prev));
  Q = R0;
}

// R = P + [m]Q given PQ = x(P - Q): the right-to-left three-point ladder (ec_ladder3pt).
inline void ladder3pt(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P,
                      const ec_point_t& Q, const ec_point_t& PQ, const ec_curve_a24_t& A24) {
  ec_point_t R0 = Q, R1 = P, R2 = PQ;
  std::uint64_t prev = 0;
  for (int n = 0; n < 256; n++) {
    const std::uint64_t mask = value_barrier(bit(m, n) - 1);  // all ones for a 0 bit
    point_swap(R1, R2, mask ^ prev);
    xDBLADD(R0, R1, R0, R1, R2, A24);
    prev = mask;
  }
  point_swap(R1, R2, prev);
  R = R1;
}

// S = [k]P + [l]Q given PQ = x(P - Q), a zero scalar processed as 2^256: the two-dimensional
// ladder with its joint recoding (xDBLMUL).
inline void xdblmul(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4],
                    const ec_point_t& Q, const std::uint64_t l[4], const ec_point_t& PQ,
                    const ec_curve_t& E) {
  const std::uint64_t bk = k[0] & 1, bl = l[0] & 1;
  std::uint64_t sigma[2] = {1 - bk, 1 - bl};
  const std::uint64_t me = ct_mask((sigma[0] + sigma[1]) & 1);
  sigma[0] &= me;
  sigma[1] = (sigma[1] & me) | (1 & ~me);
  std::uint64_t kk[4], ll[4];  // k and l made odd: k - 1, l - 1 for even scalars
  std::uint64_t borrow_k = 1 - bk, borrow_l = 1 - bl;
  for (int i = 0; i < 4; i++) {
    kk[i] = k[i] - borrow_k;
    borrow_k &= 1 ^ ((k[i] | (0 - k[i])) >> 63);
    ll[i] = l[i] - borrow_l;
    borrow_l &= 1 ^ ((l[i] | (0 - l[i])) >> 63);
  }
  std::uint64_t r[512], pre = 0;
  for (int i = 0; i < 256; i++) {
    swap_ct(kk, ll, ct_mask(sigma[0] ^ pre), 4);
    const std::uint64_t s = shiftr1(kk), t = shiftr1(ll);
    r[2 * i] = i < 255 ? s ^ (kk[0] & 1) : s;
    r[2 * i + 1] = i < 255 ? t ^ (ll[0] & 1) : t;
    pre = sigma[0];
    swap_ct(&sigma[0], &sigma[1], ct_mask(r[2 * i + 1]), 1);
  }

  ec_point_t R0, R1, R2, D1, D1p, D2, D2p, T0, T1, T2;
  ec_curve_a24_t A24;
  ec_init(R0);
  const std::uint64_t ms = ct_mask(sigma[0]);
  point_select(R1, P, Q, ms);
  point_select(R2, Q, P, ms);
  D1 = R1;
  D1p = R2;
  ec_add(R2, R1, R2, PQ);
  D2 = R2;
  D2p = PQ;
  ec_curve_to_A24(A24, E);
  for (int i = 255; i >= 0; i--) {
    const std::uint64_t ra = r[2 * i], rb = r[2 * i + 1];
    const std::uint64_t mh = ct_mask(ra & rb), mg = ct_mask(ra ^ rb), mb = ct_mask(rb);
    point_select(T0, R0, R1, mg);
    point_select(T0, T0, R2, mh);
    xDBLv2(T0, T0, A24);
    point_select(T1, R0, R1, mb);
    point_select(T2, R1, R2, mb);
    point_swap(D1, D1p, mb);
    ec_add(T1, T1, T2, D1);
    ec_add(T2, R0, R2, D2);
    point_swap(D2, D2p, mg);
    R0 = T0;
    R1 = T1;
    R2 = T2;
  }
  point_select(T0, R0, R1, me);
  point_select(S, T0, R2, ct_mask(bk & bl));
}

}  // namespace iso254::ladder_routes
