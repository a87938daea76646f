// PARI's ellmul on y^2 = x^3 + x over GF(p^2), the peer of the x-only ladders in bench_ec. Kept in a
// translation unit of its own: PARI's headers define many short macros.
#pragma once

#include <cstdint>

namespace iso254_bench {

// Sets up the curve, the point (x, y) on it with x = x_re + i x_im (plain integers) and the scalar k
// (four words, least significant first). Returns false if x is not the abscissa of a point.
bool pari_ellmul_setup(const std::uint64_t x_re[4], const std::uint64_t x_im[4],
                       const std::uint64_t k[4]);

// One ellmul(E, P, k); returns the x-coordinate of the result as (re, im) plain integers.
void pari_ellmul_run(std::uint64_t x_re[4], std::uint64_t x_im[4]);

}  // namespace iso254_bench
