// Montgomery curves over GF(p^2) with x-only projective arithmetic.
//
// Representation
//   ec_point_t (X : Z) stands for the x-coordinate X/Z of a point and its negative (x-only arithmetic
//   identifies P and -P, so "equal" means "equal up to sign"). Every record with Z = 0 and X != 0 is
//   the point at infinity O; (1 : 0) is the canonical one. The record (0 : 0) stands for no point: it
//   lies outside the domain of every routine, and none returns it for inputs inside its domain. In
//   the checked mode (ISO254_VERIFY) a routine about to return it stops with one line naming itself.
//   ec_curve_t (A : C) is the curve y^2 = x^3 + (A/C) x^2 + x, non-singular (C != 0, A != +-2C: on
//   the others the results are meaningless). Nothing else is cached in the record.
//   ec_curve_a24_t (a24 : c24) is the same curve in A24 form, (A + 2C : 4C) (x = a24 = A + 2C,
//   z = c24 = 4C), the form that xDBLv2, xTPL, xDBLADD, xMULv2 and the isogeny layer take. It is
//   derived from (A : C) as t = C + C, z = t + t, x = t + A. Its fields are named like a point's
//   (the formulas read them as the coefficients of a projective pair), but it is a type of its own,
//   so a point passed where a curve is expected, or the other way round, does not compile.
//   ec_basis_t: x(P), x(Q), x(P - Q) of a two-point basis, in that order.
//   Scalars are arrays of 64-bit words, least significant first; xMUL, ec_ladder3pt and xDBLMUL read
//   exactly four words. Masks are 64-bit words, all ones (act) or all zeros (do nothing).
//
// Aliasing
//   Outputs come first and may be the same records as inputs, except where a contract says otherwise
//   (xDBLADD). The ladders write their result only at the end, from local working points.
//
// Timing
//   The formulas, the ladders, swap_points, select_ct and swap_ct are constant time in their data
//   (ladders: fixed iteration counts, masked swaps and selections, no secret-dependent index), the
//   points included: the exceptional points below cost the same time as any other.
//   ec_is_equal, ec_normalize and ec_j_inv are variable time.
//
// Memory
//   No heap use. xDBLMUL and ec_biscalar_mul keep a 4 KiB recoding table on the stack.
#pragma once

#include <cstdint>

#include <iso254/gf/fp2.hpp>

