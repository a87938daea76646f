// iso254/quaternion/norm_equation.hpp: elements of the maximal order O0 of a given reduced norm.
//
// An element of O0 is gamma = (a + b i + c j + d k)/2 with integers a = d and b = c (mod 2)
// (iso254/quaternion/algebra.hpp), of reduced norm nrd(gamma) = (a^2 + b^2 + p (c^2 + d^2))/4.
// quat_represent_integer solves nrd(gamma) = N the usual way: it draws (c, d) with c + d odd and
// p (c^2 + d^2) < 4N, so that M = 4N - p (c^2 + d^2) is positive and M = 1 (mod 4) (p = 3 mod 4),
// and keeps the first pair whose M is a probable prime; such an M is a sum of two squares
// a^2 + b^2, found by Cornacchia's algorithm from a square root of -1 modulo M (ibz_sqrt_mod_p).
// One of a, b is odd; it becomes the one of the parity of d, which puts gamma in O0.
//
// Randomness: reproducible from the caller's 64-bit seed, independent of the system source. The
// generator is SplitMix64 (state += 0x9e3779b97f4a7c15, then the output mix of Steele, Lea and
// Flood, 2014), from state = seed. Integers below a bound R are drawn by rejection on
// bitsize(R)-bit strings made of its outputs, least significant word first: c is uniform on
// [-Rc, Rc] with Rc = floor(sqrt((4N - 1)/p)), then d uniform among the integers of parity
// opposite to c in [-Rd, Rd], Rd = floor(sqrt((4N - 1)/p - c^2)): a pair is not uniform on the
// disc, and each pair costs one try. The same (N, seed, max_tries) give the same gamma and tries.
//
// Tries: each pair is one try (its M is tested for being a probable prime, mpz_probab_prime_p with
// 24 rounds, after a sieve by the odd primes below 2048 that only drops composites earlier). A random integer of M's size is prime about once in ln(4N)/2 tries (177 for
// N ~ p^2); these M are prime more often, as M = N + c^2 + d^2 (mod 3) and similar relations
// keep small factors away: for N = p^2 + 2, 128 tries on average over 200 seeds (median 88, 90th
// percentile 290, largest 944; bench_deuring). The call stops after max_tries tries.
// Timing: variable time (GMP): N and the seed are public. Memory: GMP integers, released before
// the return. Aliasing: none (the output is a quat_elem_t, the input an integer).
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/intbig/intbig.hpp>
#include <iso254/quaternion/algebra.hpp>

namespace iso254 {

// The smallest N accepted is QUAT_REPRESENT_INTEGER_MIN_FACTOR * p: below that, few pairs
// (c, d) exist (about 2 pi N / p) and the tries soon repeat one another.
inline constexpr std::uint64_t QUAT_REPRESENT_INTEGER_MIN_FACTOR = 1u << 10;
// A number of tries that fails for N ~ p^2 with probability about e^-23 (tries file comment).
inline constexpr int QUAT_REPRESENT_INTEGER_TRIES = 4096;

// quat_represent_integer: gamma in O0 with nrd(gamma) = N, and tries = the number of pairs (c, d)
// drawn (file comment), for QUAT_REPRESENT_INTEGER_MIN_FACTOR * p <= N < 2^4000 and
// 1 <= max_tries.
// Returns false, writing nothing, when N or max_tries is out of range, for N a multiple of p
// (which divides every M then), or when max_tries tries find no solution. Cost for N ~ p^2: about ln(4N)/2 = 177 probable-prime tests of a 510-bit
// integer on average, one of them successful (24 rounds), then one modular square root and one
// Euclidean algorithm. Variable time.
[[nodiscard]] ISO254_API bool quat_represent_integer(quat_elem_t& gamma, int& tries, const ibz_t& N,
                                                     std::uint64_t seed, int max_tries);

}  // namespace iso254
