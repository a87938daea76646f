// gf/fp_lumo256.hpp: the Montgomery core of GF(p), p = 2^126 * 3^78 * 13 - 1.
//
// Representation: an element is four saturated uint64_t limbs, least significant first. The
// Montgomery operations take and return a*R mod p with R = 2^256, fully reduced below p.
// Aliasing: every output may be the same array as any input (inputs are read before writing).
// Timing: everything here is straight-line, branch-free and free of secret memory indices.
// Memory: nothing allocates or fails.
//
// Reduction. p = -1 (mod 2^64), so the Montgomery word constant -p^-1 mod 2^64 is 1 and the
// quotient digit of each reduction step is the low accumulator word itself. p + 1 =
// 2^126 * 3^78 * 13 has limbs (0, 2^62, P2, P3), so adding q*p = q*(p + 1) - q clears the low
// word exactly and costs two 64x64 multiplications (q*P2, q*P3) plus a shift (q*2^62).
//
// Backends. Two cores implement the same functions and give bit-identical results:
//   lumo_portable: unsigned __int128 arithmetic, any 64-bit GCC/Clang target;
//   lumo_bmi2:     x86-64 inline assembly with MULX/ADCX/ADOX (needs a CPU with BMI2 and ADX).
// The build defines ISO254_GF_BMI2=1 when the bmi2 core is selected (ISO254_BACKEND); the
// fiat_p256_* entry points then dispatch to it. Both cores are always declared (the bmi2 one on
// x86-64 only) so that tests can compare them in one binary.
#pragma once

#include <cstdint>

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

// out = a - p if that does not borrow, else a (a < 2p < 2^255).
inline void reduce_once(std::uint64_t out[4], std::uint64_t t0, std::uint64_t t1, std::uint64_t t2,
                        std::uint64_t t3) {
  u128 d = static_cast<u128>(t0) - P0;
  std::uint64_t s0 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t1) - P1 - static_cast<std::uint64_t>(d >> 127);
  std::uint64_t s1 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t2) - P2 - static_cast<std::uint64_t>(d >> 127);
  std::uint64_t s2 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t3) - P3 - static_cast<std::uint64_t>(d >> 127);
  std::uint64_t s3 = static_cast<std::uint64_t>(d);
  // mask = all ones if the subtraction borrowed (keep t), else zero (keep s).
  std::uint64_t mask = value_barrier(0 - static_cast<std::uint64_t>(d >> 127));
  out[0] = (t0 & mask) | (s0 & ~mask);
  out[1] = (t1 & mask) | (s1 & ~mask);
  out[2] = (t2 & mask) | (s2 & ~mask);
  out[3] = (t3 & mask) | (s3 & ~mask);
}

}  // namespace gf_detail

// ---------------------------------------------------------------------------------------------
// Portable core.
namespace lumo_portable {

using gf_detail::u128;

// t[0..7] = a * b (schoolbook, 16 multiplications).
inline void mul_wide(std::uint64_t t[8], const std::uint64_t a[4], const std::uint64_t b[4]) {
  const std::uint64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  const std::uint64_t b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
  std::uint64_t r[8];
  u128 acc;
  std::uint64_t c;
  acc = static_cast<u128>(a0) * b0; r[0] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a0) * b1 + c; r[1] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a0) * b2 + c; r[2] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a0) * b3 + c; r[3] = static_cast<std::uint64_t>(acc); r[4] = static_cast<std::uint64_t>(acc >> 64);
  const std::uint64_t ai[3] = {a1, a2, a3};
  for (int i = 0; i < 3; ++i) {
    const std::uint64_t x = ai[i];
    acc = static_cast<u128>(x) * b0 + r[i + 1]; r[i + 1] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
    acc = static_cast<u128>(x) * b1 + r[i + 2] + c; r[i + 2] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
    acc = static_cast<u128>(x) * b2 + r[i + 3] + c; r[i + 3] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
    acc = static_cast<u128>(x) * b3 + r[i + 4] + c; r[i + 4] = static_cast<std::uint64_t>(acc); r[i + 5] = static_cast<std::uint64_t>(acc >> 64);
  }
  for (int i = 0; i < 8; ++i) t[i] = r[i];
}

