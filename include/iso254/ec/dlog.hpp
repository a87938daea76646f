// Discrete logarithms in the 2^126- and 3^78-torsion of a Montgomery curve over GF(p^2).
//
// Given an x-only basis (x(P), x(Q), x(P - Q)) of the torsion and x(R) of a point in it, the routines
// return scalars a, b with R = +-([a]P + [b]Q), in a canonical form that does not depend on the
// square roots chosen while lifting the x-coordinates to full points. ec_dlog_2 and ec_dlog_3 solve
// through pairings in mu_n; the chunk solvers work on Jacobian points (ec/jacobian.hpp).
//
// Representation
//   Scalars a, b: four 64-bit words each, least significant first; digits of a chunk: one word.
//   Tables: arrays of jac_point_t, index 0 first (see each routine).
//
// Aliasing
//   a and b must be distinct arrays; they may not overlap the input records.
//
// Timing
//   Variable time in everything (branches on point comparisons and digits). For public data only.
//
// Memory
//   No heap. Every table is local to the call and rebuilt on every call. Stack use:
//     ec_dlog_2, ec_dlog_3  the powers of g in mu_n (63 x 5 elements, 20 KB) and the walk's
//                           stack (<= 63 elements, 4 KB)                          about 30 KB
//     ec_dlog_2_step  the windowed solve (3 x 64 points, 37 KB) + the 3n table points in affine
//                     form (<= 38 KB)                                                about 75 KB
//     ec_dlog_3_step  39 x 4 balanced digit combinations of the tables (affine, 21 KB; 50 KB
//                     more while they are built) + the chunk solve (<= 39 points, 8 KB) + its
//                     tables on the short-Weierstrass form (15 KB)                   about 90 KB
//   so a caller needs about 100 KB of stack (the default thread stack is 8 MB); a thread of its own
//   needs EC_DLOG_STACK_BYTES (below).
//
// Failure handling
//   Every routine here returns a [[nodiscard]] bool. ec_dlog_2 and ec_dlog_3 return false, with
//   a = b = 0 (all four words of each), when the inputs have no logarithm:
//     - the curve is singular (C = 0 or A = +-2C);
//     - a basis point is at infinity or the record (0 : 0), or R is (0 : 0);
//     - P, Q or R lies on the quadratic twist (x^3 + (A/C) x^2 + x not a square in GF(p^2));
//     - B.PQ is neither x(P - Q) nor x(P + Q), so no lift of Q puts P - Q above it;
//     - P or Q does not have order exactly 2^126 (3^78), or P and Q are dependent, so that they do
//       not generate the torsion: [2^125]P and [2^125]Q must be distinct points of order 2
//       ([3^77]P and [3^77]Q points of order 3 with [3^77]Q != +-[3^77]P);
//     - R is not in the torsion, hence not in <P, Q> (a point of the other torsion, a point whose
//       order has another prime factor): [2^125]R ([3^77]R), the first point the first chunk
//       compares, must be one of the targets of order 2 (3) or O.
//   R at infinity (Z = 0, X != 0) gives (0, 0) and true on a basis that passes. A true return is
//   exact: R = +-([a]P + [b]Q) for the lifts with x(P - Q) = x(B.PQ). The checks read what the
//   logarithms compute anyway (the multiples of P and Q by 2^125 or 3^78 that the pairing loops
//   end on, the order of the pairing g = t(P, Q), the digits of the walk in mu_n) and one chain of
//   126 doublings (78 triplings) of R: about 15% of the time of ec_dlog_2 and 12% of ec_dlog_3.
//   The chunk solvers ec_dlog_2_step and ec_dlog_3_step return false, with da = db = 0, when R is
//   not in the torsion their chunk basis spans, detected the same way, or the chunk basis is
//   degenerate (see each); their tables are otherwise taken as stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/jacobian.hpp>

