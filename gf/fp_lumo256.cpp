#include <iso254/gf/fp_lumo256.hpp>

#include <array>

#include "gf/fp_constants.hpp"
#include "gf/shared/ct.hpp"

namespace iso254 {

namespace {

using gf_detail::ct_mask;
using gf_detail::u128;

}  // namespace

void fiat_p256_opp(std::uint64_t out1[4], const std::uint64_t arg1[4]) {
  const std::uint64_t zero[4] = {0, 0, 0, 0};
  fiat_p256_sub(out1, zero, arg1);
}

void fiat_p256_from_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]) {
  const std::uint64_t t[8] = {arg1[0], arg1[1], arg1[2], arg1[3], 0, 0, 0, 0};
  lumo_core::redc(out1, t);
}

void fiat_p256_to_montgomery(std::uint64_t out1[4], const std::uint64_t arg1[4]) {
  // a * R^2 < 2^256 * p for every a below 2^256 (R^2 mod p < p), so one Montgomery product
  // reduces any 256-bit input fully.
  std::uint64_t t[8];
  lumo_core::mul_wide(t, arg1, gf_detail::R2_MOD_P.data());
  lumo_core::redc(out1, t);
}

void fiat_p256_nonzero(std::uint64_t* out1, const std::uint64_t arg1[4]) {
  *out1 = arg1[0] | arg1[1] | arg1[2] | arg1[3];
}

void fiat_p256_selectznz(std::uint64_t out1[4], fiat_p256_uint1 arg1, const std::uint64_t arg2[4],
                         const std::uint64_t arg3[4]) {
  const std::uint64_t m = ct_mask(arg1);
  for (int i = 0; i < 4; ++i) out1[i] = (arg3[i] & m) | (arg2[i] & ~m);
}

void fiat_p256_to_bytes(std::uint8_t out1[32], const std::uint64_t arg1[4]) {
  std::uint64_t a[4] = {arg1[0], arg1[1], arg1[2], arg1[3]};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) out1[8 * i + j] = static_cast<std::uint8_t>(a[i] >> (8 * j));
}

void fiat_p256_from_bytes(std::uint64_t out1[4], const std::uint8_t arg1[32]) {
  std::uint64_t a[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i] |= static_cast<std::uint64_t>(arg1[8 * i + j]) << (8 * j);
  for (int i = 0; i < 4; ++i) out1[i] = a[i];
}

void fiat_p256_set_one(std::uint64_t out1[4]) {
  for (int i = 0; i < 4; ++i) out1[i] = gf_detail::R_MOD_P[i];
}

void fiat_p256_msat(std::uint64_t out1[5]) {
  for (int i = 0; i < 4; ++i) out1[i] = gf_detail::P[i];
  out1[4] = 0;
}

void fiat_p256_divstep_precomp(std::uint64_t out1[4]) {
  for (int i = 0; i < 4; ++i) out1[i] = gf_detail::DIVSTEP_PRECOMP[i];
}

void fiat_p256_divstep(std::uint64_t* out1, std::uint64_t out2[5], std::uint64_t out3[5],
                       std::uint64_t out4[4], std::uint64_t out5[4], std::uint64_t arg1,
                       const std::uint64_t arg2[5], const std::uint64_t arg3[5],
                       const std::uint64_t arg4[4], const std::uint64_t arg5[4]) {
  std::uint64_t f[5], g[5], v[4], r[4];
  for (int i = 0; i < 5; ++i) { f[i] = arg2[i]; g[i] = arg3[i]; }
  for (int i = 0; i < 4; ++i) { v[i] = arg4[i]; r[i] = arg5[i]; }
  const std::uint64_t d = arg1;

  // swap = (d > 0) and g odd; d > 0 as a signed word means: sign bit clear and d != 0.
  const std::uint64_t d_positive = ((d | (0 - d)) >> 63) & ((~d) >> 63);
  const std::uint64_t g_odd = g[0] & 1;
  const std::uint64_t swap = ct_mask(d_positive & g_odd);
  const std::uint64_t godd_m = ct_mask(g_odd);

  // d' = swap ? 1 - d : 1 + d
  const std::uint64_t d_out = ((1 - d) & swap) | ((1 + d) & ~swap);

  // f' = swap ? g : f
  std::uint64_t f_out[5];
  for (int i = 0; i < 5; ++i) f_out[i] = (g[i] & swap) | (f[i] & ~swap);

  // g' = swap ? (g - f)/2 : (g + (g mod 2) f)/2. With swap, g - f = g + (-f); otherwise
  // g + (godd ? f : 0). Form the addend h, then the five-limb sum, then shift right arithmetically.
  std::uint64_t h[5];
  {
    // -f in two's complement: ~f + 1
    std::uint64_t nf[5];
    u128 s = 1;
    for (int i = 0; i < 5; ++i) {
      s += static_cast<u128>(~f[i]);
      nf[i] = static_cast<std::uint64_t>(s);
      s >>= 64;
    }
    for (int i = 0; i < 5; ++i) h[i] = (nf[i] & swap) | (f[i] & godd_m & ~swap);
  }
  std::uint64_t sum[5];
  {
    u128 s = 0;
    for (int i = 0; i < 5; ++i) {
      s += static_cast<u128>(g[i]) + h[i];
      sum[i] = static_cast<std::uint64_t>(s);
      s >>= 64;
    }
  }
  std::uint64_t g_out[5];
  for (int i = 0; i < 4; ++i) g_out[i] = (sum[i] >> 1) | (sum[i + 1] << 63);
  g_out[4] = static_cast<std::uint64_t>(static_cast<std::int64_t>(sum[4]) >> 1);

  // v' = swap ? 2r : 2v
  std::uint64_t sel[4];
  for (int i = 0; i < 4; ++i) sel[i] = (r[i] & swap) | (v[i] & ~swap);
  std::uint64_t v_out[4];
  fiat_p256_add(v_out, sel, sel);

  // r' = swap ? r - v : r + (g mod 2) v
  std::uint64_t vneg[4];
  fiat_p256_opp(vneg, v);
  std::uint64_t add_term[4];
  for (int i = 0; i < 4; ++i) add_term[i] = (vneg[i] & swap) | (v[i] & godd_m & ~swap);
  std::uint64_t r_out[4];
  fiat_p256_add(r_out, r, add_term);

  *out1 = d_out;
  for (int i = 0; i < 5; ++i) { out2[i] = f_out[i]; out3[i] = g_out[i]; }
  for (int i = 0; i < 4; ++i) { out4[i] = v_out[i]; out5[i] = r_out[i]; }
}

}  // namespace iso254
