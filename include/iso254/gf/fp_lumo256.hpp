// iso254/gf/fp_lumo256.hpp: the Montgomery core of GF(p), p = 2^126 * 3^78 * 13 - 1.
// Names (docs/names.md): lumo256 is this core's name; the fiat_p256_ prefix and the parameter names
// follow the interface of the field code fiat-crypto generates for P-256, but p is not P-256's
// prime and no code here comes from that tool.
//
// Representation: an element is four saturated uint64_t limbs, least significant first. The
// Montgomery operations take and return a*R mod p with R = 2^256, fully reduced below p.
// Aliasing: every output may be the same array as any input (inputs are read before writing).
// Timing: constant time: everything here is straight-line, branch-free and free of secret memory
// indices.
// Memory: nothing allocates or fails.
//
// Reduction. p = -1 (mod 2^64), so the Montgomery word constant -p^-1 mod 2^64 is 1 and the
// quotient digit of each reduction step is the low accumulator word itself. p + 1 =
// 2^126 * 3^78 * 13 has limbs (0, 2^62, P2, P3), so adding q*p = q*(p + 1) - q clears the low
// word exactly and costs two 64x64 multiplications (q*P2, q*P3) plus a shift (q*2^62).
//
// Backends. Two cores implement the same functions and give bit-identical results:
//   lumo_portable: unsigned __int128 products, add/subtract with carry (ADC/SBB intrinsics on
//                  x86-64, __int128 elsewhere), any 64-bit GCC/Clang target;
//   lumo_bmi2:     x86-64 inline assembly with MULX/ADCX/ADOX (needs a CPU with BMI2 and ADX).
// iso254/config.hpp, generated when the library is configured (ISO254_BACKEND), sets
// ISO254_GF_BMI2 to 1 when the bmi2 core is selected; the fiat_p256_* entry points then dispatch
// to it. Both cores are always declared (the bmi2 one on x86-64 only) so that tests can compare
// them in one binary. Each core has
//   mul_wide(t[8], a, b), sqr_wide(t[8], a): the double-width product (t must not alias a, b);
//   redc(out, t[8]): t * 2^-256 mod p, fully reduced, for any t below 2^256 * p;
//   mul(out, a, b), square(out, a): Montgomery products, fully reduced; both also accept
//   unreduced inputs below 2p (the lazy GF(p^2) squaring relies on it for mul);
//   mul_lazy(out, a, b), square_lazy(out, a): the same without the final subtraction: inputs
//   below 2p, output below 2p and congruent to the reduced result, which one subtraction of p
//   under a mask (gf_detail::reduce_once) turns into it bit for bit. The bound holds because
//   4p < 2^256 (see the portable mul_lazy). square_n_lazy(x, n): n >= 1 such squarings in place
//   (the bmi2 core keeps x in registers between them). Internal: the exponentiation chains of
//   GF(p) run on them and reduce once at the end; no public fp_t holds such a value;
//   add(out, a, b), sub(out, a, b): a + b and a - b mod p for a, b below p.
// The bmi2 core also has fp2_mul(out, a, b) on eight-word GF(p^2) elements (re limbs, then im
// limbs): the whole lazy-reduction GF(p^2) product as one assembly block.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace iso254 {

using fiat_p256_uint1 = unsigned char;
using fiat_p256_int1 = signed char;

