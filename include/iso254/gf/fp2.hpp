// iso254/gf/fp2.hpp: the quadratic extension GF(p^2) = GF(p)[i] / (i^2 + 1).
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

#include <iso254/gf/fp.hpp>

namespace iso254 {

struct fp2_t {
  fp_t re;
  fp_t im;
};

namespace gf_detail {

// Both halves below p (for the checked mode; variable time).
inline bool below_p(const fp2_t& a) { return below_p(a.re) && below_p(a.im); }
inline bool below_p(const fp2_t& a, const fp2_t& b) { return below_p(a) && below_p(b); }

// ISO254_VERIFY_FP2("fn", a[, b]): in the checked mode, stops unless both halves of the fp2_t
// inputs a (and b) of the operation fn are below p. The operations built on the fp_t ones are
// checked by those.
#define ISO254_VERIFY_FP2(fn, ...)                               \
  ISO254_VERIFY_CHECK(::iso254::gf_detail::below_p(__VA_ARGS__), \
                      "fp2_t input not fully reduced (both halves below p) in " fn)

}  // namespace gf_detail

// fp2_set: x.re = raw v (fp_set), x.im = 0; no Montgomery conversion.
inline void fp2_set(fp2_t& x, std::uint64_t v) {
  fp_set(x.re, v);
  fp_set(x.im, 0);
}

// fp2_set_small: x = re + i*im for 64-bit integers re and im, in Montgomery form (fp_set_small
// on each half; im = 0 by default).
ISO254_API void fp2_set_small(fp2_t& x, std::uint64_t re, std::uint64_t im = 0);

// fp2_set_one: x = 1 (re = Montgomery one, im = 0). Unlike fp2_set(x, 1), which is a raw pattern.
ISO254_API void fp2_set_one(fp2_t& x);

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

namespace gf_detail {

// Sums below 2p (no reduction): r = a + b for a, b below p; r = a + p - b.
inline void add_lazy(std::uint64_t r[4], const fp_t& a, const fp_t& b) {
  std::uint64_t c = 0;
  r[0] = addc(a.limb[0], b.limb[0], c);
  r[1] = addc(a.limb[1], b.limb[1], c);
  r[2] = addc(a.limb[2], b.limb[2], c);
  r[3] = addc(a.limb[3], b.limb[3], c);
}

inline void sub_lazy(std::uint64_t r[4], const fp_t& a, const fp_t& b) {
  std::uint64_t c = 0, br = 0;
  const std::uint64_t t0 = addc(a.limb[0], P0, c);
  const std::uint64_t t1 = addc(a.limb[1], P1, c);
  const std::uint64_t t2 = addc(a.limb[2], P2, c);
  const std::uint64_t t3 = addc(a.limb[3], P3, c);
  r[0] = subb(t0, b.limb[0], br);
  r[1] = subb(t1, b.limb[1], br);
  r[2] = subb(t2, b.limb[2], br);
  r[3] = subb(t3, b.limb[3], br);
}

// p^2 as eight limbs.
inline constexpr std::uint64_t P_SQUARED[8] = {
    0x0000000000000001ULL, 0x8000000000000000ULL, 0xb78fa2f000c474edULL, 0x3fb08a28546e3522ULL,
    0x90ab5a84d0450615ULL, 0xb340e0591d6870adULL, 0x99c982dd37d973c2ULL, 0x064c70942f2576d2ULL};

// The lazy-reduction routes in C on the selected core. fp2_sqr always takes its route; fp2_mul
// takes it on the portable backend (the bmi2 backend runs the same formulas as one assembly
// block, which keeps the double-width values in registers).
// fp2_mul_lazy: three double-width products and two reductions; re = a.re*b.re - a.im*b.im + p^2
// under a mask when negative, im = (a.re + a.im)(b.re + b.im) - a.re*b.re - a.im*b.im.
inline void fp2_mul_lazy(fp2_t& c, const fp2_t& a, const fp2_t& b) {
  std::uint64_t sa[4], sb[4], t0[8], t1[8], t2[8];
  add_lazy(sa, a.re, a.im);  // < 2p
  add_lazy(sb, b.re, b.im);
  lumo_core::mul_wide(t0, a.re.limb, b.re.limb);
  lumo_core::mul_wide(t1, a.im.limb, b.im.limb);
  lumo_core::mul_wide(t2, sa, sb);
  // im: t2 - t0 - t1 = a.re*b.im + a.im*b.re, below 2p^2.
  std::uint64_t br = 0;
  for (int i = 0; i < 8; ++i) t2[i] = subb(t2[i], t0[i], br);
  br = 0;
  for (int i = 0; i < 8; ++i) t2[i] = subb(t2[i], t1[i], br);
  // re: t0 - t1, plus p^2 if negative (mask), so in [0, p^2).
  br = 0;
  for (int i = 0; i < 8; ++i) t0[i] = subb(t0[i], t1[i], br);
  const std::uint64_t mask = value_barrier(0 - br);
  std::uint64_t cy = 0;
  for (int i = 0; i < 8; ++i) t0[i] = addc(t0[i], P_SQUARED[i] & mask, cy);
  lumo_core::redc(c.re.limb, t0);
  lumo_core::redc(c.im.limb, t2);
}

// fp2_sqr_lazy: re = (a.re + a.im)(a.re + p - a.im), im = (2*a.re)*a.im: two Montgomery products
// on unreduced factors below 2p (their product is below 2^256 * p, so the result is canonical).
inline void fp2_sqr_lazy(fp2_t& c, const fp2_t& a) {
  std::uint64_t s[4], d[4], r2[4];
  add_lazy(s, a.re, a.im);
  sub_lazy(d, a.re, a.im);
  add_lazy(r2, a.re, a.re);
  lumo_core::mul(c.im.limb, r2, a.im.limb);
  lumo_core::mul(c.re.limb, s, d);
}

}  // namespace gf_detail

// fp2_mul: c = a*b = (a.re*b.re - a.im*b.im) + i*((a.re + a.im)(b.re + b.im) - a.re*b.re - a.im*b.im).
// Three double-width products and two reductions (lazy reduction; the result is the canonical
// one, bit for bit that of three reduced Montgomery products).
inline void fp2_mul(fp2_t& c, const fp2_t& a, const fp2_t& b) {
  ISO254_VERIFY_FP2("fp2_mul", a, b);
#if ISO254_GF_BMI2
  static_assert(sizeof(fp2_t) == 8 * sizeof(std::uint64_t), "fp2_t is eight packed limbs");
  lumo_bmi2::fp2_mul(c.re.limb, a.re.limb, b.re.limb);
#else
  gf_detail::fp2_mul_lazy(c, a, b);
#endif
}

// fp2_sqr: c = a^2 = (a.re + a.im)(a.re - a.im) + i*(2*a.re*a.im). Two Montgomery products on
// unreduced factors below 2p; canonical result.
inline void fp2_sqr(fp2_t& c, const fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_sqr", a);
  gf_detail::fp2_sqr_lazy(c, a);
}

// fp2_inv: a = a^-1 = conj(a) / (re^2 + im^2), in place; 0 stays 0. One fp_inv.
ISO254_API void fp2_inv(fp2_t& a);

// fp2_inv_vartime: the same value as fp2_inv, over fp_inv_vartime. Variable time: for public a
// only.
ISO254_API void fp2_inv_vartime(fp2_t& a);

// fp2_is_square: true iff the norm re^2 + im^2 is a square in GF(p); false for 0.
ISO254_API bool fp2_is_square(const fp2_t& a);

// fp2_sqrt: a = a square root of a, in place, when a is a square (a non-square gives a
// meaningless value). Root choice: for im = 0 and re a square in GF(p): (sqrt(re), 0); for im = 0
// otherwise: (0, sqrt(-re)); else x0 = sqrt((re + d)/2) (or (re - d)/2 if that is not a square),
// d = sqrt(re^2 + im^2), result (x0, im / (2*x0)); sqrt is fp_sqrt. Variable time.
ISO254_API void fp2_sqrt(fp2_t& a);

// fp2_frob: c = a^p = re - i*im.
ISO254_API void fp2_frob(fp2_t& c, const fp2_t& a);

// fp2_tomont: fp_tomont on both halves (any 256-bit patterns accepted).
ISO254_API void fp2_tomont(fp2_t& c, const fp2_t& a);

// fp2_frommont: fp_frommont on both halves (any 256-bit patterns accepted).
ISO254_API void fp2_frommont(fp2_t& c, const fp2_t& a);

// fp2_non_residue: the fixed non-square 2 + i (its norm 5 is not a square mod p).
ISO254_API fp2_t fp2_non_residue();

// fp2_cmp: 1, -1 or 0 by the lexicographic order of (re, im) as plain integers in [0, p).
// Variable time.
ISO254_API int fp2_cmp(const fp2_t& a, const fp2_t& b);

}  // namespace iso254
