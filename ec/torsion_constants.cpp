/*
 * Holds the factored odd torsion orders and turns stored x-coordinates into projective bases,
 * through one helper shared by the four loaders.
 */
#include <iso254/ec/torsion_constants.hpp>

namespace iso254 {

const std::uint64_t TORSION_ODD_PRIMES[3] = {3, 13, 11};
// Paired by index with the primes: 3^78 * 13 * 11, the plus part first, the minus part last.
const std::uint64_t TORSION_ODD_POWERS[3] = {78, 1, 1};

const std::uint64_t TORSION_PLUS_ODD_PRIMES[2] = {3, 13};
const std::uint64_t TORSION_PLUS_ODD_POWERS[2] = {78, 1};
const std::uint64_t TORSION_MINUS_ODD_PRIMES[1] = {11};
const std::uint64_t TORSION_MINUS_ODD_POWERS[1] = {1};

const std::uint64_t DEGREE_COMMITMENT_POWERS[3] = {0, 1, 1};

// Bit lengths of 3, 13 and 11, in that order.
const std::uint64_t p_plus_minus_bitlength[3] = {2, 4, 4};

namespace {

void load_basis(ec_basis_t& B, const fp2_t& xP, const fp2_t& xQ, const fp2_t& xPQ) {
  fp2_t x;
  // The constants are in plain form; curve arithmetic expects Montgomery form. x is reusable
  // because ec_point_from_x copies it.
  fp2_tomont(x, xP);
  ec_point_from_x(B.P, x);
  fp2_tomont(x, xQ);
  ec_point_from_x(B.Q, x);
  fp2_tomont(x, xPQ);
  ec_point_from_x(B.PQ, x);
}

}  // namespace

void ec_basis_load_plus_odd_torsion(ec_basis_t& B) { load_basis(B, xPA, xQA, xPQA); }
void ec_basis_load_minus_odd_torsion(ec_basis_t& B) { load_basis(B, xPB, xQB, xPQB); }
void ec_basis_load_2_torsion(ec_basis_t& B) { load_basis(B, xP2, xQ2, xPQ2); }
void ec_basis_load_3_torsion(ec_basis_t& B) { load_basis(B, xP3, xQ3, xPQ3); }

}  // namespace iso254