namespace gf_detail {

// p, limbs least significant first.
inline constexpr std::uint64_t P0 = 0xffffffffffffffffULL;
inline constexpr std::uint64_t P1 = 0x3fffffffffffffffULL;
inline constexpr std::uint64_t P2 = 0xa4382e87ff9dc589ULL;
inline constexpr std::uint64_t P3 = 0x2827baebd5c8e56eULL;

__extension__ typedef unsigned __int128 u128;

// Value barrier: hides a mask from the optimiser so that selections stay branch-free.
inline std::uint64_t value_barrier(std::uint64_t x) {
  __asm__("" : "+r"(x));
  return x;
}

// Add with carry / subtract with borrow on words; carry and borrow are 0 or 1. On x86-64 the
// intrinsics compile to ADC/SBB (baseline instructions, no BMI2/ADX needed).
inline std::uint64_t addc(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
#if defined(__x86_64__)
  unsigned long long out;
  carry = _addcarry_u64(static_cast<unsigned char>(carry), a, b, &out);
  return out;
#else
  const u128 s = static_cast<u128>(a) + b + carry;
  carry = static_cast<std::uint64_t>(s >> 64);
  return static_cast<std::uint64_t>(s);
#endif
}

inline std::uint64_t subb(std::uint64_t a, std::uint64_t b, std::uint64_t& borrow) {
#if defined(__x86_64__)
  unsigned long long out;
  borrow = _subborrow_u64(static_cast<unsigned char>(borrow), a, b, &out);
  return out;
#else
  const u128 d = static_cast<u128>(a) - b - borrow;
  borrow = static_cast<std::uint64_t>(d >> 127);
  return static_cast<std::uint64_t>(d);
#endif
}

// out = a - p if that does not borrow, else a (a < 2p < 2^255).
inline void reduce_once(std::uint64_t out[4], std::uint64_t t0, std::uint64_t t1, std::uint64_t t2,
                        std::uint64_t t3) {
  std::uint64_t br = 0;
  const std::uint64_t s0 = subb(t0, P0, br);
  const std::uint64_t s1 = subb(t1, P1, br);
  const std::uint64_t s2 = subb(t2, P2, br);
  const std::uint64_t s3 = subb(t3, P3, br);
  // mask = all ones if the subtraction borrowed (keep t), else zero (keep s).
  const std::uint64_t mask = value_barrier(0 - br);
  out[0] = (t0 & mask) | (s0 & ~mask);
  out[1] = (t1 & mask) | (s1 & ~mask);
  out[2] = (t2 & mask) | (s2 & ~mask);
  out[3] = (t3 & mask) | (s3 & ~mask);
}

}  // namespace gf_detail

