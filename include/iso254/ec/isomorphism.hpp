// iso254/ec/isomorphism.hpp: the Montgomery models of a curve, a canonical one, and the
// isomorphisms between models.
//
// Models
//   Let E: y^2 = x^3 + A x^2 + x (affine A = A/C). For a point T = (r, 0) of order 2 (r = 0, or a
//   root of x^2 + A x + 1 when A^2 - 4 is a square) and a square root s of r^2 - 1 (of 1 for
//   r = 0), x -> (x - r)/s maps the x-line of E onto that of y^2 = x^3 + A' x^2 + x with
//   A' = (3r + A)/s, and sends T to (0, 0). When s is a square in GF(p^2), (x, y) -> ((x - r)/s,
//   y / s^(3/2)) is an isomorphism of curves over GF(p^2) and A' is a model of E; when it is not,
//   A' is a model of the quadratic twist of E (the same x-line, the other group), not of E. So E
//   has up to six models (three points T, two signs of s), and every isomorphism over GF(p^2)
//   between two Montgomery models has this form. On the curves of the class of E0 all six belong
//   to E: their twists have Frobenius [p], p = -1 mod 8, and on a model of such a twist a point R
//   with x(2R) = 1 would have x(R) rational (x(-R) = x(R)^(p^2)) and y(R) = +-(x(R)^2 - 1)/2
//   rational too, a rational point of order 8 where the group has 2-part (Z/2)^2.
//
// The canonical model
//   The least A' of the models in fp2_cmp's order ((re, im) as integers in [0, p),
//   lexicographically); the isomorphism onto it is the least (r, s) in the same order (r first)
//   among the maps onto it. Several maps exist only for curves with extra automorphisms: j = 1728
//   (E0: r = 0, s = 1 and s = -1, the latter iota) and j = 0. Every model of a curve has the same
//   canonical model, and ec_isomorphism_vartime from E to its canonical model returns the same map
//   as ec_curve_canonical_vartime. E0's canonical model is E0 itself (A = 0 is the least
//   element), with the identity. Nothing here changes ec_normalize or the other routines: the
//   canonical model is computed on request.
//
// Representation
//   ec_isom_t (r, s): the map x -> (x - r)/s of x-lines, both affine field elements, s != 0. On a
//   projective point (X : Z) it gives (X - r Z : s Z); on full points it is the isomorphism
//   above (y scaled by s^(-3/2), one of two square roots: x-only data do not see which).
//
// Failure: the routines returning bool return false, writing nothing, when a curve is not a
// Montgomery curve (C = 0, or A = +-2C, singular) or, for ec_isomorphism_vartime, the curves are
// not isomorphic over GF(p^2) (different j-invariants, or quadratic twists of each other).
// Aliasing: outputs may be the same records as inputs.
// Timing: the searches are variable time, for public curves (their names say so); applying and
// inverting a map is constant time, so the points may be secret.
// Memory: no heap. Thread-safe: no state.
#pragma once

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

// The isomorphism x -> (x - r)/s of x-lines (see the file comment).
struct ec_isom_t {
  fp2_t r;
  fp2_t s;
};

// canonical = (A' : 1), the canonical model of E, and iso the isomorphism from E onto it (file
// comment). False, writing nothing, if E is not a Montgomery curve. Cost on a curve of the class:
// two square roots (of A^2 - 4C^2 and of (delta - A)^2 - 4C^2), one batched inversion and at most
// one square test (of the least candidate's s; the two models of r = 0 need none): 2.4 fp2_sqrt
// (measured). On other curves up to two square tests.
[[nodiscard]] ISO254_API bool ec_curve_canonical_vartime(ec_curve_t& canonical, ec_isom_t& iso,
                                                         const ec_curve_t& E);

// iso = the isomorphism from E1 onto E2 (the least (r, s), as for the canonical model), both
// Montgomery curves given as (A : C) with any scaling. False, writing nothing, if either is not a
// Montgomery curve or they are not isomorphic over GF(p^2). Cost: one square root (the roots of
// x^2 + A1 x + 1), one batched inversion and up to two square tests (1.4 fp2_sqrt measured, onto
// the canonical model); a second square root only when A2 = 0.
[[nodiscard]] ISO254_API bool ec_isomorphism_vartime(ec_isom_t& iso, const ec_curve_t& E1,
                                                     const ec_curve_t& E2);

// inv = the inverse of iso: x -> s x + r, i.e. (r, s) = (-r/s, 1/s). One inversion. Constant time.
ISO254_API void ec_isom_invert(ec_isom_t& inv, const ec_isom_t& iso);

// R = iso(P) = (X - r Z : s Z): points of the curve go to the curve, points of the twist to the
// twist, O to O. 2M. Constant time.
ISO254_API void ec_isom_apply(ec_point_t& R, const ec_isom_t& iso, const ec_point_t& P);

// out = iso applied to the three points of B (a basis goes to a basis with the same x(P - Q)
// relation). 6M. Constant time.
ISO254_API void ec_isom_apply_basis(ec_basis_t& out, const ec_isom_t& iso, const ec_basis_t& B);

}  // namespace iso254
