// PARI's ellisogeny + ellisogenyapply on y^2 = x^3 + x over GF(p^2), the peer of the Vélu isogenies
// in bench_isogeny. Kept in a translation unit of its own: PARI's headers define many short macros.
#pragma once

#include <cstdint>

namespace iso254_bench {

// Sets up slot (0 or 1) with the kernel point K (affine x = k_re + i k_im, plain integers) and the
// point Q (x = q_re + i q_im) on E0, both lifted to full points. Returns false if either x is not
// the abscissa of a point of E0.
bool pari_isogeny_setup(int slot, const std::uint64_t k_re[4], const std::uint64_t k_im[4],
                        const std::uint64_t q_re[4], const std::uint64_t q_im[4]);

// One ellisogeny(E0, K) (codomain and rational maps) and one ellisogenyapply of it to Q.
void pari_isogeny_run(int slot);

// The j-invariant of the codomain E0/<K>, as (re, im) plain integers (not timed).
void pari_isogeny_j(int slot, std::uint64_t j_re[4], std::uint64_t j_im[4]);

// A chain of degree l^e on E0 (slot 0 or 1): the kernel generator T and three points to push, each
// an affine x (plain words, x[m][0] = re, x[m][1] = im; T first) lifted to a full point. Returns
// false if an x is not the abscissa of a point of E0.
bool pari_chain_setup(int slot, const std::uint64_t x[4][2][4], int l, int e);

// The chain: at step n the kernel [l^(e - 1 - n)] of the image of T, one ellisogeny of degree l,
// and ellisogenyapply to T and the three points.
void pari_chain_run(int slot);

// The j-invariant of the chain's codomain (one untimed run).
void pari_chain_j(int slot, std::uint64_t j_re[4], std::uint64_t j_im[4]);

}  // namespace iso254_bench