// t[0..7] = a^2 (ten multiplications).
inline void sqr_wide(std::uint64_t t[8], const std::uint64_t a[4]) {
  const std::uint64_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  u128 acc;
  std::uint64_t c;
  // Off-diagonal products a_i*a_j, i < j, into r[1..6].
  std::uint64_t r1, r2, r3, r4, r5, r6;
  acc = static_cast<u128>(a0) * a1; r1 = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a0) * a2 + c; r2 = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a0) * a3 + c; r3 = static_cast<std::uint64_t>(acc); r4 = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a1) * a2 + r3; r3 = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a1) * a3 + r4 + c; r4 = static_cast<std::uint64_t>(acc); r5 = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(a2) * a3 + r5; r5 = static_cast<std::uint64_t>(acc); r6 = static_cast<std::uint64_t>(acc >> 64);
  // Double them (the top bit goes into r7).
  const std::uint64_t r7 = r6 >> 63;
  r6 = (r6 << 1) | (r5 >> 63);
  r5 = (r5 << 1) | (r4 >> 63);
  r4 = (r4 << 1) | (r3 >> 63);
  r3 = (r3 << 1) | (r2 >> 63);
  r2 = (r2 << 1) | (r1 >> 63);
  r1 = r1 << 1;
  // Add the squares a_i^2 at words 2i, 2i+1.
  u128 s0 = static_cast<u128>(a0) * a0, s1 = static_cast<u128>(a1) * a1;
  u128 s2 = static_cast<u128>(a2) * a2, s3 = static_cast<u128>(a3) * a3;
  t[0] = static_cast<std::uint64_t>(s0);
  acc = static_cast<u128>(r1) + static_cast<std::uint64_t>(s0 >> 64); t[1] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(r2) + static_cast<std::uint64_t>(s1) + c; t[2] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(r3) + static_cast<std::uint64_t>(s1 >> 64) + c; t[3] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(r4) + static_cast<std::uint64_t>(s2) + c; t[4] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(r5) + static_cast<std::uint64_t>(s2 >> 64) + c; t[5] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  acc = static_cast<u128>(r6) + static_cast<std::uint64_t>(s3) + c; t[6] = static_cast<std::uint64_t>(acc); c = static_cast<std::uint64_t>(acc >> 64);
  t[7] = r7 + static_cast<std::uint64_t>(s3 >> 64) + c;
}

// out = t * 2^-256 mod p for t < 2^256 * p (so the result before the final subtraction is < 2p).
// Four word steps: q = low word; t += q*p = q*(p+1) - q; drop the (now zero) low word.
inline void redc(std::uint64_t out[4], const std::uint64_t t_in[8]) {
  using gf_detail::P2;
  using gf_detail::P3;
  std::uint64_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = t_in[i];
  std::uint64_t pending = 0;  // carry owed to t[i + 4]
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t q = t[i];
    const u128 m2 = static_cast<u128>(q) * P2;
    const u128 m3 = static_cast<u128>(q) * P3;
    u128 acc = static_cast<u128>(t[i + 1]) + (q << 62);
    t[i + 1] = static_cast<std::uint64_t>(acc);
    acc = static_cast<u128>(t[i + 2]) + (q >> 2) + static_cast<std::uint64_t>(m2) +
          static_cast<std::uint64_t>(acc >> 64);
    t[i + 2] = static_cast<std::uint64_t>(acc);
    acc = static_cast<u128>(t[i + 3]) + static_cast<std::uint64_t>(m2 >> 64) +
          static_cast<std::uint64_t>(m3) + static_cast<std::uint64_t>(acc >> 64);
    t[i + 3] = static_cast<std::uint64_t>(acc);
    acc = static_cast<u128>(t[i + 4]) + static_cast<std::uint64_t>(m3 >> 64) + pending +
          static_cast<std::uint64_t>(acc >> 64);
    t[i + 4] = static_cast<std::uint64_t>(acc);
    pending = static_cast<std::uint64_t>(acc >> 64);
  }
  // pending is 0 here: the sum t + Q*p is below 2^512.
  gf_detail::reduce_once(out, t[4], t[5], t[6], t[7]);
}

inline void mul(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t t[8];
  mul_wide(t, a, b);
  redc(out, t);
}

inline void square(std::uint64_t out[4], const std::uint64_t a[4]) {
  std::uint64_t t[8];
  sqr_wide(t, a);
  redc(out, t);
}

}  // namespace lumo_portable

// ---------------------------------------------------------------------------------------------
// BMI2/ADX core (x86-64 only; callable only on CPUs with BMI2 and ADX).
#if defined(__x86_64__)
namespace lumo_bmi2 {

void mul_wide(std::uint64_t t[8], const std::uint64_t a[4], const std::uint64_t b[4]);
void sqr_wide(std::uint64_t t[8], const std::uint64_t a[4]);
void redc(std::uint64_t out[4], const std::uint64_t t[8]);
void mul(std::uint64_t out[4], const std::uint64_t a[4], const std::uint64_t b[4]);
void square(std::uint64_t out[4], const std::uint64_t a[4]);

}  // namespace lumo_bmi2
#endif

#if defined(ISO254_GF_BMI2) && ISO254_GF_BMI2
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

