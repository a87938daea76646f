// iso254/ec/validation.hpp: checks of curves and points that come from outside (a peer, a file).
//
// Nothing else in the curve layer validates its input: a singular or ordinary curve, or a point on
// the wrong side of the x-line, gives meaningless results without notice. These predicates answer
// before such data is used. They take curves as (A : C) in any scaling and points as (X : Z).
// Aliasing: inputs only.
// Timing: variable time (they branch on their data): for public data only.
// Memory: nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// A prime power q^e, one factor of an order. Orders are given as arrays of these with distinct
// primes q (not checked beyond q >= 2); e = 0 contributes nothing.
struct ec_prime_power_t {
  std::uint64_t prime;
  unsigned exponent;
};

// True iff E is a non-singular Montgomery curve: C != 0 and A != +-2C.
ISO254_API bool ec_curve_is_well_formed_vartime(const ec_curve_t& E);

// True iff E is well formed and lies in the GF(p^2)-isogeny class of the start curve E0:
// #E(GF(p^2)) = (p + 1)^2, so E is supersingular with E(GF(p^2)) = (Z/(p + 1))^2 and its twist
// has (Z/(p - 1))^2. Every curve an isogeny walk from E0 reaches passes; ordinary curves fail.
// (For this p every supersingular curve of this form is of the class: the group orders of such
// curves are multiples of 4, which leaves (p + 1)^2 and (p - 1)^2, and no curve with (p - 1)^2
// points has a model y^2 = x^3 + A x^2 + x. The test does not rely on it.)
//
// Method: one point of E and one of its twist, with x drawn from a counter by a fixed 64-bit mixer
// seeded with seed and the encoding of A/C (x with x^3 + (A/C) x^2 + x = 0 are skipped; the
// square test of that value tells the sides apart); the point of E must be killed by p + 1, the
// point of the twist by p - 1 (x-only ladders, ec_mul). The same (E, seed) always gives the same
// answer.
// Error: a curve of the class always passes. For any other non-singular curve, #E = (p + 1)^2 - d
// with 0 < d <= 4p, and the points killed by p + 1 form a subgroup whose order divides both #E
// and (p + 1)^2, hence d: at most 4p points, a fraction below 2^-250 of E; the same d bounds the
// points of the twist killed by p - 1. Such a curve passes only if both drawn points fall into
// these subgroups: probability below 2^-500 for points drawn uniformly. The draw is not a
// cryptographic hash: when the curve comes from an adversary who could search for curves that fool
// a known seed, pass a fresh random seed. False also if 128 draws leave a side without a point
// (probability about 2^-127 for any curve).
ISO254_API bool ec_curve_is_in_start_class_vartime(const ec_curve_t& E, std::uint64_t seed = 0);

// True iff P is a point of E itself: Z = 0 (infinity), or x = X/Z with x^3 + (A/C) x^2 + x a square
// in GF(p^2), 0 included (the points of order 2 lie on both sides). False for the record (0 : 0).
// E must be well formed.
ISO254_API bool ec_point_is_on_curve_vartime(const ec_point_t& P, const ec_curve_t& E);

// True iff P is a point of the quadratic twist of E: Z = 0, or x^3 + (A/C) x^2 + x a non-square or
// 0. False for (0 : 0). E must be well formed.
ISO254_API bool ec_point_is_on_twist_vartime(const ec_point_t& P, const ec_curve_t& E);

// True iff P has exact order N = prod order[i].prime^order[i].exponent on the x-line of E (the
// order of either lift, on E or on its twist): [N/q]P != O for every prime q | N, and [N]P = O.
// N = 1 (count = 0, or all exponents 0) asks whether P is at infinity. False for (0 : 0) and for a
// factor q < 2 with e > 0. The multiples are taken one prime at a time (xDBLv2, xMULv2). Cost:
// count passes of sum(e * bits(q)) ladder steps. E must be well formed.
ISO254_API bool ec_point_has_order_vartime(const ec_point_t& P, const ec_curve_t& E,
                                           const ec_prime_power_t* order, std::size_t count);

}  // namespace iso254
