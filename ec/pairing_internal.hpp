// Internal to the curve layer: the pieces of the pairings (ec/pairing.cpp), for the routines of the
// layer that pair points themselves (a discrete logarithm through pairings shares one loop between
// several pairings and works in mu_n with the same squarings and cubings).
//
// The cubical arithmetic. The curve is normalised to (a24n : 1), a24n = (A + 2C)/(4C), and each
// difference d enters as z_d = 1/x(d). Then cubical_dbl is the cubical doubling exactly, and
// cubical_add, the differential addition X = z_d (U + V)^2, Z = (U - V)^2, is the cubical addition
// with the difference lifted to (x(d) : 1)/4. Ladders of these steps from consistent lifts give the
// ratios below, whose power (p^2 - 1)/n is the reduced Tate pairing (2^e) or its square (3^e).
// Everything here is constant time in the points; e and count are public.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/pairing.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_detail {

// X + Z and X - Z of a point, the sums both steps start from.
struct sum_diff_t {
  fp2_t s, d;
};

inline void sum_diff(sum_diff_t& o, const ec_point_t& P) {
  fp2_add(o.s, P.x, P.z);
  fp2_sub(o.d, P.x, P.z);
}

// R = P + Q, the difference P - Q given as z = 1/x(P - Q): X = z (U + V)^2, Z = (U - V)^2 with
// U = (X_P - Z_P)(X_Q + Z_Q), V = (X_P + Z_P)(X_Q - Z_Q). 3M + 2S. Symmetric in P and Q.
inline void cubical_add(ec_point_t& R, const sum_diff_t& P, const sum_diff_t& Q, const fp2_t& z) {
  fp2_t u, v;
  fp2_mul(u, P.d, Q.s);
  fp2_mul(v, P.s, Q.d);
  fp2_add(R.x, u, v);
  fp2_sub(R.z, u, v);
  fp2_sqr(R.x, R.x);
  fp2_sqr(R.z, R.z);
  fp2_mul(R.x, R.x, z);
}

// Q = [2]P on (a24n : 1): X = (X + Z)^2 (X - Z)^2, Z = 4XZ ((X - Z)^2 + a24n 4XZ). 3M + 2S.
inline void cubical_dbl(ec_point_t& Q, const sum_diff_t& P, const fp2_t& a24n) {
  fp2_t s, d, t;
  fp2_sqr(s, P.s);
  fp2_sqr(d, P.d);
  fp2_sub(t, s, d);
  fp2_mul(Q.x, s, d);
  fp2_mul(s, t, a24n);
  fp2_add(s, s, d);
  fp2_mul(Q.z, s, t);
}

// The 2-power loop: steps times, every S[j] = S[j] + D with the difference given by z[j] (the
// track [k]P - Q[j]), then D = [2]D. count <= EC_PAIRING_BLOCK.
void loop_2(ec_point_t& D, ec_point_t* S, const fp2_t* z, std::size_t count, int steps,
            const fp2_t& a24n);

// The ratio of the 2-power loop after e - 1 steps from D = a square multiple of (x(P) : 1) and S a
// square multiple of (x(P - Q) : 1), with z = 1/x(Q): num/den = (x(Q) Z_D - X_D)/Z_S (with the sign
// of X_D flipped where D is at infinity), so that (num/den)^((p^2 - 1)/n) = t_n(P, Q), n = 2^e; from
// the loops of P against Q and of Q against P, started at the same multiple of (x : 1) and the same
// S, the quotient of the two ratios is e_n(P, Q) itself.
void ratio_2(fp2_t& num, fp2_t& den, const ec_point_t& D, const ec_point_t& S, const fp2_t& z);

// The 3-power ladder along the bits of n = 3^e: D0 = [n]P, S[j] = [n]P + Q[j], from x(P), z(P) =
// 1/x(P), x(Q[j]), 1/x(Q[j]) and 1/x(P - Q[j]), all affine. count <= EC_PAIRING_BLOCK.
void loop_3(ec_point_t& D0, ec_point_t* S, const fp2_t& xP, const fp2_t& zP, const fp2_t* xQ,
            const fp2_t* zQ, const fp2_t* zPQ, std::size_t count, int e, const fp2_t& a24n);

// The ratio of the 3-power ladder: num/den = X(S)/(x(Q) X(D0)), whose power (p^2 - 1)/n is
// t_n(P, Q)^2; the quotient of the ratios of P against Q and Q against P is e_n(P, Q)^2.
void ratio_3(fp2_t& num, fp2_t& den, const ec_point_t& D0, const ec_point_t& S, const fp2_t& xQ);

// Elements of norm 1 (re^2 + im^2 = 1: the subgroup of order p + 1 of GF(p^2)* that holds mu_n),
// where a^-1 is the conjugate. The formulas need the elements 1 and 3 of GF(p).
struct norm_one_consts_t {
  fp_t one, three;
  norm_one_consts_t() {
    fp_mont_setone(one);
    fp_add(three, one, one);
    fp_add(three, three, one);
  }
};

// c = a^2 = (2 re^2 - 1) + ((re + im)^2 - 1) i: 2 squarings in GF(p). c may be a.
inline void norm_one_sqr(fp2_t& c, const fp2_t& a, const norm_one_consts_t& k) {
  fp_t s, t;
  fp_add(s, a.re, a.im);
  fp_sqr(s, s);
  fp_sqr(t, a.re);
  fp_add(t, t, t);
  fp_sub(c.re, t, k.one);
  fp_sub(c.im, s, k.one);
}

// c = a^3 = re (4 re^2 - 3) + im (4 re^2 - 1) i: 1 squaring and 2 products in GF(p). c may be a.
inline void norm_one_cube(fp2_t& c, const fp2_t& a, const norm_one_consts_t& k) {
  fp_t t, u;
  fp_sqr(t, a.re);
  fp_add(t, t, t);
  fp_add(t, t, t);
  fp_sub(u, t, k.three);
  fp_sub(t, t, k.one);
  fp_mul(c.im, a.im, t);
  fp_mul(c.re, a.re, u);
}

// c = a^k for a public exponent of kbits >= 1 bits (words least significant first), by windows of
// 4 bits from the top: 4 (ceil(kbits / 4) - 1) squarings, a product per later non-zero window and
// 14 for the table. c may be a.
void norm_one_pow(fp2_t& c, const fp2_t& a, const std::uint64_t* k, int kbits);

// g[j] = (num[j]/den[j])^(p - 1) = conj(w)/w, w = num[j] conj(den[j]): an element of norm 1 (0 where
// num[j] or den[j] is 0). One inversion for all; count <= EC_PAIRING_BLOCK. g may not overlap num
// or den.
void norm_one_ratio(fp2_t* g, const fp2_t* num, const fp2_t* den, std::size_t count);

// t = g^((p + 1)/2^e), the reduced 2-power Tate pairing from the norm-one ratio g: g^13, 78
// cubings, 126 - e squarings.
void tate_power_2(fp2_t& t, const fp2_t& g, int e);

// t = g^((p + 1)/3^e), the square of the reduced 3-power Tate pairing from the norm-one ratio g of
// its square: g^(13 * 2^126 * 3^(78 - e)), 126 squarings and 78 - e cubings.
void tate_square_power_3(fp2_t& t, const fp2_t& g, int e);

// t = (g^((p + 1)/3^e))^((3^e + 1)/2), the reduced 3-power Tate pairing from the norm-one ratio g of
// its square: g^(13 * 2^125 * (3^78 + 3^(78 - e))), 128 squarings and 78 cubings.
void tate_power_3(fp2_t& t, const fp2_t& g, int e);

}  // namespace iso254::ec_detail
