// iso254/ec/basis.hpp: canonical bases of E[2^126] and E[3^78] on every curve of the start class,
// which anyone regenerates from the curve alone, or from a two-byte hint without the search.
//
// Representation
//   ec_basis_t as everywhere, (x(P), x(Q), x(P - Q)); the routines here write affine records
//   (z = the Montgomery one), so one curve always gives the same bytes. ec_basis_hint_t holds
//   the candidate indices of P and Q (below).
//
// The rule (tools/oracle/basis_vectors.gp implements it with PARI's own arithmetic)
//   The curve is first normalised to its affine A = A/C: every scaling of (A : C), and its A24
//   form, gives the same basis. Candidates: t_h = (h + 1) + i for h = 0, 1, ..., 255 (h is the hint
//   byte). A candidate x counts when x^3 + A x^2 + x is a non-zero square (a point R = (x, y) of E,
//   not of its twist); its basis point is [c]R, c = 3^78 * 13 for E[2^126] and 2^126 * 13 for
//   E[3^78] (c = (p + 1) / 2^126 and (p + 1) / 3^78).
//   E[2^126]: P from x = (2 + i) t_h^2, the first h whose point is on E;
//             Q from x = t_h^2, the first h whose point is on E and has [2^125]Q = (0, 0).
//   E[3^78]:  P from x = t_h, the first h whose point is on E and has order exactly 3^78;
//             Q from x = t_h, the first h after P's whose point is on E, has order exactly 3^78
//             and has [3^77]Q != +-[3^77]P (another subgroup of order 3, so P and Q are
//             independent).
//   x(P - Q): x(P) and x(Q) give P and Q up to sign; the pair is fixed by y(P) y(Q) = s, where s is
//   the square root of (x_P^3 + A x_P^2 + x_P)(x_Q^3 + A x_Q^2 + x_Q) whose (re, im), read as plain
//   integers, is lexicographically smaller than that of -s. Then
//   x(P - Q) = (y_P^2 + y_Q^2 + 2s) / (x_P - x_Q)^2 - A - x_P - x_Q.
//
// Why these candidates (E[2^126])
//   On a curve of the class E(GF(p^2)) = E[p + 1], and for a point T = (e, 0) of order 2 the
//   quadratic character of x_R - e is the reduced Tate pairing t_2(T, R) = e_2(T, [(p + 1)/2]R):
//   it is 1 exactly when [2^125][c]R is O or T. (2 + i) t^2 is a non-square, so every point of E
//   with that x gives [2^125]P of order 2 and not (0, 0): the first candidate on E is P (one in
//   two). t^2 is a square, so [2^125]Q is O or (0, 0), and (0, 0) exactly when x - alpha is a
//   non-square for a root alpha of x^2 + A x + 1: the search tests that (one square root of
//   A^2 - 4 per curve, one square test per candidate) instead of multiplying each candidate out
//   (one in four candidates qualifies). E[3^78] has no such cheap test: each candidate on E is
//   multiplied out (8 in 9 have order 3^78, then 3 in 4 are independent of P).
//
// (0, 0)
//   [2^125]Q = (0, 0) and [2^125]P is one of the two other points of order 2, so [2^124]Q has
//   x = +-1 and [2^124]P does not. Every kernel P + [k]Q of a 2^e-chain (isogeny_kernel_from_basis,
//   then [2^(126 - e)]) is above a point of order 2 other than (0, 0): its first 4-isogeny has a
//   non-singular kernel, and for e = 1 the kernel is never the (0 : 1) that isogeny_chain_2
//   refuses. [k]P + Q with k even is above (0, 0).
//
// Failure
//   Every routine returns a [[nodiscard]] bool; when it returns false it writes zero: B = three
//   (0 : 0) records (no point) and, from a search, hint = {0, 0}. It returns false when:
//     - C = 0, or A = +-2 (singular);
//     - a candidate's multiple [c]R is not killed by 2^126 (3^78): on a curve of the class every
//       point of E is killed by p + 1, so the curve is not of the class (ordinary curves fail here
//       with overwhelming probability, on the first candidate on E);
//     - for E[2^126], the selected P or Q does not have order 2^126 with the stated relation to
//       (0, 0) (which holds for every point the rule selects on a curve of the class), or, in the
//       search, A^2 - 4 is not a square (the 2-torsion of a curve of the class is rational);
//     - the 256 candidates run out. On a curve of the class, treating the characters of the
//       candidates as independent coins, this happens with probability about (3/4)^256 = 2^-106
//       (Q of E[2^126]) and below (2/3)^250 = 2^-146 (E[3^78]); every rejection is a fixed
//       amount of work, so the search never takes longer than 256 candidates.
//   A true return is exact whatever the curve: P and Q lie on E, have order exactly 2^126 (3^78)
//   and are independent, with the stated relation to (0, 0), and x(P - Q) is the true one.
//
// Hints
//   The search returns the hint (hint.P, hint.Q) = the indices h of its P and Q. The _from_hint
//   routines take the candidates at those indices, with the same checks as the search (on E, exact
//   order, [2^125]Q = (0, 0) and [2^125]P != (0, 0), or [3^77]Q != +-[3^77]P) and false if one
//   fails, but without checking that they are the first such indices: a hint that names later
//   candidates gives another basis with every property of the canonical one. For the hint of
//   ec_basis_*_vartime they return exactly its basis.
//
// Aliasing: outputs first; they never overlap inputs (distinct types).
// Timing: variable time in everything (the curve is public), as the names say.
// Memory: no heap; a fixed stack of a few point records. No state outside the call
// (thread-safe).
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// The candidate indices of the two basis points (see the file comment).
struct ec_basis_hint_t {
  std::uint8_t P;
  std::uint8_t Q;
};

