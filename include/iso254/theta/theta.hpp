// iso254/theta/theta.hpp: theta coordinates of level 2 on elliptic curves and on abelian surfaces,
// and the conversions between them and Montgomery x-coordinates.
//
// Dimension one
//   A level-2 theta structure on a Montgomery curve E is fixed by a basis (U, V) of E[4]: its two
//   coordinates are the Moebius functions of x
//     theta0 = lambda (x - x(U)),  theta1 = x - x(U + [2]V),  lambda = (x(V) - x(U + [2]V)) / (x(V) - x(U)),
//   so that U maps to (0 : 1), U + [2]V to (1 : 0), V to (1 : 1) and O to the theta-null
//   (lambda : 1). Translation by [2]U changes the sign of theta1, translation by [2]V swaps the
//   two coordinates. A theta-null (a : b) is the curve y^2 = x^3 + A x^2 + x with
//   A = -2 (a^4 + b^4) / (a^4 - b^4) in the model theta = (a (x - 1) : b (x + 1)), so that
//   x = (a theta1 + b theta0) / (a theta1 - b theta0).
//   theta_structure_1_t stores the structure as theta0 = a0 X - b0 Z, theta1 = a1 X - b1 Z on a
//   projective x = (X : Z).
//
// Dimension two
//   theta_point_t holds (theta_00 : theta_10 : theta_01 : theta_11), the coordinate of index
//   (i1, i2) at position i1 + 2 i2. On a product E1 x E2 with structures S1, S2 the product
//   structure is theta_{i1 i2}(P1, P2) = theta_{i1}(P1) theta_{i2}(P2): its theta-null is a
//   rank-one tensor, theta_00 theta_11 = theta_10 theta_01.
//   A point of E1 x E2 is ec_pair_t, two x-only points: level-2 theta functions are even in each
//   factor, so the theta coordinates of (P1, P2) need x(P1) and x(P2) only.
//   Even theta constants: for a theta-null t and chi, i in (Z/2)^2 with chi . i = 0,
//   U_{chi,i} = sum_s (-1)^{chi . s} t_s t_{s + i}. Ten of them; U_{(1,1),(1,1)} = 0 exactly on a
//   product structure, and a surface in theta coordinates is a product of elliptic curves when one
//   of the ten vanishes (then a fixed symplectic change of coordinates moves the zero to (1,1),(1,1)).
//
// Aliasing: outputs may be the same records as inputs. Timing: constant time, except where a
// routine's name says vartime. Memory: no heap. Failure: the routines returning bool write zero
// records and return false on the inputs their contracts name.
#pragma once

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

struct theta_point_t {
  fp2_t c[4];  // theta_{i1 i2} at c[i1 + 2 i2]
};

struct ec_pair_t {
  ec_point_t P1;  // x-only point of E1
  ec_point_t P2;  // x-only point of E2
};

// theta0 = a0 X - b0 Z, theta1 = a1 X - b1 Z (file comment).
struct theta_structure_1_t {
  fp2_t a0, b0, a1, b1;
};

// S = the theta structure given by the basis B = (x(U), x(V), x(U - V)) of E[4] (file comment);
// x(U + [2]V) = x((U - V) - V) comes from one differential addition, so the curve is not needed.
// False, writing zero, if B does not give one: x(U), x(U + [2]V), x(V) not three distinct finite
// values, or x(U) = 0 (U, V not a basis of E[4]). Cost: one ec_add and two inversions. Constant
// time.
[[nodiscard]] ISO254_API bool theta_structure_1_from_4_torsion(theta_structure_1_t& S,
                                                               const ec_basis_t& B);

// th = (theta0(P) : theta1(P)) for an x-only point P (O included: the theta-null). 4M.
ISO254_API void theta_1_from_x(fp2_t th[2], const theta_structure_1_t& S, const ec_point_t& P);

// T = the product theta coordinates of (P1, P2) for the structures S1 on E1 and S2 on E2. 12M.
ISO254_API void theta_product_point(theta_point_t& T, const theta_structure_1_t& S1,
                                    const theta_structure_1_t& S2, const ec_pair_t& P);

// E = the Montgomery curve (A : C) = (-2 (a^4 + b^4) : a^4 - b^4) of the theta-null (a : b), and
// P = x of the point with theta coordinates th on it: (a th1 + b th0 : a th1 - b th0). A null with
// a^4 = b^4 (no elliptic curve) gives C = 0. Cost 6M + 4S.
ISO254_API void theta_1_to_montgomery(ec_curve_t& E, const fp2_t null[2]);
ISO254_API void theta_1_point_to_x(ec_point_t& P, const fp2_t null[2], const fp2_t th[2]);

// The index (0 to 9) of the first vanishing even theta constant of the theta-null t, in the order
// (chi, i) = (0,0), (0,1), (0,2), (0,3), (1,0), (1,2), (2,0), (2,1), (3,0), (3,3) (chi and i as
// two-bit integers, bit 0 the first coordinate), or -1 if none vanishes: the surface is not a
// product in this structure. Variable time (for public theta-nulls).
ISO254_API int theta_vanishing_even_constant_vartime(const theta_point_t& t);

// T = the coordinates of T in the structure that the fixed symplectic change of coordinates for
// the vanishing constant index (as returned above, 0 to 9) makes a product structure. The same
// change, applied to the theta-null and to points, takes the null to a rank-one tensor. Constant
// time in T and index (the ten changes computed, one kept by masks).
ISO254_API void theta_split_coordinates(theta_point_t& T, const theta_point_t& in, int index);

// In a product structure (null rank one): E1 and E2 = the Montgomery curves of the two factors,
// from null1 = (t_00 : t_10) and null2 = (t_00 : t_01). For a point: P = its two x-coordinates,
// read from (t_00 : t_10) or, if both vanish, (t_01 : t_11) for the first factor, and (t_00 : t_01)
// or (t_10 : t_11) for the second (masked selections: constant time).
ISO254_API void theta_product_split_curves(ec_curve_t& E1, ec_curve_t& E2,
                                           const theta_point_t& null);
ISO254_API void theta_product_split_point(ec_pair_t& P, const theta_point_t& null,
                                          const theta_point_t& T);

}  // namespace iso254
