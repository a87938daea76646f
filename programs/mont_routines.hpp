// programs/mont_routines.hpp: the small curve routines that mont-test and velu-test share.
//
// coeff, isrational, ladder3pt and cofactor_multiples work on the A24 form (A + 2C : 4C) of a curve
// (see ec/ec.hpp). Outputs first; coeff and isrational take their records by value. ladder3pt is
// constant time in its scalar; the others are not required to be. The start curve and the torsion
// bases come from the library (ec_curve_set_start_a24, ec_basis_load_*).
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>

namespace iso254 {

// out = 2(2X - Z)/Z for A24 = (X : Z): the affine coefficient A/C of the curve.
void coeff(fp2_t& out, ec_curve_a24_t A24);

// True iff x^3 + A x^2 + x is a square for x = X/Z: the point lies on the curve with affine
// coefficient A rather than on its quadratic twist (0 counts as a non-square).
bool isrational(ec_point_t P, fp2_t A);

// R = x(P + [k]Q) given PQ = x(P - Q); k is four words, all 256 bits processed (the right-to-left
// three-point ladder on the A24 form, two masked exchanges per bit). k = 0 gives x(P).
void ladder3pt(ec_point_t& R, const std::uint64_t k[4], const ec_point_t& P, const ec_point_t& Q,
               const ec_point_t& PQ, const ec_curve_a24_t& A24);

// P = [TORSION_ODD_PRIMES[i]]P by xMULv2 with the bit count p_plus_minus_bitlength[i]; i in 0..2.
void mul_by_odd_prime(ec_point_t& P, int i, const ec_curve_a24_t& A24);

// pts is indexed like TORSION_ODD_PRIMES. For each i in [start, end) (end > start):
// pts[i] = [product of l_j for j in [start, end), j != i] times pts[start] on entry, by divide and
// conquer with xMULv2. A range of one index leaves the array unchanged.
void cofactor_multiples(ec_point_t pts[], const ec_curve_a24_t& A24, int start, int end);

}  // namespace iso254