// The number of candidates h = 0 .. EC_BASIS_CANDIDATES - 1 a search tries for each point.
inline constexpr int EC_BASIS_CANDIDATES = 256;

// B = the canonical basis of E[2^126] (file comment), hint = the indices of its P and Q. False,
// writing zero, for a curve outside the class where detected (Failure). Cost on a curve of the
// class: two cofactor multiplications (78 xTPL and a 4-bit ladder each), 252 doublings for the
// order checks, about 8 square tests, two square roots and three inversions: about 1.5 xMUL
// (256-bit scalar) in time.
[[nodiscard]] ISO254_API bool ec_basis_2_vartime(ec_basis_t& B, ec_basis_hint_t& hint,
                                                 const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_2_vartime(ec_basis_t& B, ec_basis_hint_t& hint,
                                                 const ec_curve_a24_t& A24);

// B = the basis of E[2^126] from the candidates the hint names (Hints). False, writing zero, if
// they do not give a basis of that form. Cost: that of ec_basis_2_vartime without the square root
// of A^2 - 4 and the square tests of the rejected candidates: about 1.3 xMUL.
[[nodiscard]] ISO254_API bool ec_basis_2_from_hint_vartime(ec_basis_t& B, const ec_curve_t& E,
                                                           const ec_basis_hint_t& hint);
[[nodiscard]] ISO254_API bool ec_basis_2_from_hint_vartime(ec_basis_t& B,
                                                           const ec_curve_a24_t& A24,
                                                           const ec_basis_hint_t& hint);

// B = the canonical basis of E[3^78] (file comment), hint = the indices of its P and Q. False,
// writing zero, for a curve outside the class where detected (Failure). Cost on a curve of the
// class: a cofactor multiplication (126 doublings and a 4-bit ladder) and 78 triplings for each
// candidate on E until P and Q are found (on average 2.6 of them, about 0.65 xMUL each), one
// square test per candidate, one square root and three inversions.
[[nodiscard]] ISO254_API bool ec_basis_3_vartime(ec_basis_t& B, ec_basis_hint_t& hint,
                                                 const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_3_vartime(ec_basis_t& B, ec_basis_hint_t& hint,
                                                 const ec_curve_a24_t& A24);

// B = the basis of E[3^78] from the candidates the hint names (Hints); hint.Q may be any index
// other than hint.P. False, writing zero, if they do not give a basis of that form. Cost: two
// candidates' multiplications, one square root and three inversions: about 1.3 xMUL.
[[nodiscard]] ISO254_API bool ec_basis_3_from_hint_vartime(ec_basis_t& B, const ec_curve_t& E,
                                                           const ec_basis_hint_t& hint);
[[nodiscard]] ISO254_API bool ec_basis_3_from_hint_vartime(ec_basis_t& B,
                                                           const ec_curve_a24_t& A24,
                                                           const ec_basis_hint_t& hint);

}  // namespace iso254
