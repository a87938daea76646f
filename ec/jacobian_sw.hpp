// Jacobian arithmetic on the short-Weierstrass form of the Montgomery curve, for the discrete
// logarithms (not part of the public interface).
//
// The change of variable u = x + A/3 turns y^2 = x^3 + A x^2 + x into y^2 = u^3 + a4 u + b with
// a4 = 1 - A^2/3. A jac_point_t (U : Y : Z) of this file stands for (U/Z^2, Y/Z^3) on that form; the
// doubling no longer needs the x^2 term and the additions need no curve constant, so the formulas
// here are cheaper than DBL / ADD / TPL (which keep their own representatives). The logarithms
// shift their lifted points once, work here throughout and only read digits back, which do not
// depend on the model.
//
// Infinity: every triple with Z = 0 is the point at infinity; the routines that produce it from a
// finite input write the canonical (0 : 1 : 0) (jac_init), except a doubling of a point of order 2,
// which leaves (X : Y : 0) with X != 0, also infinity (as DBL does). Inputs with Z = 0 are taken as
// infinity whatever X and Y.
// Aliasing: outputs may be the same records as inputs.
// Timing: variable time (branches on zero tests of public point data). Memory: no heap.
#pragma once

#include <cstddef>

#include <iso254/ec/jacobian.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_detail {

// The short-Weierstrass form of y^2 = x^3 + A x^2 + x.
struct sw_curve_t {
  fp2_t A3;         // A / 3: u = x + A3
  fp2_t a4;         // 1 - A^2 / 3
  bool a4_is_one;   // A = 0 (the start curve): a4 Z^4 is a square, no multiplication
};
sw_curve_t make_sw_curve(const fp2_t& A);

// Q = P moved to the short-Weierstrass model: U = X + (A/3) Z^2 (1M + 1S).
void sw_from_montgomery(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c);

// A finite point in affine form (x, y), or the point at infinity (inf true; x, y unused).
struct sw_affine_t {
  fp2_t x, y;
  bool inf;
};

// Q = T as the Jacobian (x : y : 1), or the canonical infinity.
void sw_set_affine(jac_point_t& Q, const sw_affine_t& T);

// out[k] = P[k] in affine form for k < n, with one inversion for all of them (fp2_inv_batch);
// points at infinity are marked (x = y = 0). scratch holds 2 n elements. out must not overlap P.
void sw_to_affine(sw_affine_t* out, const jac_point_t* const* P, std::size_t n, fp2_t* scratch);

// Q = [2]P (1M + 8S; 2M + 8S when a4 != 1).
void sw_dbl(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c);

// Repeated doubling in modified Jacobian coordinates: T = a4 Z^4 is carried along, which makes
// each doubling 3M + 5S. out[k * stride] = [2^(k+1)]P for k < count (out may hold P).
void sw_dbl_chain(jac_point_t* out, std::ptrdiff_t stride, const jac_point_t& P, int count,
                  const sw_curve_t& c);

// R = P + Q (11M + 5S). P = Q doubles, P = -Q gives the canonical infinity, an input at infinity
// gives a copy of the other one.
void sw_add(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const sw_curve_t& c);

// R = P - Q (sw_add of the negation).
void sw_sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const sw_curve_t& c);

// Mixed addition R = P + T and subtraction R = P - T with an affine T (7M + 4S); special cases as
// sw_add.
void sw_madd(jac_point_t& R, const jac_point_t& P, const sw_affine_t& T, const sw_curve_t& c);
void sw_msub(jac_point_t& R, const jac_point_t& P, const sw_affine_t& T, const sw_curve_t& c);

// Q = [3]P (5M + 10S; 6M + 10S when a4 != 1). [3]P = 0 and P at infinity give the canonical
// infinity.
void sw_tpl(jac_point_t& Q, const jac_point_t& P, const sw_curve_t& c);

}  // namespace iso254::ec_detail
