// Scalar multiplication: the Montgomery ladder, the three-point ladder, the double-scalar ladder,
// and the word-level masked selection and exchange.
//
// Constant time in the scalars: fixed iteration counts, word indices that depend on the loop counter
// only, and every choice made by a mask (through ec_detail::ct_barrier).
#include <iso254/ec/ec.hpp>

#include <cstdint>
#include <functional>

#include "ec/ct_mask.hpp"
#include <iso254/gf/fp.hpp>

namespace iso254 {

using ec_detail::ct_barrier;
using ec_detail::ct_mask;
using ec_detail::point_select;
using ec_detail::point_swap;

namespace {

inline std::uint64_t scalar_bit(const std::uint64_t* k, int n) {
  return (k[n >> 6] >> (n & 63)) & 1;
}

// Montgomery ladder over bits nbits - 1 .. 0 of k with lazy swaps. Invariant: R1 - R0 = P.
void ladder(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int nbits,
            const ec_point_t& A24) {
  ec_point_t R0, R1;
  ec_init(R0);
  R1 = P;
  std::uint64_t prev = 0;
  for (int n = nbits - 1; n >= 0; n--) {
    const std::uint64_t b = scalar_bit(k, n);
    point_swap(R0, R1, ct_mask(prev ^ b));
    xDBLADD(R0, R1, R0, R1, P, A24);
    prev = b;
  }
  point_swap(R0, R1, ct_mask(prev));
  Q = R0;
}

// Three-point ladder R = P + [m]Q over 256 bits, right to left. After i bits R0 = [2^i]Q,
// R1 = P + [m mod 2^i]Q, R2 = R1 - R0. For a 0 bit, R1 and R2 trade places around the step, so the
// step computes R2 - R0 = R2 + R0 with difference R1. Consecutive exchanges are merged: the pair is
// exchanged by (mask of this bit) XOR (mask of the previous bit), and once more at the end.
void ladder3pt_a24(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P, const ec_point_t& Q,
                   const ec_point_t& PQ, const ec_point_t& A24) {
  ec_point_t R0 = Q, R1 = P, R2 = PQ;
  std::uint64_t prev = 0;
  for (int w = 0; w < 4; w++) {
    for (int b = 0; b < 64; b++) {
      const std::uint64_t mask = ct_barrier(((m[w] >> b) & 1) - 1);  // all ones for a 0 bit
      point_swap(R1, R2, mask ^ prev);
      xDBLADD(R0, R1, R0, R1, R2, A24);
      prev = mask;
    }
  }
  point_swap(R1, R2, prev);
  R = R1;
}

// x = x - 1 over four words (wrapping).
inline void sub_one_4(std::uint64_t out[4], const std::uint64_t x[4]) {
  std::uint64_t borrow = 1;
  for (int i = 0; i < 4; i++) {
    out[i] = x[i] - borrow;
    borrow &= 1 ^ ((x[i] | (0 - x[i])) >> 63);  // stays 1 while the words are zero
  }
}

// x = x >> 1 over four words; returns the bit shifted out.
inline std::uint64_t shiftr1_4(std::uint64_t x[4]) {
  const std::uint64_t out = x[0] & 1;
  x[0] = (x[0] >> 1) | (x[1] << 63);
  x[1] = (x[1] >> 1) | (x[2] << 63);
  x[2] = (x[2] >> 1) | (x[3] << 63);
  x[3] >>= 1;
  return out;
}

}  // namespace

void xMUL(ec_point_t& Q, const ec_point_t& P, const std::uint64_t k[4], const ec_curve_t& E) {
  ec_point_t A24;
  ec_detail::curve_to_a24(A24, E);
  ladder(Q, P, k, 256, A24);
}

void xMULv2(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int kbits,
            const ec_point_t& A24) {
  ladder(Q, P, k, kbits, A24);  // kbits <= 0: the loop does not run and Q = (1 : 0)
}

void ec_ladder3pt(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P, const ec_point_t& Q,
                  const ec_point_t& PQ, const ec_curve_t& E) {
  ec_point_t A24;
  ec_detail::curve_to_a24(A24, E);
  ladder3pt_a24(R, m, P, Q, PQ, A24);
}

void xDBLMUL(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4], const ec_point_t& Q,
             const std::uint64_t l[4], const ec_point_t& PQ, const ec_curve_t& E) {
  // Step 1: parities; both working scalars made odd.
  const std::uint64_t bk = k[0] & 1, bl = l[0] & 1;
  std::uint64_t sigma[2] = {1 - bk, 1 - bl};
  const std::uint64_t me = ct_mask((sigma[0] + sigma[1]) & 1);  // exactly one scalar even
  sigma[0] = sigma[0] & me;
  sigma[1] = (sigma[1] & me) | (1 & ~me);

  std::uint64_t kk[4], ll[4], km1[4], lm1[4];
  sub_one_4(km1, k);
  sub_one_4(lm1, l);
  select_ct(kk, km1, k, ct_mask(bk), 4);
  select_ct(ll, lm1, l, ct_mask(bl), 4);

  // Step 2: joint recoding into r[0..511], one bit per word.
  std::uint64_t r[512];
  std::uint64_t pre = 0;
  for (int i = 0; i < 256; i++) {
    swap_ct(kk, ll, ct_mask(sigma[0] ^ pre), 4);
    if (i < 255) {  // loop counter only
      const std::uint64_t s = shiftr1_4(kk);
      r[2 * i] = s ^ (kk[0] & 1);
      const std::uint64_t t = shiftr1_4(ll);
      r[2 * i + 1] = t ^ (ll[0] & 1);
    } else {
      r[2 * i] = kk[0] & 1;
      r[2 * i + 1] = ll[0] & 1;
    }
    pre = sigma[0];
    swap_ct(&sigma[0], &sigma[1], ct_mask(r[2 * i + 1]), 1);
  }

  // Step 3: starting points, with sigma[0] as the recoding left it.
  ec_point_t R0, R1, R2, D1, D1p, D2, D2p, A24;
  ec_init(R0);
  const std::uint64_t ms = ct_mask(sigma[0]);
  point_select(R1, P, Q, ms);
  point_select(R2, Q, P, ms);
  D1 = R1;
  D1p = R2;
  ec_add(R2, R1, R2, PQ);  // P + Q
  D2 = R2;
  D2p = PQ;
  ec_detail::curve_to_a24(A24, E);

  // Step 4: main loop.
  ec_point_t T0, T1, T2;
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

  // Step 5: R2 if both scalars are odd, R1 if exactly one is even, R0 if both are even.
  point_select(T0, R0, R1, me);
  point_select(S, T0, R2, ct_mask(bk & bl));
}

