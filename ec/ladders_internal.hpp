// Internal to the curve layer: the double-scalar ladder over a given number of bits, for callers
// whose scalars are known to be shorter than 256 bits (the matrices of ec/endomorphisms.cpp,
// entries below 2^126 or 3^78).
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>

namespace iso254::ec_detail {

// S = [k]P + [l]Q for k, l below 2^nbits, 1 <= nbits <= 256 (public): the steps of xDBLMUL over
// nbits bits (nbits iterations of one doubling and two additions), exact for every P and Q as
// xDBLMUL is; a zero scalar is processed as 2^nbits, or, with zero_exact, as zero (the single
// ladder of ec_biscalar_mul). Bits of k and l at nbits and above must be zero. Constant time.
void dblmul(ec_point_t& S, const ec_point_t& P, const std::uint64_t k[4], const ec_point_t& Q,
            const std::uint64_t l[4], const ec_point_t& PQ, const ec_curve_t& E, bool zero_exact,
            int nbits);

}  // namespace iso254::ec_detail
