/*
 * Builds big-integer constants at compile time from 64-bit limb arrays, so they are usable before
 * any dynamic initialiser runs and need no allocation. Each integer only points at its array,
 * which therefore has static storage. Several values are products of others, so a change to one
 * array has to be carried into those derived from it.
 */
#include <iso254/intbig/torsion_constants_ibz.hpp>

namespace iso254 {

namespace {

// One limb array per constant (least significant first), so no two constants share storage.
const mp_limb_t kCharacteristic[4] = {0xffffffffffffffff, 0x3fffffffffffffff, 0xa4382e87ff9dc589,
                                      0x2827baebd5c8e56e};
// Equals kTorsionOddPlus * kTorsionOddMinus, and also the product of the three prime-power
// entries.
const mp_limb_t kTorsionOdd[3] = {0x39a7ff5fef1df397, 0xe6d42088be876f04, 0x6};
const mp_limb_t kTorsionOddPrimepower0[2] = {0x94fd9829d87f5079, 0x0c5afe6ff302bcbf};
const mp_limb_t kTorsionOddPrimepower1[1] = {0xd};
const mp_limb_t kTorsionOddPrimepower2[1] = {0xb};
const mp_limb_t kTorsionOddPlus[2] = {0x90e0ba1ffe771625, 0xa09eebaf572395ba};
const mp_limb_t kTorsionOddMinus[1] = {0xb};
// Bit 62 of limb 1 is bit 64 + 62 = 126, so this is 2^126.
const mp_limb_t kTorsionPlus2Power[2] = {0x0, 0x4000000000000000};
const mp_limb_t kTorsionPlus3Power[2] = {0x94fd9829d87f5079, 0x0c5afe6ff302bcbf};
// kTorsionPlus2Power * kTorsionPlus3Power, that is, the latter shifted left by 126 bits.
const mp_limb_t kTorsionPlus23Power[4] = {0x0, 0x4000000000000000, 0xe53f660a761fd41e,
                                          0x0316bf9bfcc0af2f};
// 0x8f = 143 = 13 * 11, the plus and minus parts below.
const mp_limb_t kDegreeCommitment[1] = {0x8f};
const mp_limb_t kDegreeCommitmentPlus[1] = {0xd};
const mp_limb_t kDegreeCommitmentMinus[1] = {0xb};
const mp_limb_t kDegreeChallenge[4] = {0x0, 0x4000000000000000, 0xe53f660a761fd41e,
                                       0x0316bf9bfcc0af2f};

// GMP's read-only initialiser; the limbs are never written through the pointer.
#define ISO254_RO(limbs) \
  MPZ_ROINIT_N(const_cast<mp_limb_t*>(limbs), static_cast<int>(sizeof(limbs) / sizeof(mp_limb_t)))

}  // namespace

// MPZ_ROINIT_N takes the array length as the size without trimming, so the top limb must be
// nonzero.
constinit const ibz_t CHARACTERISTIC = ISO254_RO(kCharacteristic);
constinit const ibz_t TORSION_ODD = ISO254_RO(kTorsionOdd);
constinit const ibz_t TORSION_ODD_PRIMEPOWERS[3] = {ISO254_RO(kTorsionOddPrimepower0),
                                                    ISO254_RO(kTorsionOddPrimepower1),
                                                    ISO254_RO(kTorsionOddPrimepower2)};
constinit const ibz_t TORSION_ODD_PLUS = ISO254_RO(kTorsionOddPlus);
constinit const ibz_t TORSION_ODD_MINUS = ISO254_RO(kTorsionOddMinus);
constinit const ibz_t TORSION_PLUS_2POWER = ISO254_RO(kTorsionPlus2Power);
constinit const ibz_t TORSION_PLUS_3POWER = ISO254_RO(kTorsionPlus3Power);
constinit const ibz_t TORSION_PLUS_23POWER = ISO254_RO(kTorsionPlus23Power);
constinit const ibz_t DEGREE_COMMITMENT = ISO254_RO(kDegreeCommitment);
constinit const ibz_t DEGREE_COMMITMENT_PLUS = ISO254_RO(kDegreeCommitmentPlus);
constinit const ibz_t DEGREE_COMMITMENT_MINUS = ISO254_RO(kDegreeCommitmentMinus);
// Same value as TORSION_PLUS_23POWER, held in its own array.
constinit const ibz_t DEGREE_CHALLENGE = ISO254_RO(kDegreeChallenge);

#undef ISO254_RO

}  // namespace iso254
