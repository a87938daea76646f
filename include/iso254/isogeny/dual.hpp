// iso254/isogeny/dual.hpp: chains from a kernel on a basis, with the pushed basis and the kernel of
// the dual isogeny.
//
// For a basis B = (P, Q) of E[2^126] (E[3^78]) and the kernel K = [2^(126 - e)](P + [k]Q)
// ([3^(78 - e)](P + [k]Q)) of the chain phi of degree 2^e (3^e), the points K and
// Q' = [2^(126 - e)]Q form a basis of E[2^e], so phi(E[2^e]) = <phi(Q')>. That group has order
// 2^e and the dual satisfies dual(phi) o phi = [2^e], so it is the kernel of the dual:
// K_dual = [2^(126 - e)]phi(Q), of exact order 2^e on the codomain. The chain of degree 2^e from
// K_dual (isogeny_chain_2) ends on a Montgomery model of E; composed with the isomorphism onto E
// that makes it so (ec_isomorphism_vartime gives it up to automorphisms of E: on E0 the map may
// need iota after it), it is the dual, and dual o phi = [2^e] on every point.
// For e = 1, K_dual is often (0 : 1), whose chain isogeny_chain_2 refuses (no Montgomery quotient
// without a square root); the kernel is still exact.
//
// The pushed basis (phi(P), phi(Q), phi(P - Q)) keeps the x(P - Q) relation, so its matrix on
// a basis of the codomain (ec_basis_matrix_2_vartime, ec_basis_matrix_3_vartime in
// iso254/ec/matrix.hpp) describes phi on the 2^126-torsion. For a chain of the other prime (a
// 3^e chain pushing a basis of E[2^126], pushed as pts), the images form a basis of the codomain's
// torsion: the full push.
//
// Timing: constant time in the scalar k, the basis, the curve and the pushed points, as the chains
// (the exponent e and the point count n are public); only the flag tells the outcome.
// Memory: no heap; the chain's stack and a copy of the pushed points (at most
// 3 + ISOGENY_DUAL_MAX_POINTS). Thread-safe: no state.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// The most caller's points the routines below push beside the basis.
inline constexpr int ISOGENY_DUAL_MAX_POINTS = 16;

// codomain = the codomain of the 2^e-isogeny phi of A24 with kernel K = [2^(126 - e)](P + [k]Q),
// 1 <= e <= 126, for the basis B = (x(P), x(Q), x(P - Q)) of E[2^126] (k read as four words);
// image = (phi(P), phi(Q), phi(P - Q)); K_dual = [2^(126 - e)]phi(Q), the kernel of the dual
// (file comment); pts[m] = phi(pts[m]) for m < n. Returns false, writing nothing, if e or n is out
// of range (0 <= n <= ISOGENY_DUAL_MAX_POINTS) or K does not have exact order 2^e (B is not a
// basis of E[2^126], for instance), and as isogeny_chain_2 does for e = 1 (K = (0 : 1)). Cost: the
// three-point ladder for K, 126 - e doublings, the chain pushing n + 3 points, 126 - e doublings
// on the codomain. Aliasing: the outputs may not overlap B, pts or each other; codomain may be
// A24.
[[nodiscard]] ISO254_API bool isogeny_chain_2_dual(ec_curve_a24_t& codomain, ec_basis_t& image,
                                                   ec_point_t& K_dual, ec_point_t* pts, int n,
                                                   const ec_curve_a24_t& A24, const ec_basis_t& B,
                                                   const std::uint64_t k[4], int e);

// The same for the 3^e-isogeny, 1 <= e <= 78, of kernel [3^(78 - e)](P + [k]Q) for a basis B of
// E[3^78]: K_dual = [3^(78 - e)]phi(Q). False, writing nothing, if e or n is out of range or K does
// not have exact order 3^e.
[[nodiscard]] ISO254_API bool isogeny_chain_3_dual(ec_curve_a24_t& codomain, ec_basis_t& image,
                                                   ec_point_t& K_dual, ec_point_t* pts, int n,
                                                   const ec_curve_a24_t& A24, const ec_basis_t& B,
                                                   const std::uint64_t k[4], int e);

}  // namespace iso254
