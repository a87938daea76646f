// PARI's ellmul on y^2 = x^3 + x over GF(p^2), the peer of the x-only ladders in bench_ec, its
// route to a torsion basis, the peer of the canonical bases, and its routes to E0's endomorphisms
// on the basis of E0[2^126] and to the Montgomery models of a curve. Kept in a translation unit of its own:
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

// E0's endomorphisms the way a PARI user applies them on the basis (P, Q) of E0[2^126]: full points
// lifted from the x-only basis (x[0] = x(P), x[1] = x(Q), x[2] = x(P - Q), each (re, im) plain
// words; Q's sign from x(P - Q)), the generators' matrices G[0..2] of i, (i + j)/2, (1 + k)/2
// (m[r][c] four words each) and an element's O0 coordinates x1..x4 (its matrix is x1 + x2 G[0] +
// x3 G[1] + x4 G[2] mod 2^126).
void pari_endo_setup(const std::uint64_t x[3][2][4], const std::uint64_t G[3][2][2][4],
                     const std::uint64_t coords[4][4]);

// The matrix, then the images of P, Q and P - Q by ellmul and elladd; returns x(alpha(P)).
void pari_endo_image_run(std::uint64_t re[4], std::uint64_t im[4]);

// The matrix, its kernel modulo 2^126 (matkermod), the generator P + [k]Q (or Q + [k]P) by ellmul
// and elladd; returns its x-coordinate.
void pari_endo_kernel_run(std::uint64_t re[4], std::uint64_t im[4]);

// The Montgomery models of y^2 = x^3 + A x^2 + x, A = a_re + i a_im (plain words), the way a PARI
// user lists them: the roots of the cubic (factor), the square roots s of 3e^2 + 2 a2 e + a4 that
// are squares, ellchangecurve([sqrt(s), e, 0, 0]); A2 likewise for the target of the isomorphism.
void pari_models_setup(const std::uint64_t a_re[4], const std::uint64_t a_im[4],
                       const std::uint64_t a2_re[4], const std::uint64_t a2_im[4]);

// The least A' of the models with the least map onto it; returns A'.
void pari_canonical_run(std::uint64_t re[4], std::uint64_t im[4]);

// The least map (e, s) onto the target model; false if there is none. Returns r = e.
bool pari_isomorphism_run(std::uint64_t re[4], std::uint64_t im[4]);

}  // namespace iso254_bench