void ec_mul(ec_point_t& Q, const ec_curve_t& E, const std::uint64_t k[4], const ec_point_t& P) {
  xMUL(Q, P, k, E);
}

void ec_biscalar_mul(ec_point_t& S, const ec_curve_t& E, const std::uint64_t k[4],
                     const std::uint64_t l[4], const ec_basis_t& B) {
  xDBLMUL(S, B.P, k, B.Q, l, B.PQ, E);
}

void select_ct(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, std::uint64_t mask,
               int n) {
  if (n <= 0) return;
  mask = ct_barrier(mask);
  const std::less<const std::uint64_t*> before;  // total order on addresses (public data)
  const std::uint64_t* o = out;
  const bool a_clear = (a == o) || before(a + n - 1, o) || before(o + n - 1, a);
  const bool b_clear = (b == o) || before(b + n - 1, o) || before(o + n - 1, b);
  if (a_clear && b_clear) {  // vartime: addresses only; out is a, b or disjoint from both
    for (int i = 0; i < n; i++) out[i] = (mask & b[i]) | (~mask & a[i]);
    return;
  }
  // Partial overlap: copy a under ~mask, then b under mask, each in the direction a memmove would
  // take. Under either mask value one of the two passes rewrites out unchanged, so the other pass
  // reads its source untouched.
  if (before(o, a)) {
    for (int i = 0; i < n; i++) out[i] = (~mask & a[i]) | (mask & out[i]);
  } else {
    for (int i = n - 1; i >= 0; i--) out[i] = (~mask & a[i]) | (mask & out[i]);
  }
  if (before(o, b)) {
    for (int i = 0; i < n; i++) out[i] = (mask & b[i]) | (~mask & out[i]);
  } else {
    for (int i = n - 1; i >= 0; i--) out[i] = (mask & b[i]) | (~mask & out[i]);
  }
}

void swap_ct(std::uint64_t* a, std::uint64_t* b, std::uint64_t mask, int n) {
  mask = ct_barrier(mask);
  for (int i = 0; i < n; i++) {
    const std::uint64_t t = mask & (a[i] ^ b[i]);
    a[i] ^= t;
    b[i] ^= t;
  }
}

}  // namespace iso254