// out1 = arg1 + arg2 mod p (inputs below p): add with a carry bit, subtract p, keep the sum if
// the subtraction borrowed.
inline void fiat_p256_add(std::uint64_t out1[4], const std::uint64_t arg1[4], const std::uint64_t arg2[4]) {
  using gf_detail::u128;
  u128 s = static_cast<u128>(arg1[0]) + arg2[0];
  const std::uint64_t t0 = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(arg1[1]) + arg2[1] + static_cast<std::uint64_t>(s >> 64);
  const std::uint64_t t1 = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(arg1[2]) + arg2[2] + static_cast<std::uint64_t>(s >> 64);
  const std::uint64_t t2 = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(arg1[3]) + arg2[3] + static_cast<std::uint64_t>(s >> 64);
  const std::uint64_t t3 = static_cast<std::uint64_t>(s);
  const std::uint64_t t4 = static_cast<std::uint64_t>(s >> 64);
  u128 d = static_cast<u128>(t0) - gf_detail::P0;
  const std::uint64_t s0 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t1) - gf_detail::P1 - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t s1 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t2) - gf_detail::P2 - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t s2 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t3) - gf_detail::P3 - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t s3 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(t4) - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t mask = gf_detail::value_barrier(0 - static_cast<std::uint64_t>(d >> 127));
  out1[0] = (t0 & mask) | (s0 & ~mask);
  out1[1] = (t1 & mask) | (s1 & ~mask);
  out1[2] = (t2 & mask) | (s2 & ~mask);
  out1[3] = (t3 & mask) | (s3 & ~mask);
}

// out1 = arg1 - arg2 mod p (inputs below p): subtract with borrow, add p under the borrow mask.
inline void fiat_p256_sub(std::uint64_t out1[4], const std::uint64_t arg1[4], const std::uint64_t arg2[4]) {
  using gf_detail::u128;
  u128 d = static_cast<u128>(arg1[0]) - arg2[0];
  const std::uint64_t t0 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(arg1[1]) - arg2[1] - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t t1 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(arg1[2]) - arg2[2] - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t t2 = static_cast<std::uint64_t>(d);
  d = static_cast<u128>(arg1[3]) - arg2[3] - static_cast<std::uint64_t>(d >> 127);
  const std::uint64_t t3 = static_cast<std::uint64_t>(d);
  const std::uint64_t mask = gf_detail::value_barrier(0 - static_cast<std::uint64_t>(d >> 127));
  u128 s = static_cast<u128>(t0) + (gf_detail::P0 & mask);
  out1[0] = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(t1) + (gf_detail::P1 & mask) + static_cast<std::uint64_t>(s >> 64);
  out1[1] = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(t2) + (gf_detail::P2 & mask) + static_cast<std::uint64_t>(s >> 64);
  out1[2] = static_cast<std::uint64_t>(s);
  s = static_cast<u128>(t3) + (gf_detail::P3 & mask) + static_cast<std::uint64_t>(s >> 64);
  out1[3] = static_cast<std::uint64_t>(s);
}

// out1 = -arg1 mod p (0 maps to 0).
void fiat_p256_opp(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = arg1 * R^-1 mod p: four reduction steps on arg1 (below 2^256).
void fiat_p256_from_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = arg1 * R mod p, the Montgomery product of arg1 with R^2 mod p. Any arg1 below 2^256 is
// accepted and the output is fully reduced.
void fiat_p256_to_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]);

// out1 = OR of the four limbs (zero iff arg1 is zero).
void fiat_p256_nonzero(std::uint64_t* out1, const std::uint64_t arg1[4]);

// out1 = arg3 if arg1 != 0 else arg2, limb-wise by mask (arg1 is 0 or 1).
void fiat_p256_selectznz(std::uint64_t out1[4], fiat_p256_uint1 arg1, const std::uint64_t arg2[4],
                         const std::uint64_t arg3[4]);

// out1 = the 32 little-endian bytes of arg1.
void fiat_p256_to_bytes(std::uint8_t out1[32], const std::uint64_t arg1[4]);

// out1 = the four limbs read from 32 little-endian bytes (inverse of fiat_p256_to_bytes).
void fiat_p256_from_bytes(std::uint64_t out1[4], const std::uint8_t arg1[32]);

// out1 = R mod p, the Montgomery form of 1.
void fiat_p256_set_one(std::uint64_t out1[4]);

// out1 = p as five signed-saturated limbs (the fifth is 0).
void fiat_p256_msat(std::uint64_t out1[5]);

// out1 = 2^-735 * R mod p, the scale that undoes the divsteps of an inversion.
void fiat_p256_divstep_precomp(std::uint64_t out1[4]);

// One Bernstein-Yang division step. With swap = (d > 0 as a signed word and g odd):
//   out1 = swap ? 1 - d : 1 + d
//   out2 = swap ? g : f
//   out3 = swap ? (g - f) / 2 : (g + (g mod 2) * f) / 2   (five-limb two's complement, floor)
//   out4 = swap ? 2r : 2v              (mod p, v and r below p)
//   out5 = swap ? r - v : r + (g mod 2) * v   (mod p)
// Outputs may alias the corresponding inputs.
void fiat_p256_divstep(std::uint64_t* out1, std::uint64_t out2[5], std::uint64_t out3[5],
                       std::uint64_t out4[4], std::uint64_t out5[4], std::uint64_t arg1,
                       const std::uint64_t arg2[5], const std::uint64_t arg3[5],
                       const std::uint64_t arg4[4], const std::uint64_t arg5[4]);

}  // namespace iso254
