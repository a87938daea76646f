// gf/fp_constants.hpp: the constants of GF(p), as literal tables checked at compile time.
//
// Every table below is written out as limbs (least significant first) and recomputed from p by a
// consteval helper; a static_assert fails the build if a literal and its derivation ever differ.
// Internal to the gf layer (the public face is gf/fp.hpp).
#pragma once

#include <array>
#include <cstdint>

#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp_lumo256.hpp>

namespace iso254::gf_detail {

using limbs4 = std::array<std::uint64_t, 4>;

inline constexpr limbs4 P = {gf_detail::P0, gf_detail::P1, gf_detail::P2, gf_detail::P3};

// R mod p (R = 2^256): the Montgomery form of 1.
inline constexpr limbs4 R_MOD_P = {0x0000000000000006ULL, 0x8000000000000000ULL,
                                   0x26aee8d0024d5ec8ULL, 0x0f119e78fd4a9f68ULL};
// R^2 mod p: the factor of the conversion into Montgomery form.
inline constexpr limbs4 R2_MOD_P = {0x742571577a07bfd9ULL, 0xb07716bad33cda75ULL,
                                    0x9574639124cfdfc0ULL, 0x266243368737d061ULL};
// (p - 3) / 4: the exponent of fp_exp3div4 (252 bits, 193 of them set).
inline constexpr limbs4 EXP_3DIV4 = {0xffffffffffffffffULL, 0x4fffffffffffffffULL,
                                     0xa90e0ba1ffe77162ULL, 0x0a09eebaf572395bULL};
// 2^-735 * R mod p: the divstep pre-computation.
inline constexpr limbs4 DIVSTEP_PRECOMP = {0xf4f4c02e8534d819ULL, 0xa812c765a8a96251ULL,
                                           0x97e440e8f429829fULL, 0x0b74271d4f8e7d19ULL};

// ---- compile-time derivations --------------------------------------------------------------
namespace derive {

__extension__ typedef unsigned __int128 u128;

consteval bool less(const limbs4& a, const limbs4& b) {
  for (int i = 3; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a + b, with the carry out returned.
consteval std::uint64_t add(limbs4& r, const limbs4& a, const limbs4& b) {
  u128 c = 0;
  for (int i = 0; i < 4; ++i) {
    c += static_cast<u128>(a[i]) + b[i];
    r[i] = static_cast<std::uint64_t>(c);
    c >>= 64;
  }
  return static_cast<std::uint64_t>(c);
}

consteval limbs4 sub(const limbs4& a, const limbs4& b) {
  limbs4 r{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    r[i] = static_cast<std::uint64_t>(d);
    borrow = static_cast<std::uint64_t>(d >> 127);
  }
  return r;
}

// 2a mod p for a < p.
consteval limbs4 dbl_mod(const limbs4& a) {
  limbs4 r{};
  const std::uint64_t carry = add(r, a, a);
  if (carry != 0 || !less(r, P)) r = sub(r, P);
  return r;
}

// a/2 mod p for a < p.
consteval limbs4 half_mod(const limbs4& a) {
  limbs4 t = a;
  std::uint64_t top = 0;
  if (a[0] & 1) top = add(t, a, P);
  limbs4 r{};
  for (int i = 0; i < 3; ++i) r[i] = (t[i] >> 1) | (t[i + 1] << 63);
  r[3] = (t[3] >> 1) | (top << 63);
  return r;
}

consteval limbs4 pow2_mod(int k) {  // 2^k mod p, k >= 0
  limbs4 x = {1, 0, 0, 0};
  for (int i = 0; i < k; ++i) x = dbl_mod(x);
  return x;
}

consteval limbs4 r_mod_p() { return pow2_mod(256); }
consteval limbs4 r2_mod_p() { return pow2_mod(512); }

consteval limbs4 divstep_precomp() {  // 2^-735 * 2^256 = halve R mod p 735 times
  limbs4 x = r_mod_p();
  for (int i = 0; i < 735; ++i) x = half_mod(x);
  return x;
}

consteval limbs4 exp_3div4() {  // (p - 3) >> 2
  const limbs4 t = sub(P, limbs4{3, 0, 0, 0});
  limbs4 r{};
  for (int i = 0; i < 3; ++i) r[i] = (t[i] >> 2) | (t[i + 1] << 62);
  r[3] = t[3] >> 2;
  return r;
}

consteval std::uint64_t minus_p_inverse_word() {  // -p^-1 mod 2^64 by Newton iteration
  std::uint64_t x = 1;
  for (int i = 0; i < 7; ++i) x *= 2 - P[0] * x;
  return 0 - x;
}

consteval bool p_plus_one_is_smooth() {  // p + 1 == 2^126 * 3^78 * 13
  limbs4 m = {13, 0, 0, 0};
  for (int k = 0; k < 78; ++k) {
    u128 c = 0;
    for (int i = 0; i < 4; ++i) {
      c += static_cast<u128>(m[i]) * 3;
      m[i] = static_cast<std::uint64_t>(c);
      c >>= 64;
    }
  }
  // shift left by 126 = 64 + 62
  limbs4 s = {0, m[0] << 62, (m[1] << 62) | (m[0] >> 2), (m[2] << 62) | (m[1] >> 2)};
  limbs4 p1{};
  add(p1, P, limbs4{1, 0, 0, 0});
  return s == p1 && (m[2] >> 2) == 0 && m[3] == 0;
}

consteval std::array<std::uint64_t, 8> p_squared() {
  std::array<std::uint64_t, 8> r{};
  for (int i = 0; i < 4; ++i) {
    u128 c = 0;
    for (int j = 0; j < 4; ++j) {
      c += static_cast<u128>(P[i]) * P[j] + r[i + j];
      r[i + j] = static_cast<std::uint64_t>(c);
      c >>= 64;
    }
    r[i + 4] = static_cast<std::uint64_t>(c);
  }
  return r;
}

}  // namespace derive

static_assert(derive::minus_p_inverse_word() == 1,
              "p = -1 mod 2^64: the Montgomery quotient digit is the low word itself");
static_assert(P[0] == ~0ULL, "the reduction relies on an all-ones low limb");
static_assert(derive::p_plus_one_is_smooth(), "p + 1 = 2^126 * 3^78 * 13");
static_assert((P[0] & 3) == 3, "p = 3 mod 4 (square roots by one exponentiation)");
static_assert((P[0] & 7) == 7, "p = 7 mod 8");
static_assert((P[3] >> 62) == 0, "p < 2^254: a product sum stays below 2^512 and 2p below 2^255");
static_assert(derive::r_mod_p() == R_MOD_P, "R mod p");
static_assert(derive::r2_mod_p() == R2_MOD_P, "R^2 mod p");
static_assert(derive::exp_3div4() == EXP_3DIV4, "(p - 3) / 4");
static_assert(derive::divstep_precomp() == DIVSTEP_PRECOMP, "2^-735 * R mod p");
static_assert(derive::p_squared() == std::to_array(P_SQUARED), "p^2 (fp2.hpp: the table of the lazy reduction)");

}  // namespace iso254::gf_detail
