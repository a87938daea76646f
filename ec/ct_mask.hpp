// Internal to the curve layer: constant-time mask helpers, and the checked mode's stop on (0 : 0).
//
// Every mask that the ladders derive from a secret bit passes through ct_barrier, so the compiler
// cannot see that the word is 0 or all ones and turn a masked selection back into a branch.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/verify.hpp>

namespace iso254::ec_detail {

// The value of x, opaque to the optimiser.
inline std::uint64_t ct_barrier(std::uint64_t x) {
  __asm__("" : "+r"(x));
  return x;
}

// All ones if bit (0 or 1) is 1, else zero.
inline std::uint64_t ct_mask(std::uint64_t bit) { return ct_barrier(0 - bit); }

// All ones if the n words of w are all zero, else zero.
inline std::uint64_t words_zero_mask(const std::uint64_t* w, int n) {
  std::uint64_t acc = 0;
  for (int i = 0; i < n; i++) acc |= w[i];
  return ct_mask(1 ^ ((acc | (0 - acc)) >> 63));
}

// All ones if a = 0, else zero (elements are fully reduced, so 0 has zero limbs only).
inline std::uint64_t fp2_zero_mask(const fp2_t& a) {
  return words_zero_mask(a.re.limb, 4) & words_zero_mask(a.im.limb, 4);
}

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

// out = b if mask is all ones, else a; out may be a or b. For field elements, points and curves in
// A24 form.
inline void fp2_select(fp2_t& out, const fp2_t& a, const fp2_t& b, std::uint64_t mask) {
  select_words4(out.re.limb, a.re.limb, b.re.limb, mask);
  select_words4(out.im.limb, a.im.limb, b.im.limb, mask);
}

inline void point_select(ec_point_t& out, const ec_point_t& a, const ec_point_t& b,
                         std::uint64_t mask) {
  fp2_select(out.x, a.x, b.x, mask);
  fp2_select(out.z, a.z, b.z, mask);
}

inline void curve_a24_select(ec_curve_a24_t& out, const ec_curve_a24_t& a, const ec_curve_a24_t& b,
                             std::uint64_t mask) {
  fp2_select(out.x, a.x, b.x, mask);
  fp2_select(out.z, a.z, b.z, mask);
}

// (X : Z) <-> (Z : X) under mask: the translation by (0, 0), x -> 1/x, on the x-line. It exchanges
// the point at infinity and (0, 0).
inline void point_swap_coords(ec_point_t& P, std::uint64_t mask) {
  swap_words4(P.x.re.limb, P.z.re.limb, mask);
  swap_words4(P.x.im.limb, P.z.im.limb, mask);
}

// True iff P is the record (0 : 0), which stands for no point. Variable time.
inline bool is_null_point(const ec_point_t& P) { return fp2_is_zero(P.x) && fp2_is_zero(P.z); }

// The checked mode's stop on a (0 : 0) result; what names the routine ("xMUL returned (0 : 0)").
// Nothing otherwise.
inline void verify_not_null(const ec_point_t& P, const char* what) {
  ISO254_VERIFY_CHECK(!is_null_point(P), what);
  static_cast<void>(P);
  static_cast<void>(what);
}

// (a24 : c24) = (A + 2C : 4C), computed as t = C + C, c24 = t + t, a24 = t + A.
inline void curve_to_a24(ec_curve_a24_t& A24, const ec_curve_t& E) {
  fp2_t t;
  fp2_add(t, E.C, E.C);
  fp2_add(A24.z, t, t);
  fp2_add(A24.x, t, E.A);
}

}  // namespace iso254::ec_detail
