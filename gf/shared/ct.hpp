// gf/shared/ct.hpp (internal; shared with the layers above): masks and masked selections for
// constant-time code.
//
// A mask is a word that is all ones or zero. Every selection below passes its mask through the
// value barrier (gf_detail::value_barrier, in the public fp_lumo256.hpp because the inline field
// arithmetic needs it too), where it is used: the compiler cannot see that the word is 0 or all
// ones, so a mask combined from others cannot turn a selection back into a branch. Elements are
// fully reduced, so 0 has zero limbs only.
#pragma once

#include <cstdint>

#include <iso254/gf/fp2.hpp>

namespace iso254::gf_detail {

// All ones if bit 0 of bit is 1, else zero.
inline std::uint64_t ct_mask(std::uint64_t bit) { return value_barrier(0 - (bit & 1)); }

// All ones if the n words of w are all zero, else zero.
inline std::uint64_t words_zero_mask(const std::uint64_t* w, int n) {
  std::uint64_t acc = 0;
  for (int i = 0; i < n; i++) acc |= w[i];
  return ct_mask(1 ^ ((acc | (0 - acc)) >> 63));
}

// All ones if a = 0, else zero.
inline std::uint64_t fp2_zero_mask(const fp2_t& a) {
  return words_zero_mask(a.re.limb, 4) & words_zero_mask(a.im.limb, 4);
}

// out[0..3] = b if mask is all ones, else a; out may be a or b.
inline void select_words4(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b,
                          std::uint64_t mask) {
  mask = value_barrier(mask);
  for (int i = 0; i < 4; i++) out[i] = (mask & b[i]) | (~mask & a[i]);
}

// a[0..3] <-> b[0..3] under mask.
inline void swap_words4(std::uint64_t* a, std::uint64_t* b, std::uint64_t mask) {
  mask = value_barrier(mask);
  for (int i = 0; i < 4; i++) {
    const std::uint64_t t = mask & (a[i] ^ b[i]);
    a[i] ^= t;
    b[i] ^= t;
  }
}

// out = b if mask is all ones, else a; out may be a or b.
inline void fp_select(fp_t& out, const fp_t& a, const fp_t& b, std::uint64_t mask) {
  select_words4(out.limb, a.limb, b.limb, mask);
}

inline void fp2_select(fp2_t& out, const fp2_t& a, const fp2_t& b, std::uint64_t mask) {
  fp_select(out.re, a.re, b.re, mask);
  fp_select(out.im, a.im, b.im, mask);
}

}  // namespace iso254::gf_detail