namespace iso254 {

struct ec_point_t {
  fp2_t x;
  fp2_t z;
};

struct ec_curve_t {
  fp2_t A;
  fp2_t C;
};

// A curve in A24 form: x = a24 = A + 2C, z = c24 = 4C (see the file comment).
struct ec_curve_a24_t {
  fp2_t x;
  fp2_t z;
};

struct ec_basis_t {
  ec_point_t P;
  ec_point_t Q;
  ec_point_t PQ;  // x(P - Q)
};

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

// P = (1 : 0): all bytes cleared, then the real part of x set to the Montgomery one.
ISO254_API void ec_init(ec_point_t& P);

// P = (raw 1 : 0): x = fp2_set(., 1) (the raw limb pattern 1, a non-zero element), z = 0.
// Also a point at infinity.
ISO254_API void ec_set_zero(ec_point_t& P);

// True iff P.z = 0 (P is a point at infinity). Constant time.
ISO254_API bool ec_is_zero(const ec_point_t& P);

// dst = src.
ISO254_API void copy_point(ec_point_t& dst, const ec_point_t& src);
ISO254_API void copy_curve(ec_curve_t& dst, const ec_curve_t& src);

// R = copy of P, since x(-P) = x(P).
ISO254_API void ec_neg(ec_point_t& R, const ec_point_t& P);

// P = (x : 1) for an affine x-coordinate x (a field element, Montgomery form as always); z is the
// Montgomery one. A plain integer table such as xPA needs fp2_tomont first (or see
// torsion_constants.hpp for whole bases).
ISO254_API void ec_point_from_x(ec_point_t& P, const fp2_t& x);

// E = (0 : 1), the start curve E0: y^2 = x^3 + x.
ISO254_API void ec_curve_set_start(ec_curve_t& E);

// A24 = (2 : 4), the start curve E0 in A24 form (a24 : c24) = (A + 2C : 4C) with (A : C) = (0 : 1).
ISO254_API void ec_curve_set_start_a24(ec_curve_a24_t& A24);

// P = (X/Z : 1) in place, z set to (Montgomery one, 0). A point at infinity inverts 0 to 0 and
// becomes (0 : 1). Variable time.
ISO254_API void ec_normalize(ec_point_t& P);

// True iff x(P) = x(Q), independently of the scaling of either record: X_P * Z_Q = X_Q * Z_P.
// Degenerate (0 : 0) records are equal only to each other: if either record is (0 : 0) the result
// is true exactly when both are. Hence two points at infinity are equal to each other and to no
// finite point. Variable time (short-circuit zero tests).
ISO254_API bool ec_is_equal(const ec_point_t& P, const ec_point_t& Q);

// Exchanges P and Q (all sixteen 64-bit words) if mask is all ones, leaves both if it is zero.
// Constant time. P and Q may be the same record (then nothing changes).
ISO254_API void swap_points(ec_point_t& P, ec_point_t& Q, std::uint64_t mask);

// ---------------------------------------------------------------------------------------------
// x-only formulas (constant time)
// ---------------------------------------------------------------------------------------------

// Q = [2]P on E = (A : C).
//   X' = 4C (X + Z)^2 (X - Z)^2,  Z' = 4XZ (4C (X - Z)^2 + (A + 2C) 4XZ).
// Cost 4M + 2S + 7a. (X : 0) stays at infinity; the 2-torsion point (0 : 1) doubles to Z' = 0.
ISO254_API void xDBL(ec_point_t& Q, const ec_point_t& P, const ec_curve_t& E);

// Same as xDBL(Q, P, E); note the argument order.
ISO254_API void ec_dbl(ec_point_t& Q, const ec_curve_t& E, const ec_point_t& P);

// Q = [2]P with the curve in A24 form (a24 : c24) = (A + 2C : 4C).
//   X' = c24 (X + Z)^2 (X - Z)^2,  Z' = 4XZ (c24 (X - Z)^2 + a24 4XZ).
// Cost 4M + 2S + 4a. Gives the same record as xDBL on the matching (A : C). Q may be P.
// v2: the form of xDBL on the A24 record, not a revision of it.
ISO254_API void xDBLv2(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24);

// Differential addition R = P + Q given PQ = x(P - Q):
//   X' = Z_PQ ((X_P - Z_P)(X_Q + Z_Q) + (X_P + Z_P)(X_Q - Z_Q))^2,
//   Z' = X_PQ ((X_P - Z_P)(X_Q + Z_Q) - (X_P + Z_P)(X_Q - Z_Q))^2.
// Cost 4M + 2S + 6a. Needs a PQ with non-zero coordinates that really is x(P - Q); otherwise the
// result is meaningless. PQ = O (Q = P) and PQ = (0, 0) (Q = P + (0, 0)) give (0 : 0): the ladders
// below handle these differences. Symmetric in P and Q.
ISO254_API void ec_add(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q,
                       const ec_point_t& PQ);

// Q = [3]P with the curve in A24 form (a24 : c24) = (A + 2C : 4C); a24m = a24 - c24 = A - 2C:
//   u = (X - Z)^2, v = (X + Z)^2, w = (2X)^2 - u - v, s = a24 v, t = a24m u,
//   r = t u - s v, q = (s - t) w,  Q = (2X (r + q)^2 : 2Z (r - q)^2).
// Cost 7M + 5S + 11a. The 3-torsion maps to Z' = 0. Q may be P.
ISO254_API void xTPL(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24);

// Combined ladder step: R = [2]P and S = P + Q given PQ = x(P - Q), curve in A24 form.
// Cost 8M + 4S + 8a. R may be P and S may be Q (the ladders call it so). PQ must not be the same
// record as R or S. S is ec_add's sum, with its domain (PQ with non-zero coordinates).
ISO254_API void xDBLADD(ec_point_t& R, ec_point_t& S, const ec_point_t& P, const ec_point_t& Q,
                        const ec_point_t& PQ, const ec_curve_a24_t& A24);

// E = (4 a24 - 2 c24 : c24), the (A : C) form of the curve given as (a24 : c24) = (A + 2C : 4C) (a
// projective multiple of (A : C)). Cost 3a.
ISO254_API void ec_curve_from_A24(ec_curve_t& E, const ec_curve_a24_t& A24);

// A24 = (A + 2C : 4C), the A24 form of E = (A : C), computed as t = C + C, c24 = t + t,
// a24 = t + A (the record every ladder derives). Cost 3a.
ISO254_API void ec_curve_to_A24(ec_curve_a24_t& A24, const ec_curve_t& E);

// j = 256 (A^2 - 3C^2)^3 / (C^4 (A^2 - 4C^2)). A singular curve (A = +-2C) inverts 0 and gives 0.
// Variable time (inversion).
ISO254_API void ec_j_inv(fp2_t& j, const ec_curve_t& E);

// ---------------------------------------------------------------------------------------------
// Scalar multiplication and ladders (constant time in the scalars and the points)
//
// The ladders are exact for every input point: O and the points of order 2 included, and any
// dependence between the points (Q = +-P, P - Q or P + Q of order at most 2, ...). A differential
// addition with difference O or (0, 0) would give (0 : 0); each ladder takes those sums from a
// doubling instead, by masks, and gives the same records as the plain steps in every other case.
// Inputs must be points of the x-line of E (the curve or its twist), not (0 : 0), and a given
// difference must really be x(P - Q).
// ---------------------------------------------------------------------------------------------

// Q = [k]P, k read as exactly four words (256 bits, all processed). Montgomery ladder with lazy
// swaps, 256 xDBLADD steps. k = 0 gives a point at infinity; P = O gives O, P = (0, 0) gives P for
// odd k and (1 : 0) for even k.
ISO254_API void xMUL(ec_point_t& Q, const ec_point_t& P, const std::uint64_t k[4],
                     const ec_curve_t& E);

// Q = [k mod 2^kbits]P with the curve in A24 form; processes bits kbits - 1 down to 0 (reads the
// ceil(kbits / 64) words that hold them). kbits <= 0 gives (1 : 0). kbits steps of xDBLADD. Exact
// for every P, as xMUL. v2: the form of xMUL on the A24 record, not a revision of it.
ISO254_API void xMULv2(ec_point_t& Q, const ec_point_t& P, const std::uint64_t* k, int kbits,
                       const ec_curve_a24_t& A24);

// R = P + [m]Q given PQ = x(P - Q), m read as exactly four words. Right-to-left three-point ladder,
// 256 xDBLADD steps, each with two zero tests and a masked selection. m = 0 returns P. Exact for
// every P and Q.
ISO254_API void ec_ladder3pt(ec_point_t& R, const std::uint64_t m[4], const ec_point_t& P,
                             const ec_point_t& Q, const ec_point_t& PQ, const ec_curve_t& E);

// S = [k']P + [l']Q given PQ = x(P - Q), where k' = k and l' = l except that a zero scalar is
// processed as 2^256 (its k - 1 wraps to 2^256 - 1): k = 0 yields x([2^256]P + [l]Q), which is
// x([l]Q) only when the order of P divides 2^256 (likewise for l; ec_biscalar_mul gives [k]P + [l]Q
// for zero scalars too). k and l read as exactly four words each. Two-dimensional differential
// ladder: 256 iterations of one xDBLv2 and two ec_add, plus two ec_add and one xDBLv2 at the start.
// Its additions use the differences P, Q, P + Q and P - Q only; where one of these is O or (0, 0)
// the same loop runs the Montgomery ladder of the single multiple the sum then is ([k' + l']P for
// Q = P, [|k' - l'|]P for Q = -P, ...), so the result is exact for every P and Q.
ISO254_API void xDBLMUL(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4],
                        const ec_point_t& Q, const std::uint64_t l[4], const ec_point_t& PQ,
                        const ec_curve_t& E);

