// Internal to the curve layer: constant-time mask helpers.
//
// Every mask that the ladders derive from a secret bit passes through ct_barrier, so the compiler
// cannot see that the word is 0 or all ones and turn a masked selection back into a branch.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>

namespace iso254::ec_detail {

// The value of x, opaque to the optimiser.
inline std::uint64_t ct_barrier(std::uint64_t x) {
  __asm__("" : "+r"(x));
  return x;
}

// All ones if bit (0 or 1) is 1, else zero.
inline std::uint64_t ct_mask(std::uint64_t bit) { return ct_barrier(0 - bit); }

// a[0..3] <-> b[0..3] under mask.
inline void swap_words4(std::uint64_t* a, std::uint64_t* b, std::uint64_t mask) {
  for (int i = 0; i < 4; i++) {
    const std::uint64_t t = mask & (a[i] ^ b[i]);
    a[i] ^= t;
    b[i] ^= t;
  }
}

// P <-> Q under mask.
inline void point_swap(ec_point_t& P, ec_point_t& Q, std::uint64_t mask) {
  swap_words4(P.x.re.limb, Q.x.re.limb, mask);
  swap_words4(P.x.im.limb, Q.x.im.limb, mask);
  swap_words4(P.z.re.limb, Q.z.re.limb, mask);
  swap_words4(P.z.im.limb, Q.z.im.limb, mask);
}

// out[0..3] = b if mask is all ones, else a; out may be a or b.
inline void select_words4(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b,
                          std::uint64_t mask) {
  for (int i = 0; i < 4; i++) out[i] = (mask & b[i]) | (~mask & a[i]);
}

// out = b if mask is all ones, else a. out may be a or b.
inline void point_select(ec_point_t& out, const ec_point_t& a, const ec_point_t& b,
                         std::uint64_t mask) {
  select_words4(out.x.re.limb, a.x.re.limb, b.x.re.limb, mask);
  select_words4(out.x.im.limb, a.x.im.limb, b.x.im.limb, mask);
  select_words4(out.z.re.limb, a.z.re.limb, b.z.re.limb, mask);
  select_words4(out.z.im.limb, a.z.im.limb, b.z.im.limb, mask);
}

// (a24 : c24) = (A + 2C : 4C), computed as t = C + C, c24 = t + t, a24 = t + A.
inline void curve_to_a24(ec_point_t& A24, const ec_curve_t& E) {
  fp2_t t;
  fp2_add(t, E.C, E.C);
  fp2_add(A24.z, t, t);
  fp2_add(A24.x, t, E.A);
}

}  // namespace iso254::ec_detail