namespace iso254 {

// 2^125, half the order 2^126 of the 2-power torsion: words 0, 2^61, 0, 0.
inline constexpr std::uint64_t TWOpFm1[4] = {0, 0x2000000000000000ULL, 0, 0};

// 3^78 (124 bits), (3^78 - 1)/2 and 3^39 (62 bits), least significant word first.
inline constexpr std::uint64_t THREEpF[4] = {0x94fd9829d87f5079ULL, 0x0c5afe6ff302bcbfULL, 0, 0};
inline constexpr std::uint64_t THREEpFdiv2[4] = {0xca7ecc14ec3fa83cULL, 0x062d7f37f9815e5fULL, 0, 0};
inline constexpr std::uint64_t THREEpE[4] = {0x383d9170b85ff80bULL, 0, 0, 0};

// The least stack size of a thread (pthread_attr_setstacksize) on which ec_dlog_2 and ec_dlog_3
// run, with the release and debug flags: 160 KB (the sizes above, with room for the thread
// descriptor). Sanitizer builds need more. A test runs both on a thread of exactly this size.
inline constexpr std::size_t EC_DLOG_STACK_BYTES = 160 * 1024;

// Logarithm of R in the basis B = (P, Q, P - Q) of the 2^126-torsion of E = (A : C).
// True when P, Q of order 2^126 generate the torsion, B.PQ = x(P -+ Q) and R lies in the torsion
// (R = O included): then a, b lie in [0, 2^126) and R = +-([a]P + [b]Q). Of the two pairs
// +-(a, b) mod 2^126 the one returned satisfies: a <= 2^125 and b <= 2^125; or a <= 2^125, b > 2^125
// and a not in {0, 2^125}; otherwise the negated pair is taken (a = 2^126 - a, b = 2^126 - b, each
// only when non-zero). False, with a = b = 0, on any other input (Failure handling, above).
// Method: through pairings. With t the reduced Tate pairing of order n = 2^126 (ec/pairing.hpp)
// and R = [a]P + [b]Q for one lift of R (one square root gives x(R - P) and x(R - Q) consistent with
// x(P - Q)), g = t(P, Q) has order n, t(P, R) = g^b and t(Q, R) = g^-a; the two logarithms in mu_n
// are read two bits at a time along an optimal strategy (O(n log n) squarings of norm-1 elements).
// R = O, +-P, +-Q and the points of order 2 take no pairing. Cost: two cubical loops of 125 steps
// (P's shared by Q and R, Q's with R: 5 tracks of 3M + 2S a step), 126 doublings of R, three
// final powers (78 cubings each), one square root, three inversions and two walks in mu_n:
// about 1.9 xMUL (256-bit): 2.6 times faster than the route by chunks on Jacobian points that it
// replaced (measured pinned, 134 us against 351 us). Stack: EC_DLOG_STACK_BYTES.
[[nodiscard]] ISO254_API bool ec_dlog_2(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B,
                                        const ec_point_t& R, const ec_curve_t& E);

// One chunk of the 2-power logarithm by Jacobian points: da, db in [0, 2^n) with R = [da]T_P[n-1] + [db]T_Q[n-1].
// n: chunk length, 2 <= n <= 64; c: window length, 2 <= c <= n (phase 1 keeps c - 2 pre-doubled
// accumulators, phase 2 recomputes by doublings). T_X[k] = [2^(n-1-k)] T_X[n-1] for k = 0..n-1,
// for X = P, Q and P + Q (entries 0..n-1 are read), so T_X[0] has order 2. A the affine curve
// coefficient. One inversion (the tables are put in affine form, on the curve's
// short-Weierstrass form). False, with da = db = 0, when n or c is out of range, T_P[0] and T_Q[0] are not two
// distinct points of order 2, or R is not in the 2^n-torsion (a comparison point that is neither a
// target nor O); the rest of the tables (the doubles, T_PQ = T_P + T_Q) is not checked.
[[nodiscard]] ISO254_API bool ec_dlog_2_step(std::uint64_t& da, std::uint64_t& db,
                                             const jac_point_t& R, int n, int c,
                                             const jac_point_t* T_P, const jac_point_t* T_Q,
                                             const jac_point_t* T_PQ, const fp2_t& A);

// Logarithm of R in the basis B = (P, Q, P - Q) of the 3^78-torsion of E = (A : C).
// True on the inputs of ec_dlog_2 with 3^78 for 2^126: then a, b lie in [0, 3^78) and
// R = +-([a]P + [b]Q), with a <= (3^78 - 1)/2, and b <= (3^78 - 1)/2 when a = 0. False, with
// a = b = 0, on any other input (Failure handling, above).
// Method: as ec_dlog_2, with the squares of the pairings of order 3^78 (t^2 has the same
// logarithms) and base-9 balanced digits in mu_n (cubings). R = O, +-P and +-Q take no pairing.
// Cost: two three-track ladders over the 123 steps of 3^78 (P's shared by Q and R: 7 tracks of
// 3M + 2S a step), 78 triplings of R, three final powers (126 squarings each), one square root,
// three inversions and two walks in mu_n: about 2.3 xMUL, 2.0 times faster than the route by
// chunks (164 us against 331 us).
// Stack: EC_DLOG_STACK_BYTES.
[[nodiscard]] ISO254_API bool ec_dlog_3(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B,
                                        const ec_point_t& R, const ec_curve_t& E);

// One chunk of the 3-power logarithm by Jacobian points (39 trits, along an optimal strategy as
// balanced digits): da, db in [0, 3^39) with
// R = [da]T_P[38] + [db]T_Q[38], where T_X[k] = [3^(38-k)] T_X[38] for k = 0..38 (entries 0..38 are
// read), so T_X[0] has order 3. One inversion (the affine table of the digit combinations T_P[k],
// T_Q[k], T_P[k] +- T_Q[k]). False, with da = db = 0, when T_P[0] and T_Q[0] are not points of order 3 with
// T_Q[0] != +-T_P[0], or R is not in the 3^39-torsion (a comparison point that is neither a target
// nor O); the rest of the tables (the triples) is not checked.
[[nodiscard]] ISO254_API bool ec_dlog_3_step(std::uint64_t& da, std::uint64_t& db,
                                             const jac_point_t& R, const jac_point_t* T_P,
                                             const jac_point_t* T_Q, const fp2_t& A);

}  // namespace iso254
