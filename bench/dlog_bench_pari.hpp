// PARI's elllog on y^2 = x^3 + x over GF(p^2), the peer of the discrete logarithms in bench_dlog. Kept
// in a translation unit of its own: PARI's headers define many short macros.
#pragma once

#include <cstdint>

namespace iso254_bench {

// Sets up the curve, the point P = (x, y) (x = x_re + i x_im, plain integers; y PARI's ordinate), its
// order l^e, and R = [a]P (a four words, least significant first). Returns false if x is not the
// abscissa of a point of order l^e.
bool pari_elllog_setup(int slot, const std::uint64_t x_re[4], const std::uint64_t x_im[4], long l, long e,
                       const std::uint64_t a[4]);

// One elllog(E, R, P, l^e) for the set-up slot (0 or 1); returns the logarithm as four words.
void pari_elllog_run(int slot, std::uint64_t a[4]);

}  // namespace iso254_bench
