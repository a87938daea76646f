#include <iso254/ec/torsion_constants.hpp>

namespace iso254 {

const std::uint64_t TORSION_ODD_PRIMES[3] = {3, 13, 11};
const std::uint64_t TORSION_ODD_POWERS[3] = {78, 1, 1};

const std::uint64_t TORSION_PLUS_ODD_PRIMES[2] = {3, 13};
const std::uint64_t TORSION_PLUS_ODD_POWERS[2] = {78, 1};
const std::uint64_t TORSION_MINUS_ODD_PRIMES[1] = {11};
const std::uint64_t TORSION_MINUS_ODD_POWERS[1] = {1};

const std::uint64_t DEGREE_COMMITMENT_POWERS[3] = {0, 1, 1};

const std::uint64_t p_plus_minus_bitlength[3] = {2, 4, 4};

}  // namespace iso254
