// iso254/ec/pairing.hpp: the Weil pairing and the reduced Tate pairing on the 2^e- and 3^e-torsion
// of a Montgomery curve of the start class, from x-only points.
//
// Curves and points
//   E = (A : C) in any scaling, a curve of the start class: E(GF(p^2)) = (Z/(p + 1))^2 (E0 and
//   every curve an isogeny walk from it reaches), so mu_n lies in GF(p^2) for the orders
//   n = 2^e (1 <= e <= 126) and n = 3^e (1 <= e <= 78) handled here. A pair of points (P, Q) is
//   given as x(P), x(Q) and x(P - Q), in any projective scaling, as the ladders take them. The
//   three x-coordinates fix the pair up to the common sign (P, Q) -> (-P, -Q), and both pairings
//   take the same value on (-P, -Q) as on (P, Q), so the pairing of such a triple is well
//   defined and no square root is taken.
//
// Conventions
//   For PARI/GP's curve ellinit([0, A/C, 0, 1, 0]) and full points P, Q whose difference has the
//   given x(P - Q) (the tests check these equalities on PARI's values):
//     ec_weil_pairing_2/3(P, Q) = ellweilpairing(E, P, Q, n),
//     ec_tate_pairing_2/3(P, Q) = elltatepairing(E, P, Q, n)^((p^2 - 1)/n)
//   (PARI's Tate pairing is the non-reduced one, defined up to n-th powers; raised to
//   (p^2 - 1)/n it is the reduced pairing, an element of mu_n). The Weil pairing is bilinear,
//   alternating (e(P, P) = 1, e(Q, P) = e(P, Q)^-1) and non-degenerate on E[n]. The reduced Tate
//   pairing is bilinear on E[n] x E(GF(p^2)) and trivial when Q lies in [n]E(GF(p^2)); on
//   E[n] x E[n] it is t(P, Q) = e(P, Q)^(-(p + 1)/n), non-degenerate there only for n = 2^126 and
//   n = 3^78 (for a smaller e, (p + 1)/n is a multiple of the prime of n).
//   Points of the twist are not points of E: x(Q) must lie on E itself.
//
// Preconditions and failure
//   Each routine returns false, with every output zero, when e is outside its range; otherwise
//   true. The points must satisfy the contract of the routine: P of order dividing n (for the Weil
//   pairing Q too), Q a point of E (not of its twist), PQ = x(P - Q), E of the start class, and no
//   record (0 : 0). Points at infinity, points of order 2, Q = +-P and dependent points are inside
//   the domain and give the exact values. Outside the domain the value is meaningless; the checked
//   mode (ISO254_VERIFY) stops with one line where a cheap check shows the violation: a singular
//   curve, a record (0 : 0), [n]P != O (for the Weil pairing [n]Q != O), Q on the twist (Tate), and
//   PQ neither x(P - Q) nor x(P + Q) (it cannot tell these two apart: x(P + Q) gives the value of
//   (P, -Q), the inverse).
//
// Method
//   Cubical arithmetic on the Kummer line: the x-only formulas on the curve in A24 form scaled to
//   c24 = 1, (a24/c24 : 1), with each difference given as (1 : 1/x), are the cubical doubling and
//   differential addition, and the pairings are ratios of the coordinates their ladders reach
//   (glossary: cubical arithmetic). For n = 2^e: e - 1 steps of one doubling and
//   one addition with the fixed difference Q, and a last step that replaces the doubling by the
//   vertical line through [2^(e-1)]P (the cubical ratio alone is the square of the pairing). For
//   n = 3^e: the three-track ladder ([k]P, [k + 1]P, [k]P + Q) along the bits of n (one doubling,
//   two additions per bit), whose ratio is the square of the pairing, raised to (n + 1)/2. The
//   Weil pairing is the quotient of the ratios of the two ladders (P against Q, Q against P); for
//   the full orders 2^126 and 3^78 it is the reduced Tate pairing raised to the inverse of
//   -(p + 1)/n mod n instead, which costs one ladder instead of two. The reduction to mu_n:
//   x^(p - 1) = conj(x)/x (one inversion), then (p + 1)/n by squarings and cubings of elements of
//   norm 1.
//
// Aliasing
//   Outputs are field elements, inputs points and curves: they cannot overlap; the arrays of the
//   multi forms must not overlap each other. Outputs are written at the end.
//
// Timing
//   Constant time in P, Q, PQ and E: a fixed sequence of field operations for a given e (and
//   count), the bits of the public n as the only branches, the special points met by masks.
//   e and count are public. The checked mode is not constant time.
//
// Memory
//   No heap. Stack: below 16 KB (the buffers of a whole block of EC_PAIRING_BLOCK second
//   arguments, whatever the count).
#pragma once

