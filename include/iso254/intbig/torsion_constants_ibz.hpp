// The torsion and degree parameters of p = 2^126 * 3^78 * 13 - 1 as read-only big integers.
//
// Representation: GMP's read-only form (allocation count 0, the size, a pointer to a static limb
// array, least significant limb first); every constant has limb storage of its own, even where two
// values are equal. Never write or clear them; pass them wherever a const ibz_t& is read.
// The word-table forms of the same parameters are in ec/torsion_constants.hpp, which needs no GMP.
#pragma once

#include <iso254/intbig/intbig.hpp>

namespace iso254 {

// p = 2^126 * 3^78 * 13 - 1 (4 limbs).
extern ISO254_API const ibz_t CHARACTERISTIC;
// 3^78 * 13 * 11, the odd part of the torsion on both sides (3 limbs).
extern ISO254_API const ibz_t TORSION_ODD;
// 3^78, 13, 11: the prime powers of TORSION_ODD, in the order of TORSION_ODD_PRIMES.
extern ISO254_API const ibz_t TORSION_ODD_PRIMEPOWERS[3];
// 3^78 * 13 (odd part of p + 1) and 11 (odd torsion of p - 1).
extern ISO254_API const ibz_t TORSION_ODD_PLUS;
extern ISO254_API const ibz_t TORSION_ODD_MINUS;
// 2^126, 3^78 and 2^126 * 3^78.
extern ISO254_API const ibz_t TORSION_PLUS_2POWER;
extern ISO254_API const ibz_t TORSION_PLUS_3POWER;
extern ISO254_API const ibz_t TORSION_PLUS_23POWER;
// 143 = 13 * 11, with its plus part 13 and minus part 11.
extern ISO254_API const ibz_t DEGREE_COMMITMENT;
extern ISO254_API const ibz_t DEGREE_COMMITMENT_PLUS;
extern ISO254_API const ibz_t DEGREE_COMMITMENT_MINUS;
// 2^126 * 3^78.
extern ISO254_API const ibz_t DEGREE_CHALLENGE;

}  // namespace iso254
