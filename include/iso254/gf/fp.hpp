// iso254/gf/fp.hpp: the base field GF(p), p = 2^126 * 3^78 * 13 - 1 (254 bits, p = 3 mod 4).
//
// Representation: fp_t is four uint64_t limbs, least significant first, holding a*R mod p
// (R = 2^256), always fully reduced below p, so equal elements have equal limbs. fp_set writes a
// raw limb pattern (meaning v*R^-1); convert a plain integer with fp_tomont.
// Aliasing: any output may be the same object as any input.
// Timing: constant time in every argument (no secret branches or memory indices) unless a comment
// says otherwise; the exponentiations branch only on their public exponent.
// Memory: nothing here allocates or fails. Inputs are assumed reduced (below p) unless stated;
// the checked mode (iso254/verify.hpp) stops on an input that is not.
//
// The hot operations (add, sub, neg, mul, sqr, predicates) are inline so that they fold into the
// curve and polynomial code.
#pragma once

#include <cstdint>

#include <iso254/gf/fp_lumo256.hpp>
#include <iso254/verify.hpp>

namespace iso254 {

struct fp_t {
  std::uint64_t limb[4];
};

namespace gf_detail {

// a < p as integers, the invariant of fp_t (for the checked mode; variable time). Compares from
// the top limb, which almost always decides.
inline bool below_p(const fp_t& a) {
  if (a.limb[3] != P3) return a.limb[3] < P3;
  if (a.limb[2] != P2) return a.limb[2] < P2;
  if (a.limb[1] != P1) return a.limb[1] < P1;
  return a.limb[0] < P0;
}
inline bool below_p(const fp_t& a, const fp_t& b) { return below_p(a) && below_p(b); }

// ISO254_VERIFY_FP("fn", a[, b]): in the checked mode, stops unless the fp_t inputs a (and b) of
// the operation fn are below p.
#define ISO254_VERIFY_FP(fn, ...)                                \
  ISO254_VERIFY_CHECK(::iso254::gf_detail::below_p(__VA_ARGS__), \
                      "fp_t input not fully reduced (below p) in " fn)

}  // namespace gf_detail

// The prime p as a raw limb pattern.
extern ISO254_API const fp_t p;

// fp_set: x = raw pattern v (limb 0 = v, others 0); no Montgomery conversion.
inline void fp_set(fp_t& x, std::uint64_t v) {
  x.limb[0] = v;
  x.limb[1] = 0;
  x.limb[2] = 0;
  x.limb[3] = 0;
}

// fp_mont_setone: x = R mod p, the field element 1.
ISO254_API void fp_mont_setone(fp_t& x);

// fp_set_small: x = v, the field element of the integer v, in Montgomery form (every 64-bit v is
// below p). Unlike fp_set, whose raw pattern 1 is not the element 1.
ISO254_API void fp_set_small(fp_t& x, std::uint64_t v);

// fp_copy: dst = src.
inline void fp_copy(fp_t& dst, const fp_t& src) { dst = src; }

// fp_is_equal: true iff all limbs are equal.
inline bool fp_is_equal(const fp_t& a, const fp_t& b) {
  ISO254_VERIFY_FP("fp_is_equal", a, b);
  const std::uint64_t w = (a.limb[0] ^ b.limb[0]) | (a.limb[1] ^ b.limb[1]) |
                          (a.limb[2] ^ b.limb[2]) | (a.limb[3] ^ b.limb[3]);
  return static_cast<bool>(1 - ((w | (0 - w)) >> 63));
}

// fp_is_zero: true iff all limbs are zero.
inline bool fp_is_zero(const fp_t& a) {
  ISO254_VERIFY_FP("fp_is_zero", a);
  const std::uint64_t w = a.limb[0] | a.limb[1] | a.limb[2] | a.limb[3];
  return static_cast<bool>(1 - ((w | (0 - w)) >> 63));
}

// fp_add: c = a + b mod p.
inline void fp_add(fp_t& c, const fp_t& a, const fp_t& b) {
  ISO254_VERIFY_FP("fp_add", a, b);
  fiat_p256_add(c.limb, a.limb, b.limb);
}

// fp_sub: c = a - b mod p.
inline void fp_sub(fp_t& c, const fp_t& a, const fp_t& b) {
  ISO254_VERIFY_FP("fp_sub", a, b);
  fiat_p256_sub(c.limb, a.limb, b.limb);
}

// fp_neg: c = -a mod p; -0 = 0.
inline void fp_neg(fp_t& c, const fp_t& a) {
  ISO254_VERIFY_FP("fp_neg", a);
  const std::uint64_t zero[4] = {0, 0, 0, 0};
  fiat_p256_sub(c.limb, zero, a.limb);
}

// fp_mul: c = a*b (the Montgomery product a*b*R^-1 of the representations).
inline void fp_mul(fp_t& c, const fp_t& a, const fp_t& b) {
  ISO254_VERIFY_FP("fp_mul", a, b);
  fiat_p256_mul(c.limb, a.limb, b.limb);
}

// fp_sqr: c = a^2.
inline void fp_sqr(fp_t& c, const fp_t& a) {
  ISO254_VERIFY_FP("fp_sqr", a);
  fiat_p256_square(c.limb, a.limb);
}

// fp_tomont: c = a*R mod p. Accepts ANY 256-bit pattern a (also a >= p) and returns the fully
// reduced Montgomery form of a mod p.
ISO254_API void fp_tomont(fp_t& c, const fp_t& a);

// fp_frommont: c = a*R^-1 mod p, the plain integer of a Montgomery form. Like fp_tomont it
// accepts any 256-bit pattern a; the result is fully reduced.
ISO254_API void fp_frommont(fp_t& c, const fp_t& a);

// fp_exp3div4: c = a^((p-3)/4). Fixed sequence of squarings and multiplications (an addition chain
// on unreduced products below 2p, reduced once at the end; fp_sqrt and fp_is_square run the same).
ISO254_API void fp_exp3div4(fp_t& c, const fp_t& a);

// fp_inv: a = a^(p-2) = a^-1, in place; 0 stays 0. Constant time: a fixed count of division
// steps (600 half-delta steps; 590 suffice for every input below 2^256), not an exponentiation.
ISO254_API void fp_inv(fp_t& a);

// fp_inv_vartime: the same value as fp_inv (0 stays 0), by division steps that stop as soon as
// the gcd is reached. Variable time: for public a only.
ISO254_API void fp_inv_vartime(fp_t& a);

// fp_is_square: true iff a^((p-1)/2) = 1 (false for 0).
ISO254_API bool fp_is_square(const fp_t& a);

// fp_sqrt: a = a^((p+1)/4), in place. For a square a this is the square root that is itself a
// square; for a non-square a the result s has s^2 = -a. No test is made.
ISO254_API void fp_sqrt(fp_t& a);

// MUL: c[0], c[1] = low and high words of the 128-bit product a*b.
ISO254_API void MUL(std::uint64_t c[2], std::uint64_t a, std::uint64_t b);

// mp_shiftr: x = floor(x / 2^shift) for the nwords-word number x, for every shift: words move by
// shift / 64 and bits by shift % 64, so a shift of 64 * nwords or more clears x and shift 0 leaves
// it unchanged. Returns the bit 0 x had on entry; nwords = 0 does nothing and returns 0.
// Constant time in x: the time depends on shift and nwords only.
ISO254_API std::uint64_t mp_shiftr(std::uint64_t* x, unsigned shift, unsigned nwords);

// mp_shiftl: x = x * 2^shift mod 2^(64 nwords) for every shift (bits leaving the top word are
// lost; a shift of 64 * nwords or more clears x, shift 0 leaves it unchanged). nwords = 0 does
// nothing. Constant time in x: the time depends on shift and nwords only.
ISO254_API void mp_shiftl(std::uint64_t* x, unsigned shift, unsigned nwords);

}  // namespace iso254