// ---------------------------------------------------------------------------------------------
// Portable core.
namespace lumo_portable {

using gf_detail::addc;
using gf_detail::u128;

inline void mul64(std::uint64_t& lo, std::uint64_t& hi, std::uint64_t a, std::uint64_t b) {
  const u128 t = static_cast<u128>(a) * b;
  lo = static_cast<std::uint64_t>(t);
  hi = static_cast<std::uint64_t>(t >> 64);
}

// (w0..w4) += x * (b0..b3), with w4 the new top word (the sum fits in five words).
inline void mul_add_row(std::uint64_t& w0, std::uint64_t& w1, std::uint64_t& w2, std::uint64_t& w3,
                        std::uint64_t& w4, std::uint64_t x, const std::uint64_t b[4]) {
  std::uint64_t l0, h0, l1, h1, l2, h2, l3, h3;
  mul64(l0, h0, x, b[0]);
  mul64(l1, h1, x, b[1]);
  mul64(l2, h2, x, b[2]);
  mul64(l3, h3, x, b[3]);
  std::uint64_t c = 0;
  w0 = addc(w0, l0, c);
  w1 = addc(w1, l1, c);
  w2 = addc(w2, l2, c);
  w3 = addc(w3, l3, c);
  w4 = h3 + c;
  c = 0;
  w1 = addc(w1, h0, c);
  w2 = addc(w2, h1, c);
  w3 = addc(w3, h2, c);
  w4 += c;
}

// One reduction step: q = w0; (w1..w4) += q*(p + 1) / 2^64; w0 is then free. For the
// interleaved product the window stays below 2^319, so nothing leaves w4.
inline void reduce_step(std::uint64_t w0, std::uint64_t& w1, std::uint64_t& w2, std::uint64_t& w3,
                        std::uint64_t& w4, std::uint64_t& carry_out) {
  std::uint64_t l2, h2, l3, h3;
  mul64(l2, h2, w0, gf_detail::P2);
  mul64(l3, h3, w0, gf_detail::P3);
  std::uint64_t c = 0;
  w1 = addc(w1, w0 << 62, c);
  w2 = addc(w2, l2, c);
  w3 = addc(w3, h2, c);
  w4 = addc(w4, h3, c);
  std::uint64_t d = 0;
  w2 = addc(w2, w0 >> 2, d);
  w3 = addc(w3, l3, d);
  w4 = addc(w4, 0, d);
  carry_out = c + d;
}

// t[0..7] = a * b (schoolbook, 16 multiplications).
inline void mul_wide(std::uint64_t t[8], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4, r5, r6, r7;
  mul_add_row(r0, r1, r2, r3, r4, a[0], b);
  mul_add_row(r1, r2, r3, r4, r5, a[1], b);
  mul_add_row(r2, r3, r4, r5, r6, a[2], b);
  mul_add_row(r3, r4, r5, r6, r7, a[3], b);
  t[0] = r0; t[1] = r1; t[2] = r2; t[3] = r3;
  t[4] = r4; t[5] = r5; t[6] = r6; t[7] = r7;
}

// t[0..7] = a^2 (ten multiplications).
inline void sqr_wide(std::uint64_t t[8], const std::uint64_t a[4]) {
  const std::uint64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  std::uint64_t l01, h01, l02, h02, l03, h03, l12, h12, l13, h13, l23, h23;
  mul64(l01, h01, a0, a1);
  mul64(l02, h02, a0, a2);
  mul64(l03, h03, a0, a3);
  mul64(l12, h12, a1, a2);
  mul64(l13, h13, a1, a3);
  mul64(l23, h23, a2, a3);
  // Off-diagonal sum at words 1..6.
  std::uint64_t c = 0;
  std::uint64_t r1 = l01;
  std::uint64_t r2 = addc(h01, l02, c);
  std::uint64_t r3 = addc(h02, l03, c);
  std::uint64_t r4 = addc(h03, l13, c);
  std::uint64_t r5 = addc(h13, l23, c);
  std::uint64_t r6 = h23 + c;
  c = 0;
  r3 = addc(r3, l12, c);
  r4 = addc(r4, h12, c);
  r5 = addc(r5, 0, c);
  r6 += c;
  // Double.
  const std::uint64_t r7 = r6 >> 63;
  r6 = (r6 << 1) | (r5 >> 63);
  r5 = (r5 << 1) | (r4 >> 63);
  r4 = (r4 << 1) | (r3 >> 63);
  r3 = (r3 << 1) | (r2 >> 63);
  r2 = (r2 << 1) | (r1 >> 63);
  r1 = r1 << 1;
  // Squares at words 2i, 2i + 1.
  std::uint64_t s0, s1, s2, s3, s4, s5, s6, s7;
  mul64(s0, s1, a0, a0);
  mul64(s2, s3, a1, a1);
  mul64(s4, s5, a2, a2);
  mul64(s6, s7, a3, a3);
  c = 0;
  t[0] = s0;
  t[1] = addc(r1, s1, c);
  t[2] = addc(r2, s2, c);
  t[3] = addc(r3, s3, c);
  t[4] = addc(r4, s4, c);
  t[5] = addc(r5, s5, c);
  t[6] = addc(r6, s6, c);
  t[7] = r7 + s7 + c;
}

// out = t * 2^-256 mod p + (0 or p), below 2p, for t < 2^256 * p: (t + Q*p) / 2^256 with Q < 2^256
// is below (2^256 * p + 2^256 * p) / 2^256 = 2p. Four word steps: q = low word; t += q*p =
// q*(p+1) - q; drop the (now zero) low word. The carry out of word i+4 is held and added at the
// next step.
inline void redc_lazy(std::uint64_t out[4], const std::uint64_t t[8]) {
  std::uint64_t t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
  std::uint64_t k0, k1, k2, k3;
  reduce_step(t[0], t1, t2, t3, t4, k0);
  std::uint64_t c = 0;
  t5 = addc(t5, k0, c);
  t6 = addc(t6, 0, c);
  t7 += c;
  reduce_step(t1, t2, t3, t4, t5, k1);
  c = 0;
  t6 = addc(t6, k1, c);
  t7 += c;
  reduce_step(t2, t3, t4, t5, t6, k2);
  t7 += k2;
  reduce_step(t3, t4, t5, t6, t7, k3);
  // k3 is 0: t + Q*p is below 2^512.
  out[0] = t4;
  out[1] = t5;
  out[2] = t6;
  out[3] = t7;
}

// out = t * 2^-256 mod p, fully reduced, for t < 2^256 * p.
inline void redc(std::uint64_t out[4], const std::uint64_t t[8]) {
  std::uint64_t r[4];
  redc_lazy(r, t);
  gf_detail::reduce_once(out, r[0], r[1], r[2], r[3]);
}

// out = a*b*2^-256 mod p + (0 or p), below 2p, for a, b below 2p: interleaved product rows and
// reduction steps, without the final subtraction. With a*b < 4p^2 the window before that
// subtraction is (a*b + Q*p) / 2^256 < p * (4p / 2^256 + 1) < 2p, because 4p < 2^256.
inline void mul_lazy(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4, k;
  mul_add_row(w0, w1, w2, w3, w4, a[0], b);
  reduce_step(w0, w1, w2, w3, w4, k);
  mul_add_row(w1, w2, w3, w4, w0, a[1], b);
  reduce_step(w1, w2, w3, w4, w0, k);
  mul_add_row(w2, w3, w4, w0, w1, a[2], b);
  reduce_step(w2, w3, w4, w0, w1, k);
  mul_add_row(w3, w4, w0, w1, w2, a[3], b);
  reduce_step(w3, w4, w0, w1, w2, k);
  out[0] = w4;
  out[1] = w0;
  out[2] = w1;
  out[3] = w2;
}

// out = a*b*2^-256 mod p, fully reduced (a, b below 2p).
inline void mul(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t r[4];
  mul_lazy(r, a, b);
  gf_detail::reduce_once(out, r[0], r[1], r[2], r[3]);
}

// out = a^2*2^-256 mod p + (0 or p), below 2p, for a below 2p (a^2 < 4p^2 < 2^256 * p).
inline void square_lazy(std::uint64_t out[4], const std::uint64_t a[4]) {
  std::uint64_t t[8];
  sqr_wide(t, a);
  redc_lazy(out, t);
}

// x = x^(2^n) by n >= 1 lazy squarings (x below 2p, and so is the result).
inline void square_n_lazy(std::uint64_t x[4], unsigned n) {
  for (unsigned k = 0; k < n; ++k) square_lazy(x, x);
}

// out = a^2*2^-256 mod p, fully reduced (a below 2p).
inline void square(std::uint64_t out[4], const std::uint64_t a[4]) {
  std::uint64_t t[8];
  sqr_wide(t, a);
  redc(out, t);
}

// out = a + b mod p (inputs below p): add, subtract p, keep the sum if the subtraction
// borrowed. The sum is below 2p < 2^255, so it never carries out of the fourth word and the
// fifth (carry) word of a generic 256-bit modulus is always zero here.
inline void add(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  static_assert((gf_detail::P3 >> 62) == 0, "p < 2^254");
  std::uint64_t c = 0;
  const std::uint64_t t0 = addc(a[0], b[0], c);
  const std::uint64_t t1 = addc(a[1], b[1], c);
  const std::uint64_t t2 = addc(a[2], b[2], c);
  const std::uint64_t t3 = addc(a[3], b[3], c);
  gf_detail::reduce_once(out, t0, t1, t2, t3);
}

// out = a - b mod p for a, b below p: subtract with borrow, add p under the borrow mask.
inline void sub(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  using gf_detail::subb;
  std::uint64_t br = 0;
  const std::uint64_t t0 = subb(a[0], b[0], br);
  const std::uint64_t t1 = subb(a[1], b[1], br);
  const std::uint64_t t2 = subb(a[2], b[2], br);
  const std::uint64_t t3 = subb(a[3], b[3], br);
  const std::uint64_t mask = gf_detail::value_barrier(0 - br);
  std::uint64_t c = 0;
  out[0] = addc(t0, gf_detail::P0 & mask, c);
  out[1] = addc(t1, gf_detail::P1 & mask, c);
  out[2] = addc(t2, gf_detail::P2 & mask, c);
  out[3] = addc(t3, gf_detail::P3 & mask, c);
}

}  // namespace lumo_portable

