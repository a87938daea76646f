// Scalar multiplication: the Montgomery ladder, the three-point ladder, the double-scalar ladder,
// and the word-level masked selection and exchange.
//
// Constant time in the scalars and the points: fixed iteration counts, word indices that depend on
// the loop counter only, and every choice made by a mask (through the value barrier, gf/shared/ct.hpp).
//
// Exceptional differences. A differential addition R + S with difference D = R - S gives (0 : 0)
// exactly when D is the point at infinity O or (0, 0) (then S = R or S = R + (0, 0)); with any other
// difference it is exact, whatever R and S are, and doublings are always exact. Each ladder below
// meets those two differences by masks, without changing a single record in the other cases.
#include <iso254/ec/ec.hpp>

#include <cstdint>
#include <functional>

#include "ec/ladders_internal.hpp"
#include "ec/xonly_internal.hpp"
#include "gf/shared/ct.hpp"
#include <iso254/gf/fp.hpp>

namespace iso254 {

using ec_detail::dbl_a24;
using ec_detail::dbl_add;
using ec_detail::diff_add;
using ec_detail::point_select;
using ec_detail::point_swap;
using ec_detail::point_swap_coords;
using ec_detail::verify_not_null;
using gf_detail::ct_mask;
using gf_detail::fp2_zero_mask;
using gf_detail::value_barrier;
using gf_detail::words_zero_mask;

namespace {

inline std::uint64_t scalar_bit(const std::uint64_t* k, int n) {
  return (k[n >> 6] >> (n & 63)) & 1;
}

// All ones if P is the point at infinity or (0, 0), the differences on which an addition degenerates.
inline std::uint64_t degenerate_mask(const ec_point_t& P) {
  return fp2_zero_mask(P.z) | fp2_zero_mask(P.x);
}

// O = (1 : 0) if odd is 0, P if odd is 1: [k]P for P of order at most 2 and k of parity odd.
inline ec_point_t small_multiple(const ec_point_t& P, std::uint64_t odd) {
  ec_point_t T;
  ec_init(T);
  point_select(T, T, P, ct_mask(odd));
  return T;
}

// Montgomery ladder over bits nbits - 1 .. 0 of k with lazy swaps. Invariant: R1 - R0 = P. Every
// addition has the difference P, so the ladder degenerates exactly when P is O or (0, 0); [k]P is
// then P for odd k and O for even k, selected at the end.
void ladder(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int nbits,
            const ec_curve_a24_t& A24) {
  const std::uint64_t odd = nbits > 0 ? k[0] & 1 : 0;  // nbits is public
  const ec_point_t small = small_multiple(P, odd);
  const std::uint64_t degenerate = degenerate_mask(P);
  ec_point_t R0, R1;
  ec_init(R0);
  R1 = P;
  std::uint64_t prev = 0;
  for (int n = nbits - 1; n >= 0; n--) {
    const std::uint64_t b = scalar_bit(k, n);
    point_swap(R0, R1, ct_mask(prev ^ b));
    dbl_add(R0, R1, R0, R1, P, A24);
    prev = b;
  }
  point_swap(R0, R1, ct_mask(prev));
  point_select(Q, R0, small, degenerate);
}

// The sum S = R + S' of a ladder step whose difference D = S' - R is O or (0, 0), given the
// doubling T = [2]R: S' = R and S = T where D = O (at_inf); S' = R + (0, 0) and S = T + (0, 0), the
// record T with X and Z exchanged, where D = (0, 0) (at_zero, which must exclude at_inf). S is kept
// where both masks are zero.
inline void fix_words4(std::uint64_t* sx, std::uint64_t* sz, const std::uint64_t* tx,
                       const std::uint64_t* tz, std::uint64_t at_inf, std::uint64_t at_zero) {
  const std::uint64_t keep = ~(at_inf | at_zero);
  for (int i = 0; i < 4; i++) {
    const std::uint64_t x = (sx[i] & keep) | (tx[i] & at_inf) | (tz[i] & at_zero);
    const std::uint64_t z = (sz[i] & keep) | (tz[i] & at_inf) | (tx[i] & at_zero);
    sx[i] = x;
    sz[i] = z;
  }
}

inline void fix_sum(ec_point_t& S, const ec_point_t& T, std::uint64_t at_inf,
                    std::uint64_t at_zero) {
  fix_words4(S.x.re.limb, S.z.re.limb, T.x.re.limb, T.z.re.limb, at_inf, at_zero);
  fix_words4(S.x.im.limb, S.z.im.limb, T.x.im.limb, T.z.im.limb, at_inf, at_zero);
}

// Three-point ladder R = P + [m]Q over 256 bits, right to left. After i bits R0 = [2^i]Q,
// R1 = P + [m mod 2^i]Q, R2 = R1 - R0. For a 0 bit, R1 and R2 trade places around the step, so the
// step computes R2 - R0 = R2 + R0 with difference R1. Consecutive exchanges are merged: the pair is
// exchanged by (mask of this bit) XOR (mask of the previous bit), and once more at the end.
// The differences P + [j]Q reach O or (0, 0) only for dependent P and Q; each step then takes its
// sum from the doubling it has just made (fix_sum).
void ladder3pt_a24(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P, const ec_point_t& Q,
                   const ec_point_t& PQ, const ec_curve_a24_t& A24) {
  ec_point_t R0 = Q, R1 = P, R2 = PQ;
  std::uint64_t prev = 0;
  for (int w = 0; w < 4; w++) {
    for (int b = 0; b < 64; b++) {
      const std::uint64_t mask = value_barrier(((m[w] >> b) & 1) - 1);  // all ones for a 0 bit
      point_swap(R1, R2, mask ^ prev);
      const std::uint64_t at_inf = fp2_zero_mask(R2.z), at_zero = fp2_zero_mask(R2.x) & ~at_inf;
      dbl_add(R0, R1, R0, R1, R2, A24);
      fix_sum(R1, R0, at_inf, at_zero);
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

// c = a + b over five words (a, b < 2^257, no carry out).
inline void add5(std::uint64_t c[5], const std::uint64_t a[5], const std::uint64_t b[5]) {
  std::uint64_t carry = 0;
  for (int i = 0; i < 5; i++) {
    const std::uint64_t t = a[i] + carry;
    const std::uint64_t c1 = t < carry;
    c[i] = t + b[i];
    carry = c1 | (c[i] < t);
  }
}

// c = |a - b| over five words.
inline void absdiff5(std::uint64_t c[5], const std::uint64_t a[5], const std::uint64_t b[5]) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < 5; i++) {
    const std::uint64_t t = a[i] - b[i];
    const std::uint64_t b1 = a[i] < b[i];
    c[i] = t - borrow;
    borrow = b1 | (t < borrow);
  }
  const std::uint64_t neg = ct_mask(borrow);  // a < b: c = -c = ~c + 1
  std::uint64_t carry = borrow;
  for (int i = 0; i < 5; i++) {
    const std::uint64_t t = (c[i] ^ neg) + carry;
    carry = t < carry;
    c[i] = t;
  }
}

// Steps 1 and 2 of the double-scalar ladder: the joint recoding of the low nbits bits of k and l
// (1 <= nbits <= 256, public) into r[0..2 nbits - 1], one bit per word. Returns the mask me
// (exactly one scalar even) and, in sigma0, the order of the start points.
std::uint64_t recode(std::uint64_t r[512], std::uint64_t& sigma0, const std::uint64_t k[4],
                     const std::uint64_t l[4], int nbits) {
  const std::uint64_t bk = k[0] & 1, bl = l[0] & 1;
  std::uint64_t sigma[2] = {1 - bk, 1 - bl};
  const std::uint64_t me = ct_mask((sigma[0] + sigma[1]) & 1);
  sigma[0] = sigma[0] & me;
  sigma[1] = (sigma[1] & me) | (1 & ~me);

  std::uint64_t kk[4], ll[4], km1[4], lm1[4];  // both working scalars made odd
  sub_one_4(km1, k);
  sub_one_4(lm1, l);
  select_ct(kk, km1, k, ct_mask(bk), 4);
  select_ct(ll, lm1, l, ct_mask(bl), 4);

  std::uint64_t pre = 0;
  for (int i = 0; i < nbits; i++) {
    swap_ct(kk, ll, ct_mask(sigma[0] ^ pre), 4);
    if (i < nbits - 1) {  // loop counter only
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
  sigma0 = sigma[0];
  return me;
}

// The double-scalar ladder adds with the differences P, Q, P + Q and P - Q only. Where one of them
// is O or (0, 0), [k]P + [l]Q is a single multiple [s]X, translated by (0, 0) (x -> 1/x) where inv
// is set. With D = O or (0, 0), in this order of precedence:
//   P = D:      [l]Q, translated if D = (0, 0) and k is odd;
//   Q = D:      [k]P, translated if D = (0, 0) and l is odd;
//   P - Q = D:  Q = P + D, so [k + l]P, translated if D = (0, 0) and l is odd;
//   P + Q = D:  Q = D - P, so [|k - l|]P, translated likewise.
// k and l are the scalars as processed: a zero scalar counts as 2^nbits unless zero_exact. With
// zero_exact a zero scalar also takes the single ladder, [l]Q for k = 0 and [k]P for l = 0: the
// two-dimensional recoding can only process it as 2^nbits.
struct single_case_t {
  ec_point_t X;        // the point multiplied
  std::uint64_t s[5];  // the scalar, below 2^(nbits + 2)
  std::uint64_t on;    // all ones if the single ladder gives the result
  std::uint64_t inv;   // all ones if the result is translated by (0, 0)
};

single_case_t single_case(const ec_point_t& P, const std::uint64_t k[4], const ec_point_t& Q,
                          const std::uint64_t l[4], const ec_point_t& PQ, const ec_point_t& PpQ,
                          bool zero_exact, int nbits) {
  const std::uint64_t kz = words_zero_mask(k, 4), lz = words_zero_mask(l, 4);
  std::uint64_t k5[5] = {}, l5[5] = {}, sum[5], diff[5];
  for (int i = 0; i < 4; i++) {
    k5[i] = k[i];
    l5[i] = l[i];
  }
  const int top = nbits >> 6, shift = nbits & 63;  // bit nbits: 2^nbits for a zero scalar
  k5[top] |= (zero_exact ? 0 : kz & 1) << shift;  // zero_exact is public
  l5[top] |= (zero_exact ? 0 : lz & 1) << shift;
  add5(sum, k5, l5);
  absdiff5(diff, k5, l5);

  const std::uint64_t p_deg = degenerate_mask(P), q_deg = degenerate_mask(Q);
  const std::uint64_t d_deg = degenerate_mask(PQ), s_deg = degenerate_mask(PpQ);
  const std::uint64_t by_q = q_deg & ~p_deg;
  const std::uint64_t by_d = d_deg & ~(p_deg | q_deg);
  const std::uint64_t by_s = s_deg & ~(p_deg | q_deg | d_deg);
  const std::uint64_t rest = zero_exact ? ~(p_deg | q_deg | d_deg | s_deg) : 0;
  const std::uint64_t by_kz = rest & kz, by_lz = rest & lz & ~kz;

  single_case_t c;
  const std::uint64_t take_l = p_deg | by_kz, take_k = by_q | by_lz;
  point_select(c.X, P, Q, take_l);
  for (int i = 0; i < 5; i++)
    c.s[i] = (l5[i] & take_l) | (k5[i] & take_k) | (sum[i] & by_d) | (diff[i] & by_s);
  c.on = p_deg | q_deg | d_deg | s_deg | by_kz | by_lz;
  const std::uint64_t k_odd = ct_mask(k[0] & 1), l_odd = ct_mask(l[0] & 1);
  const std::uint64_t at_zero = (by_q & fp2_zero_mask(Q.x)) | (by_d & fp2_zero_mask(PQ.x)) |
                                (by_s & fp2_zero_mask(PpQ.x));
  c.inv = (p_deg & fp2_zero_mask(P.x) & k_odd) | (at_zero & l_odd);
  return c;
}

// Where c.on, puts the Montgomery ladder of [c.s]c.X into the registers of the double-scalar loop:
// (R0, R1) = ([t]X, [t + 1]X) for t = s >> nbits, D1 = X, and the recoding r[2i] = (bit i of s) XOR
// (bit i + 1, taken as 0 above bit nbits - 1), r[2i + 1] = 0. The loop then doubles R1 where r[2i] = 1
// and R0 elsewhere, adds R0 + R1 with difference X, and leaves [s]X in R0 (s even) or R1 (s odd):
// the lazy swaps of the Montgomery ladder. Nothing changes where c.on is zero.
void start_single(ec_point_t& R0, ec_point_t& R1, ec_point_t& D1, std::uint64_t r[512],
                  const single_case_t& c, const ec_curve_a24_t& A24, int nbits) {
  ec_point_t X2, X3, F0, F1;
  dbl_a24(X2, c.X, A24);
  diff_add(X3, X2, c.X, c.X);
  const std::uint64_t t1 = ct_mask(scalar_bit(c.s, nbits)), t2 = ct_mask(scalar_bit(c.s, nbits + 1));
  ec_init(F0);
  point_select(F0, F0, c.X, t1);
  point_select(F0, F0, X2, t2);
  point_select(F1, c.X, X2, t1);
  point_select(F1, F1, X3, t2);
  point_select(R0, R0, F0, c.on);
  point_select(R1, R1, F1, c.on);
  point_select(D1, D1, c.X, c.on);
  for (int i = 0; i < nbits; i++) {
    const std::uint64_t next = i < nbits - 1 ? scalar_bit(c.s, i + 1) : 0;  // loop counter only
    r[2 * i] = (r[2 * i] & ~c.on) | ((scalar_bit(c.s, i) ^ next) & c.on);
    r[2 * i + 1] &= ~c.on;
  }
}

}  // namespace

namespace ec_detail {

void dblmul(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4], const ec_point_t& Q,
            const std::uint64_t l[4], const ec_point_t& PQ, const ec_curve_t& E, bool zero_exact,
            int nbits) {
  std::uint64_t r[512], sigma0;
  const std::uint64_t me = recode(r, sigma0, k, l, nbits);

  // Step 3: starting points, with sigma0 as the recoding left it.
  ec_point_t R0, R1, R2, D1, D1p, D2, D2p;
  ec_curve_a24_t A24;
  ec_init(R0);
  const std::uint64_t ms = ct_mask(sigma0);
  point_select(R1, P, Q, ms);
  point_select(R2, Q, P, ms);
  D1 = R1;
  D1p = R2;
  diff_add(R2, R1, R2, PQ);  // P + Q
  D2 = R2;
  D2p = PQ;
  ec_detail::curve_to_a24(A24, E);
  const single_case_t one = single_case(P, k, Q, l, PQ, R2, zero_exact, nbits);
  start_single(R0, R1, D1, r, one, A24, nbits);

  // Step 4: main loop.
  ec_point_t T0, T1, T2;
  for (int i = nbits - 1; i >= 0; i--) {
    const std::uint64_t ra = r[2 * i], rb = r[2 * i + 1];
    const std::uint64_t mh = ct_mask(ra & rb), mg = ct_mask(ra ^ rb), mb = ct_mask(rb);
    point_select(T0, R0, R1, mg);
    point_select(T0, T0, R2, mh);
    dbl_a24(T0, T0, A24);
    point_select(T1, R0, R1, mb);
    point_select(T2, R1, R2, mb);
    point_swap(D1, D1p, mb);
    diff_add(T1, T1, T2, D1);
    diff_add(T2, R0, R2, D2);
    point_swap(D2, D2p, mg);
    R0 = T0;
    R1 = T1;
    R2 = T2;
  }

  // Step 5: R2 if both scalars are odd, R1 if exactly one is even, R0 if both are even; for the
  // single ladder R1 if s is odd, else R0, and [s]X itself where X is O or (0, 0) (as in xMUL).
  const std::uint64_t s_odd = one.s[0] & 1, on = one.on;
  point_select(T0, R0, R1, (me & ~on) | (ct_mask(s_odd) & on));
  point_select(T0, T0, R2, ct_mask(k[0] & l[0] & 1) & ~on);
  point_select(T0, T0, small_multiple(one.X, s_odd), degenerate_mask(one.X) & on);
  point_swap_coords(T0, one.inv);
  S = T0;
}

}  // namespace ec_detail

void xMUL(ec_point_t& Q, const ec_point_t& P, const std::uint64_t k[4], const ec_curve_t& E) {
  ec_curve_a24_t A24;
  ec_detail::curve_to_a24(A24, E);
  ladder(Q, P, k, 256, A24);
  verify_not_null(Q, "xMUL returned (0 : 0)");
}

void xMULv2(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int kbits,
            const ec_curve_a24_t& A24) {
  ladder(Q, P, k, kbits, A24);  // kbits <= 0: the loop does not run and Q = (1 : 0)
  verify_not_null(Q, "xMULv2 returned (0 : 0)");
}

void ec_ladder3pt(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P, const ec_point_t& Q,
                  const ec_point_t& PQ, const ec_curve_t& E) {
  ec_curve_a24_t A24;
  ec_detail::curve_to_a24(A24, E);
  ladder3pt_a24(R, m, P, Q, PQ, A24);
  verify_not_null(R, "ec_ladder3pt returned (0 : 0)");
}

void xDBLMUL(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4], const ec_point_t& Q,
             const std::uint64_t l[4], const ec_point_t& PQ, const ec_curve_t& E) {
  ec_detail::dblmul(S, P, k, Q, l, PQ, E, false, 256);
  verify_not_null(S, "xDBLMUL returned (0 : 0)");
}

void ec_mul(ec_point_t& Q, const ec_curve_t& E, const std::uint64_t k[4], const ec_point_t& P) {
  ec_curve_a24_t A24;
  ec_detail::curve_to_a24(A24, E);
  ladder(Q, P, k, 256, A24);
  verify_not_null(Q, "ec_mul returned (0 : 0)");
}

void ec_biscalar_mul(ec_point_t& S, const ec_curve_t& E, const std::uint64_t k[4],
                     const std::uint64_t l[4], const ec_basis_t& B) {
  ec_detail::dblmul(S, B.P, k, B.Q, l, B.PQ, E, true, 256);
  verify_not_null(S, "ec_biscalar_mul returned (0 : 0)");
}

void select_ct(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, std::uint64_t mask,
               int n) {
  if (n <= 0) return;
  mask = value_barrier(mask);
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
  mask = value_barrier(mask);
  for (int i = 0; i < n; i++) {
    const std::uint64_t t = mask & (a[i] ^ b[i]);
    a[i] ^= t;
    b[i] ^= t;
  }
}

}  // namespace iso254
