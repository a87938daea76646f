// PARI's ellmul on y^2 = x^3 + x over GF(p^2), the peer of the x-only ladders in bench_ec, and its
// route to a torsion basis, the peer of the canonical bases. Kept in a translation unit of its own:
// PARI's headers define many short macros.
#pragma once

#include <cstdint>

namespace iso254_bench {

// Sets up the curve, the point (x, y) on it with x = x_re + i x_im (plain integers) and the scalar k
// (four words, least significant first). Returns false if x is not the abscissa of a point.
bool pari_ellmul_setup(const std::uint64_t x_re[4], const std::uint64_t x_im[4],
                       const std::uint64_t k[4]);

// One ellmul(E, P, k); returns the x-coordinate of the result as (re, im) plain integers.
void pari_ellmul_run(std::uint64_t x_re[4], std::uint64_t x_im[4]);

// Sets up y^2 = x^3 + A x^2 + x, A = a_re + i a_im (plain integers), for pari_basis_run.
void pari_basis_setup(const std::uint64_t a_re[4], const std::uint64_t a_im[4]);

// A basis of E[l^e] (l = 2, e = 126 or l = 3, e = 78) of that curve the way a computer-algebra user
// finds one: random points times the cofactor (p + 1)/l^e until ellorder, given the order l^e
// factored, is l^e for P; then again for Q until ellweilpairing(P, Q) has order l^e. False if PARI
// returned no pair.
bool pari_basis_run(long l);
// The peers of the pairings on E0. A pair is set up from x(P), x(Q) and x(P - Q) (plain integers,
// re then im, four words each: xs[0..5]) and n = l^e: full points P, Q with the sign of Q chosen so
// that P - Q has that x-coordinate. Returns false if an x-coordinate is not that of a point of E0.
bool pari_pairing_setup(int slot, const std::uint64_t (*xs)[4], int l, int e);

// ellweilpairing(E, P, Q, n), or elltatepairing(E, P, Q, n)^((p^2 - 1)/n), of the pair in slot, as
// (re, im) plain integers.
void pari_weil_run(int slot, std::uint64_t re[4], std::uint64_t im[4]);
void pari_tate_reduced_run(int slot, std::uint64_t re[4], std::uint64_t im[4]);

}  // namespace iso254_bench