// ---------------------------------------------------------------------------------------------
// BMI2/ADX core (x86-64 only; callable only on CPUs with BMI2 and ADX).
#if defined(__x86_64__)
namespace lumo_bmi2 {
// mul, square, redc, mul_lazy, square_lazy, square_n_lazy, mul_wide, sqr_wide, add, sub with the
// signatures of the portable core.
#include <iso254/gf/fp_lumo256_bmi2.inc>
}  // namespace lumo_bmi2
#endif

#if ISO254_GF_BMI2
namespace lumo_core = lumo_bmi2;
#else
namespace lumo_core = lumo_portable;
#endif

// ---------------------------------------------------------------------------------------------
// The generated-core interface (outputs first).

// out1 = low 64 bits of arg2 + arg3 + arg1, out2 = carry out. arg1 is 0 or 1.
inline void fiat_p256_addcarryx_u64(std::uint64_t* out1, fiat_p256_uint1* out2, fiat_p256_uint1 arg1,
                                    std::uint64_t arg2, std::uint64_t arg3) {
  const gf_detail::u128 x = static_cast<gf_detail::u128>(arg2) + arg3 + arg1;
  *out1 = static_cast<std::uint64_t>(x);
  *out2 = static_cast<fiat_p256_uint1>(x >> 64);
}

// out1 = arg2 - arg3 - arg1 mod 2^64, out2 = 1 on borrow. arg1 is 0 or 1.
inline void fiat_p256_subborrowx_u64(std::uint64_t* out1, fiat_p256_uint1* out2, fiat_p256_uint1 arg1,
                                     std::uint64_t arg2, std::uint64_t arg3) {
  const gf_detail::u128 x = static_cast<gf_detail::u128>(arg2) - arg3 - arg1;
  *out1 = static_cast<std::uint64_t>(x);
  *out2 = static_cast<fiat_p256_uint1>((x >> 64) & 1);
}

