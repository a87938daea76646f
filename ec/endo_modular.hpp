// Internal to the curve layer: arithmetic modulo 2^126 and modulo 3^78 on 128-bit words, for the
// matrices of endomorphisms on the torsion bases (ec/endomorphisms.cpp).
//
// Both rings have the same interface (zn2, zn3), so the matrix code is written once as a template.
// Values are residues below the modulus, in plain form. Every routine is constant time: native
// 128-bit products, masked selections, loops over public counts only. Modulo 3^78 the products are
// Montgomery products with R = 2^128 (two per plain product: the product, then R^2 back in).
#pragma once

#include <cstdint>

#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"

namespace iso254::ec_detail {

using gf_detail::ct_mask;
using gf_detail::words_zero_mask;

__extension__ typedef unsigned __int128 u128;

inline u128 u128_from_words(const std::uint64_t* w) {
  return static_cast<u128>(w[0]) | (static_cast<u128>(w[1]) << 64);
}

// w[0..3] = x (two zero top words).
inline void u128_to_words(std::uint64_t w[4], u128 x) {
  w[0] = static_cast<std::uint64_t>(x);
  w[1] = static_cast<std::uint64_t>(x >> 64);
  w[2] = 0;
  w[3] = 0;
}

// All ones if x = 0, else zero.
inline std::uint64_t u128_zero_mask(u128 x) {
  const std::uint64_t w[2] = {static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(x >> 64)};
  return words_zero_mask(w, 2);
}

// mask ? b : a.
inline u128 u128_select(u128 a, u128 b, std::uint64_t mask) {
  const u128 m = (static_cast<u128>(mask) << 64) | mask;
  return (m & b) | (~m & a);
}

// The 256-bit product a b as (hi, lo).
inline void u128_mul_wide(u128& hi, u128& lo, u128 a, u128 b) {
  const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  const u128 mid = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  lo = static_cast<std::uint64_t>(p00) | (mid << 64);
  hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

// Z / 2^126 Z.
struct zn2 {
  static constexpr int ELL = 2;
  static constexpr int POWER = 126;
  static constexpr int BITS = 126;  // of the residues
  static constexpr u128 MASK = (static_cast<u128>(1) << 126) - 1;

  static u128 add(u128 a, u128 b) { return (a + b) & MASK; }
  static u128 sub(u128 a, u128 b) { return (a - b) & MASK; }
  static u128 mul(u128 a, u128 b) { return (a * b) & MASK; }

  // The residue of the unsigned n-word integer w.
  static u128 reduce_words(const std::uint64_t* w, int /*n*/) { return u128_from_words(w) & MASK; }
  // The residue of the n-word two's-complement integer w (2^(64n) = 0 modulo 2^126).
  static u128 reduce_signed(const std::uint64_t* w, int n) { return reduce_words(w, n); }
  // (a - d)/2 for n-word two's-complement integers with a = d mod 2: from a - d mod 2^128.
  static u128 half_difference(const std::uint64_t* a, const std::uint64_t* d, int /*n*/) {
    return ((u128_from_words(a) - u128_from_words(d)) >> 1) & MASK;
  }

  // All ones if 2^e divides a (1 <= e <= 126), else zero.
  static std::uint64_t divisible_mask(u128 a, int e) {
    return u128_zero_mask(a & ((static_cast<u128>(1) << e) - 1));
  }

  // a^-1 for odd a, by Newton's iteration x <- x (2 - a x): a is its own inverse modulo 8, and each
  // step doubles the correct bits (3, 6, ..., 192). Meaningless for even a.
  static u128 inv(u128 a) {
    u128 x = a;
    for (int i = 0; i < 6; i++) x *= 2 - a * x;
    return x & MASK;
  }
};

// 3^78 and its Montgomery constants for R = 2^128.
namespace zn3_constants {
constexpr u128 M = [] {
  u128 m = 1;
  for (int i = 0; i < 78; i++) m *= 3;
  return m;
}();
// a b mod M, by doubling and adding (for the constants below only).
constexpr u128 mulmod_slow(u128 a, u128 b) {
  u128 r = 0;
  for (int i = 127; i >= 0; i--) {
    r = (r + r) % M;
    if ((b >> i) & 1) r = (r + a) % M;
  }
  return r;
}
// -M^-1 mod 2^128 (Newton's iteration as in zn2::inv, then negated).
constexpr u128 MINV = [] {
  u128 x = M;
  for (int i = 0; i < 6; i++) x *= 2 - M * x;
  return 0 - x;
}();
constexpr u128 R1 = (static_cast<u128>(0) - M) % M;  // 2^128 mod M
constexpr u128 R2 = mulmod_slow(R1, R1);
constexpr u128 R3 = mulmod_slow(R2, R1);
constexpr u128 R4 = mulmod_slow(R3, R1);
}  // namespace zn3_constants

// Z / 3^78 Z, Montgomery products with R = 2^128.
struct zn3 {
  static constexpr int ELL = 3;
  static constexpr int POWER = 78;
  static constexpr int BITS = 124;  // of the residues
  static constexpr u128 M = zn3_constants::M;
  static constexpr u128 MINV = zn3_constants::MINV;
  static constexpr u128 R1 = zn3_constants::R1, R2 = zn3_constants::R2;
  static constexpr u128 R3 = zn3_constants::R3, R4 = zn3_constants::R4;
  static_assert(M >> 123 == 1, "3^78 has 124 bits");
  static_assert(M * (0 - MINV) == 1, "Montgomery constant");

  // a - M if a >= M, else a, for a < 2M.
  static u128 reduce_once(u128 a) {
    const u128 d = a - M;
    return u128_select(d, a, ct_mask(static_cast<std::uint64_t>(d >> 127)));
  }
  static u128 add(u128 a, u128 b) { return reduce_once(a + b); }
  static u128 sub(u128 a, u128 b) {
    const u128 d = a - b;
    return d + (M & (static_cast<u128>(0) - (d >> 127)));
  }
  // a b / R mod M, for a b < M R (a < R and b < M, or both below M); the result is below M.
  static u128 montmul(u128 a, u128 b) {
    u128 hi, lo, qhi, qlo;
    u128_mul_wide(hi, lo, a, b);
    u128_mul_wide(qhi, qlo, lo * MINV, M);
    static_cast<void>(qlo);
    // lo + qlo = 0 mod 2^128, so the low halves sum to 2^128 (a carry) exactly when lo != 0.
    const u128 carry = 1 & ~u128_zero_mask(lo);
    return reduce_once(hi + qhi + carry);
  }
  static u128 mul(u128 a, u128 b) { return montmul(montmul(a, b), R2); }

  // The residue of the unsigned n-word integer w, n even and at most 8: the sum of its 128-bit
  // chunks X_j times 2^(128 j) = montmul(X_j, R^(j + 1)).
  static u128 reduce_words(const std::uint64_t* w, int n) {
    static constexpr u128 RPOW[4] = {R1, R2, R3, R4};
    u128 r = 0;
    for (int j = 0; 2 * j < n; j++) r = add(r, montmul(u128_from_words(w + 2 * j), RPOW[j]));
    return r;
  }
  // The residue of the n-word two's-complement integer w (n = 8): the unsigned value, minus 2^512
  // when the sign bit is set.
  static u128 reduce_signed(const std::uint64_t* w, int n) {
    const std::uint64_t negative = ct_mask(w[n - 1] >> 63);
    return sub(reduce_words(w, n), u128_select(0, R4, negative));
  }
  // (a - d)/2 for n-word two's-complement integers with a = d mod 2: half of a - d mod M.
  static u128 half_difference(const std::uint64_t* a, const std::uint64_t* d, int n) {
    const u128 t = sub(reduce_signed(a, n), reduce_signed(d, n));
    return (t + (M & (static_cast<u128>(0) - (t & 1)))) >> 1;
  }

  // All ones if 3^e divides a (1 <= e <= 78), else zero: 3^(78 - e) a = 0 mod M.
  static std::uint64_t divisible_mask(u128 a, int e) {
    u128 t = a;
    for (int i = e; i < 78; i++) t = add(add(t, t), t);
    return u128_zero_mask(t);
  }

  // a^-1 = a^(2 3^77 - 1) (Euler) for a prime to 3, in the Montgomery domain; the exponent is
  // public. Meaningless for a divisible by 3.
  static u128 inv(u128 a) {
    static constexpr u128 EXPONENT = M / 3 * 2 - 1;
    const u128 am = montmul(a, R2);
    u128 r = R1;  // 1 in the Montgomery domain
    for (int i = 124; i >= 0; i--) {
      r = montmul(r, r);
      if ((EXPONENT >> i) & 1) r = montmul(r, am);  // vartime: the public exponent
    }
    return montmul(r, 1);
  }
};

}  // namespace iso254::ec_detail
