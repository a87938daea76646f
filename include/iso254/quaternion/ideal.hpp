// iso254/quaternion/ideal.hpp: left ideals of the maximal order O0 (iso254/quaternion/algebra.hpp):
// construction, norm, products, equality and equivalence.
//
// Representation: quat_left_ideal_t is a lattice in normal form (iso254/quaternion/lattice.hpp)
// whose left order is O0, with its reduced norm as a canonical positive rational: nrd(I) =
// sqrt([O0 : I]) (the generalised index, covolume(I) / covolume(O0)), the gcd of the reduced
// norms of I's elements; an integer exactly when I is integral (I ⊂ O0).
// Every routine writing an ideal writes both fields consistently; every routine reading one
// assumes that.
// Ownership, aliasing: as in algebra.hpp (caller-owned records, outputs may alias inputs).
// Timing: variable time (GMP arithmetic), for public data.
// Memory: GMP integers on the heap, released before the return.
// Errors: false, with the output untouched, for input that makes no left O0-ideal of the stated
// kind (a lattice whose left order is not O0, an alpha outside O0, N <= 0, a norm that is not the
// expected one, factors of a product whose orders do not match).
#pragma once

#include <iso254/config.hpp>
#include <iso254/intbig/intbig.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/lattice.hpp>

namespace iso254 {

// A left ideal of O0 = <1, i, (i + j)/2, (1 + k)/2>: its lattice and its reduced norm (a positive
// canonical rational; an integer for integral ideals).
struct quat_left_ideal_t {
  quat_lattice_t lattice;
  ibq_t norm;
};

// quat_left_ideal_init: I = O0 (norm 1). quat_left_ideal_finalize: release.
ISO254_API void quat_left_ideal_init(quat_left_ideal_t& I);
ISO254_API void quat_left_ideal_finalize(quat_left_ideal_t& I);
ISO254_API void quat_left_ideal_copy(quat_left_ideal_t& r, const quat_left_ideal_t& I);

// quat_lattice_norm_over_O0: norm = sqrt(covolume(L) / covolume(O0)) = sqrt(4 covolume(L)), the
// reduced norm of a left O0-ideal with lattice L (read from the Hermite diagonal). False, norm
// untouched, if that is not a rational square (L is then no O0-ideal). The left order is not
// checked (quat_left_ideal_from_lattice does).
[[nodiscard]] ISO254_API bool quat_lattice_norm_over_O0(ibq_t& norm, const quat_lattice_t& L);
// quat_left_ideal_from_lattice: I = L with its norm. False, I untouched, if O0 L is not inside L
// (the left order of L is then not O0; O0 being maximal, O0 L ⊂ L makes it O0).
[[nodiscard]] ISO254_API bool quat_left_ideal_from_lattice(quat_left_ideal_t& I,
                                                           const quat_lattice_t& L);
// quat_left_ideal_create: I = O0 alpha + O0 N, the integral ideal of norm gcd(nrd(alpha), N) that
// a primitive alpha gives (alpha divisible by no prime factor of that gcd in O0). False, I
// untouched, if alpha is not in O0, N <= 0, or the ideal's norm is not gcd(nrd(alpha), N) (an
// alpha that is not primitive, alpha = 0 included).
[[nodiscard]] ISO254_API bool quat_left_ideal_create(quat_left_ideal_t& I, const quat_elem_t& alpha,
                                                     const ibz_t& N);
// quat_left_ideal_mul: r = I J for a lattice J whose left order is the right order of I; then r
// is a left O0-ideal of norm nrd(I) nrd(J) (nrd(J) relative to its left order). False, r
// untouched, if the orders differ. Both orders are computed (quat_lattice_right_order, _left_order:
// each some four Hermite forms and three intersections); quat_lattice_mul is the product alone.
[[nodiscard]] ISO254_API bool quat_left_ideal_mul(quat_left_ideal_t& r, const quat_left_ideal_t& I,
                                                  const quat_lattice_t& J);
// quat_left_ideal_mul_elem: r = I beta for beta != 0 (norm nrd(I) nrd(beta)). False, r untouched,
// if beta = 0.
[[nodiscard]] ISO254_API bool quat_left_ideal_mul_elem(quat_left_ideal_t& r,
                                                       const quat_left_ideal_t& I,
                                                       const quat_elem_t& beta);
// quat_left_ideal_right_order: r = the right order of I (a maximal order).
ISO254_API void quat_left_ideal_right_order(quat_lattice_t& r, const quat_left_ideal_t& I);

// Whether I = J (equal lattices).
ISO254_API bool quat_left_ideal_equal(const quat_left_ideal_t& I, const quat_left_ideal_t& J);
// quat_left_ideal_equivalent: whether J = I beta for some beta in B (I and J are in the same left
// ideal class, their right orders isomorphic). Method: such a beta lies in I^-1 J, so
// gamma = nrd(I) beta lies in K = conj(I) J, of reduced norm nrd(K) = nrd(I) nrd(J); K holds an
// element of that norm exactly when I ~ J. The norm form nrd(x) / nrd(K) of K is LLL-reduced and
// its vectors of value 1 enumerated (Fincke-Pohst); each candidate beta = gamma / nrd(I) is
// checked by J = I beta. True with such a beta; false, beta untouched, if there is none.
[[nodiscard]] ISO254_API bool quat_left_ideal_equivalent(quat_elem_t& beta,
                                                         const quat_left_ideal_t& I,
                                                         const quat_left_ideal_t& J);

}  // namespace iso254