// (out1, out2) = (low, high) words of arg1 * arg2.
inline void fiat_p256_mulx_u64(std::uint64_t* out1, std::uint64_t* out2, std::uint64_t arg1,
                               std::uint64_t arg2) {
  const gf_detail::u128 x = static_cast<gf_detail::u128>(arg1) * arg2;
  *out1 = static_cast<std::uint64_t>(x);
  *out2 = static_cast<std::uint64_t>(x >> 64);
}

// out1 = arg3 if arg1 != 0 else arg2, by mask (arg1 is 0 or 1).
inline void fiat_p256_cmovznz_u64(std::uint64_t* out1, fiat_p256_uint1 arg1, std::uint64_t arg2,
                                  std::uint64_t arg3) {
  const std::uint64_t mask = gf_detail::value_barrier(0 - static_cast<std::uint64_t>(arg1 & 1));
  *out1 = (arg3 & mask) | (arg2 & ~mask);
}

// out1 = arg1 * arg2 * R^-1 mod p (inputs below p).
inline void fiat_p256_mul(std::uint64_t out1[4], const std::uint64_t arg1[4], const std::uint64_t arg2[4]) {
  lumo_core::mul(out1, arg1, arg2);
}

// out1 = arg1^2 * R^-1 mod p.
inline void fiat_p256_square(std::uint64_t out1[4], const std::uint64_t arg1[4]) {
  lumo_core::square(out1, arg1);
}

// out1 = arg1 + arg2 mod p (inputs below p).
inline void fiat_p256_add(std::uint64_t out1[4], const std::uint64_t arg1[4], const std::uint64_t arg2[4]) {
  lumo_core::add(out1, arg1, arg2);
}

// out1 = arg1 - arg2 mod p (inputs below p).
inline void fiat_p256_sub(std::uint64_t out1[4], const std::uint64_t arg1[4], const std::uint64_t arg2[4]) {
  lumo_core::sub(out1, arg1, arg2);
}

// out1 = -arg1 mod p (0 maps to 0).
ISO254_API void fiat_p256_opp(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = arg1 * R^-1 mod p: four reduction steps on arg1 (below 2^256).
ISO254_API void fiat_p256_from_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = arg1 * R mod p, the Montgomery product of arg1 with R^2 mod p. Any arg1 below 2^256 is
// accepted and the output is fully reduced.
ISO254_API void fiat_p256_to_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = OR of the four limbs (zero iff arg1 is zero).
ISO254_API void fiat_p256_nonzero(std::uint64_t* out1, const std::uint64_t arg1[4]);

// out1 = arg3 if arg1 != 0 else arg2, limb-wise by mask (arg1 is 0 or 1).
ISO254_API void fiat_p256_selectznz(std::uint64_t out1[4], fiat_p256_uint1 arg1,
                                    const std::uint64_t arg2[4], const std::uint64_t arg3[4]);

// out1 = the 32 little-endian bytes of arg1.
ISO254_API void fiat_p256_to_bytes(std::uint8_t out1[32], const std::uint64_t arg1[4]);

// out1 = the four limbs read from 32 little-endian bytes (inverse of fiat_p256_to_bytes).
ISO254_API void fiat_p256_from_bytes(std::uint64_t out1[4], const std::uint8_t arg1[32]);

// out1 = R mod p, the Montgomery form of 1.
ISO254_API void fiat_p256_set_one(std::uint64_t out1[4]);

// out1 = p as five signed-saturated limbs (the fifth is 0).
ISO254_API void fiat_p256_msat(std::uint64_t out1[5]);

// out1 = 2^-735 * R mod p, the scale that undoes the divsteps of an inversion.
ISO254_API void fiat_p256_divstep_precomp(std::uint64_t out1[4]);

// One Bernstein-Yang division step. With swap = (d > 0 as a signed word and g odd):
//   out1 = swap ? 1 - d : 1 + d
//   out2 = swap ? g : f
//   out3 = swap ? (g - f) / 2 : (g + (g mod 2) * f) / 2   (five-limb two's complement, floor)
//   out4 = swap ? 2r : 2v              (mod p, v and r below p)
//   out5 = swap ? r - v : r + (g mod 2) * v   (mod p)
// Outputs may alias the corresponding inputs.
ISO254_API void fiat_p256_divstep(std::uint64_t* out1, std::uint64_t out2[5], std::uint64_t out3[5],
                                  std::uint64_t out4[4], std::uint64_t out5[4], std::uint64_t arg1,
                                  const std::uint64_t arg2[5], const std::uint64_t arg3[5],
                                  const std::uint64_t arg4[4], const std::uint64_t arg5[4]);

}  // namespace iso254
