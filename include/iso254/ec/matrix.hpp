// iso254/ec/matrix.hpp: 2x2 matrices of maps between torsion bases, and the matrix of three points
// on a basis.
//
// Representation
//   ec_matrix_t: m[r][c] is coefficient r (0: P, 1: Q) of the image of basis point c, as a
//   four-word scalar (the ladders' format): a map with matrix M sends [x]P + [y]Q to the point of
//   coefficients M (x, y). Entries lie below the order N of the torsion (2^126 or 3^78).
//   The endomorphisms of E0 (iso254/ec/endomorphisms.hpp) and the isogenies pushing a basis
//   (iso254/isogeny/dual.hpp) are described by such matrices.
//
// x-only data fix points up to sign only. For images (x(U), x(V), x(U - V)) of a basis (P, Q) of
// one curve, read on a basis (P', Q') of another, the matrix is that of a lift with U - V above
// x(U - V): the two columns get their relative sign from x(U - V), and the common sign stays free
// (M and -M describe the same x-only data), fixed here as the logarithm's canonical form of the
// first column (ec_dlog_2, ec_dlog_3).
//
// Failure: false, writing nothing, when a point is not in the span of the basis (the failures of
// ec_dlog_2 / ec_dlog_3: a curve or basis they refuse, a point outside the torsion) or x(U - V) is
// neither x(U - V) nor x(U + V) of the lifts found.
// Aliasing: outputs never overlap inputs (distinct types).
// Timing: variable time (discrete logarithms): for public points only.
// Memory: no heap; the logarithms' stack (EC_DLOG_STACK_BYTES).
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// The matrix of a map on torsion bases (see the file comment).
struct ec_matrix_t {
  std::uint64_t m[2][2][4];
};

// M = the matrix of (U, V) = (image.P, image.Q), with U - V above image.PQ, on the basis B of
// E[2^126], resp. E[3^78], of E = (A : C): U = [m00]P + [m10]Q and V = [m01]P + [m11]Q, up to a
// common sign (file comment). Cost: two logarithms (ec_dlog_2 / ec_dlog_3) and one double-scalar
// ladder to match x(U - V).
[[nodiscard]] ISO254_API bool ec_basis_matrix_2_vartime(ec_matrix_t& M, const ec_basis_t& image,
                                                        const ec_basis_t& B, const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_matrix_3_vartime(ec_matrix_t& M, const ec_basis_t& image,
                                                        const ec_basis_t& B, const ec_curve_t& E);

}  // namespace iso254