#include <cstddef>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

// The largest exponents: n = 2^126 and n = 3^78, the 2- and 3-power parts of p + 1.
inline constexpr int EC_PAIRING_MAX_E2 = 126;
inline constexpr int EC_PAIRING_MAX_E3 = 78;

// The second arguments the multi forms take through one shared loop of the first argument.
inline constexpr std::size_t EC_PAIRING_BLOCK = 8;

// w = e_n(P, Q), the Weil pairing for n = 2^e, 1 <= e <= 126, given P, Q and PQ = x(P - Q) with
// P, Q of order dividing n. False (w = 0) for e out of range. Cost: e = 126: one reduced Tate
// pairing and an exponentiation by a 126-bit constant (131 squarings of norm-1 elements, at most
// 38 products); e < 126: two ladders of e - 1 steps (one doubling, one addition each), two
// inversions.
[[nodiscard]] ISO254_API bool ec_weil_pairing_2(fp2_t& w, const ec_point_t& P, const ec_point_t& Q,
                                                const ec_point_t& PQ, int e, const ec_curve_t& E);

// w = e_n(P, Q), the Weil pairing for n = 3^e, 1 <= e <= 78, given P, Q and PQ = x(P - Q) with P, Q
// of order dividing n. False (w = 0) for e out of range. Cost: e = 78: one reduced Tate pairing
// and an exponentiation by a 124-bit constant; e < 78: two three-track ladders over the bits of
// 3^e, two inversions and an exponentiation by (3^e + 1)/2.
[[nodiscard]] ISO254_API bool ec_weil_pairing_3(fp2_t& w, const ec_point_t& P, const ec_point_t& Q,
                                                const ec_point_t& PQ, int e, const ec_curve_t& E);

// t = t_n(P, Q)^((p^2 - 1)/n), the reduced Tate pairing for n = 2^e, 1 <= e <= 126, given P of order
// dividing n, a point Q of E and PQ = x(P - Q). False (t = 0) for e out of range. Cost: e - 1
// steps of one doubling and one addition (6M + 4S), two inversions, 78 cubings and 129 - e
// squarings of norm-1 elements.
[[nodiscard]] ISO254_API bool ec_tate_pairing_2(fp2_t& t, const ec_point_t& P, const ec_point_t& Q,
                                                const ec_point_t& PQ, int e, const ec_curve_t& E);

// t = t_n(P, Q)^((p^2 - 1)/n), the reduced Tate pairing for n = 3^e, 1 <= e <= 78, given P of order
// dividing n, a point Q of E and PQ = x(P - Q). False (t = 0) for e out of range. Cost: one step
// per bit of 3^e after the first (one doubling and two additions, 9M + 6S), two inversions, 128
// squarings and 78 cubings of norm-1 elements.
[[nodiscard]] ISO254_API bool ec_tate_pairing_3(fp2_t& t, const ec_point_t& P, const ec_point_t& Q,
                                                const ec_point_t& PQ, int e, const ec_curve_t& E);

// t[j] = ec_tate_pairing_2(P, Q[j], PQ[j]) for j < count, PQ[j] = x(P - Q[j]), with the doublings of
// P shared by blocks of EC_PAIRING_BLOCK second arguments: each block costs e - 1 doublings, and
// each pairing e - 1 additions, its share of two inversions and the final powers. The same values
// as the single form. False (t[0..count) = 0) for e out of range; count = 0 does nothing and
// returns true.
[[nodiscard]] ISO254_API bool ec_tate_pairing_2_multi(fp2_t* t, const ec_point_t& P,
                                                      const ec_point_t* Q, const ec_point_t* PQ,
                                                      std::size_t count, int e,
                                                      const ec_curve_t& E);

// t[j] = ec_tate_pairing_3(P, Q[j], PQ[j]) for j < count, PQ[j] = x(P - Q[j]), with the ladder of P
// (a doubling and an addition per bit) shared by blocks of EC_PAIRING_BLOCK second arguments; each
// pairing adds one addition per bit, its share of two inversions and the final powers. The same
// values as the single form. False (t[0..count) = 0) for e out of range; count = 0 does nothing
// and returns true.
[[nodiscard]] ISO254_API bool ec_tate_pairing_3_multi(fp2_t* t, const ec_point_t& P,
                                                      const ec_point_t* Q, const ec_point_t* PQ,
                                                      std::size_t count, int e,
                                                      const ec_curve_t& E);

}  // namespace iso254
