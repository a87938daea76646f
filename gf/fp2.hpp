// gf/fp2.hpp: the quadratic extension GF(p^2) = GF(p)[i] / (i^2 + 1).
//
// Representation: fp2_t is two fp_t, re then im, standing for re + i*im; both halves follow the
// rules of fp_t (Montgomery form, fully reduced), so equal elements have equal limbs.
// fp2_set writes raw patterns like fp_set.
// Aliasing: any output may be the same object as any input.
// Timing: constant time in every argument, except fp2_sqrt and fp2_cmp (variable time: use them on
// public data only).
// Memory: nothing here allocates or fails.
#pragma once

#include <cstdint>

#include "gf/fp.hpp"

namespace iso254 {

struct fp2_t {
  fp_t re;
  fp_t im;
};

// fp2_set: x.re = raw v (fp_set), x.im = 0; no Montgomery conversion.
inline void fp2_set(fp2_t& x, std::uint64_t v) {
  fp_set(x.re, v);
  fp_set(x.im, 0);
}

// fp2_copy: dst = src.
inline void fp2_copy(fp2_t& dst, const fp2_t& src) { dst = src; }

// fp2_is_zero: true iff both halves are zero (both are evaluated).
inline bool fp2_is_zero(const fp2_t& a) {
  return static_cast<bool>(static_cast<unsigned>(fp_is_zero(a.re)) &
                           static_cast<unsigned>(fp_is_zero(a.im)));
}

// fp2_is_equal: true iff both halves are equal (both are evaluated).
inline bool fp2_is_equal(const fp2_t& a, const fp2_t& b) {
  return static_cast<bool>(static_cast<unsigned>(fp_is_equal(a.re, b.re)) &
                           static_cast<unsigned>(fp_is_equal(a.im, b.im)));
}

// fp2_add: c = a + b.
inline void fp2_add(fp2_t& c, const fp2_t& a, const fp2_t& b) {
  fp_add(c.re, a.re, b.re);
  fp_add(c.im, a.im, b.im);
}

// fp2_sub: c = a - b.
inline void fp2_sub(fp2_t& c, const fp2_t& a, const fp2_t& b) {
  fp_sub(c.re, a.re, b.re);
  fp_sub(c.im, a.im, b.im);
}

// fp2_neg: c = -a.
inline void fp2_neg(fp2_t& c, const fp2_t& a) {
  fp_neg(c.re, a.re);
  fp_neg(c.im, a.im);
}

// fp2_mul: c = a*b = (a.re*b.re - a.im*b.im) + i*((a.re + a.im)(b.re + b.im) - a.re*b.re - a.im*b.im).
void fp2_mul(fp2_t& c, const fp2_t& a, const fp2_t& b);

// fp2_sqr: c = a^2 = (a.re + a.im)(a.re - a.im) + i*(2*a.re*a.im).
void fp2_sqr(fp2_t& c, const fp2_t& a);

// fp2_inv: a = a^-1 = conj(a) / (re^2 + im^2), in place; 0 stays 0.
void fp2_inv(fp2_t& a);

// fp2_is_square: true iff the norm re^2 + im^2 is a square in GF(p); false for 0.
bool fp2_is_square(const fp2_t& a);

// fp2_sqrt: a = a square root of a, in place, when a is a square (a non-square gives a
// meaningless value). Root choice: for im = 0 and re a square in GF(p): (sqrt(re), 0); for im = 0
// otherwise: (0, sqrt(-re)); else x0 = sqrt((re + d)/2) (or (re - d)/2 if that is not a square),
// d = sqrt(re^2 + im^2), result (x0, im / (2*x0)); sqrt is fp_sqrt. Variable time.
void fp2_sqrt(fp2_t& a);

// fp2_frob: c = a^p = re - i*im.
void fp2_frob(fp2_t& c, const fp2_t& a);

// fp2_tomont: fp_tomont on both halves (any 256-bit patterns accepted).
void fp2_tomont(fp2_t& c, const fp2_t& a);

// fp2_frommont: fp_frommont on both halves.
void fp2_frommont(fp2_t& c, const fp2_t& a);

// fp2_non_residue: the fixed non-square 2 + i (its norm 5 is not a square mod p).
fp2_t fp2_non_residue();

// fp2_cmp: 1, -1 or 0 by the lexicographic order of (re, im) as plain integers in [0, p).
// Variable time.
int fp2_cmp(const fp2_t& a, const fp2_t& b);

}  // namespace iso254
