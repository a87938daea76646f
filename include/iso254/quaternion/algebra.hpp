// iso254/quaternion/algebra.hpp: elements of the quaternion algebra B = (-1, -p) over Q, ramified
// at p and infinity, with i^2 = -1, j^2 = -p, k = ij = -ji; and its maximal order
// O0 = <1, i, (i + j)/2, (1 + k)/2> (the endomorphism ring of E0, iso254/ec/endomorphisms.hpp).
//
// Representation: quat_elem_t is (coord[0] + coord[1] i + coord[2] j + coord[3] k) / denom with
// integers of any size and denom > 0. Several records may stand for one element; the normal form
// (quat_elem_normalize) has gcd(denom, coord[0..3]) = 1, so that two elements are equal exactly
// when their normal forms have equal fields. Every routine here that writes an element writes it
// in normal form.
// Ownership: the caller owns every record, initialises it before use and finalises it afterwards.
// Aliasing: an output may be the same record as an input; each routine reads before it writes.
// Timing: variable time throughout (GMP arithmetic): for public data only.
// Errors: the routines that can receive an input they cannot handle (a zero denominator, the
// inverse of zero, coordinates of an element outside O0) return a [[nodiscard]] bool, false with
// the output untouched; the others take every valid record. In the checked mode (ISO254_VERIFY) a
// denominator <= 0 in a record read stops the routine.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/intbig/intbig.hpp>

namespace iso254 {

// (coord[0] + coord[1] i + coord[2] j + coord[3] k) / denom, denom > 0; i^2 = -1, j^2 = -p, k = ij.
struct quat_elem_t {
  ibz_t denom;
  ibz_t coord[4];
};

// quat_elem_init: x = 0 (0/1). quat_elem_finalize: release the five integers.
ISO254_API void quat_elem_init(quat_elem_t& x);
ISO254_API void quat_elem_finalize(quat_elem_t& x);
// quat_elem_copy: r = x, field by field.
ISO254_API void quat_elem_copy(quat_elem_t& r, const quat_elem_t& x);

// quat_elem_set: r = (c0 + c1 i + c2 j + c3 k) / denom in normal form (a negative denominator
// changes the sign of every coordinate). False, r untouched, if denom = 0.
[[nodiscard]] ISO254_API bool quat_elem_set(quat_elem_t& r, const ibz_t& denom, const ibz_t& c0,
                                            const ibz_t& c1, const ibz_t& c2, const ibz_t& c3);
// quat_elem_set_si: the same for machine words (tests, constants). False, r untouched, if
// denom = 0.
[[nodiscard]] ISO254_API bool quat_elem_set_si(quat_elem_t& r, std::int64_t denom, std::int64_t c0,
                                               std::int64_t c1, std::int64_t c2, std::int64_t c3);
// quat_elem_normalize: x in normal form: denom > 0 and gcd(denom, coord) = 1 (0 is 0/1). False, x
// untouched, if denom = 0 (a record written by hand); true otherwise.
[[nodiscard]] ISO254_API bool quat_elem_normalize(quat_elem_t& x);

// r = x + y, x - y, x * y, -x, and the conjugate conj(x) = (c0 - c1 i - c2 j - c3 k) / denom.
ISO254_API void quat_elem_add(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y);
ISO254_API void quat_elem_sub(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y);
ISO254_API void quat_elem_mul(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y);
ISO254_API void quat_elem_neg(quat_elem_t& r, const quat_elem_t& x);
ISO254_API void quat_elem_conj(quat_elem_t& r, const quat_elem_t& x);
// r = s * x for a rational s, resp. an integer s.
ISO254_API void quat_elem_scalar_mul(quat_elem_t& r, const ibq_t& s, const quat_elem_t& x);
ISO254_API void quat_elem_scalar_mul_ibz(quat_elem_t& r, const ibz_t& s, const quat_elem_t& x);
// quat_elem_inv: r = x^-1 = conj(x) / nrd(x). False, r untouched, if x = 0.
[[nodiscard]] ISO254_API bool quat_elem_inv(quat_elem_t& r, const quat_elem_t& x);

// The reduced norm nrd(x) = x conj(x) = (c0^2 + c1^2 + p c2^2 + p c3^2) / denom^2 and the reduced
// trace trd(x) = x + conj(x) = 2 c0 / denom, as canonical rationals.
ISO254_API void quat_elem_norm(ibq_t& norm, const quat_elem_t& x);
ISO254_API void quat_elem_trace(ibq_t& trace, const quat_elem_t& x);

// Whether x and y are the same element (whatever their denominators), resp. x = 0.
ISO254_API bool quat_elem_equal(const quat_elem_t& x, const quat_elem_t& y);
ISO254_API bool quat_elem_is_zero(const quat_elem_t& x);

// ---- O0 -----------------------------------------------------------------------------------------

// quat_elem_from_O0: r = c[0] + c[1] i + c[2] (i + j)/2 + c[3] (1 + k)/2.
ISO254_API void quat_elem_from_O0(quat_elem_t& r, const ibz_t (&c)[4]);
// quat_elem_to_O0: the coordinates of x on O0's basis, inverse of quat_elem_from_O0. False, c
// untouched, if x is not in O0.
[[nodiscard]] ISO254_API bool quat_elem_to_O0(ibz_t (&c)[4], const quat_elem_t& x);
// Whether x lies in O0: with x = (a + b i + c j + d k)/2 (integers), a = d and b = c (mod 2).
ISO254_API bool quat_elem_is_in_O0(const quat_elem_t& x);

}  // namespace iso254