// Q = [k]P: xMUL(Q, P, k, E).
ISO254_API void ec_mul(ec_point_t& Q, const ec_curve_t& E, const std::uint64_t k[4],
                       const ec_point_t& P);

// S = [k]B.P + [l]B.Q for every k and l: xDBLMUL(S, B.P, k, B.Q, l, B.PQ, E) where neither scalar is
// zero; k = 0 gives [l]B.Q, l = 0 gives [k]B.P and both zero the point at infinity (the single
// ladder of xDBLMUL, selected by masks: same loop, same time). Exact for every basis, as xDBLMUL.
ISO254_API void ec_biscalar_mul(ec_point_t& S, const ec_curve_t& E, const std::uint64_t k[4],
                                const std::uint64_t l[4], const ec_basis_t& B);

// ---------------------------------------------------------------------------------------------
// Word-level masks (constant time)
// ---------------------------------------------------------------------------------------------

// out[i] = (mask & b[i]) | (~mask & a[i]) for i in [0, n): out = b if mask is all ones, else a.
// Nothing for n <= 0. out may overlap a or b in any way: the result is b or a as they were on entry
// (a partial overlap is copied in the direction that reads each source word before it is
// overwritten).
ISO254_API void select_ct(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b,
                          std::uint64_t mask, int n);

// For i in [0, n): t = mask & (a[i] ^ b[i]); a[i] ^= t; b[i] ^= t, in that order of i. Nothing for
// n <= 0. a and b may be the same array (nothing changes).
ISO254_API void swap_ct(std::uint64_t* a, std::uint64_t* b, std::uint64_t mask, int n);

}  // namespace iso254
