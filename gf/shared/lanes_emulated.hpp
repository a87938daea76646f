// gf/shared/lanes_emulated.hpp (internal): the lane operations of the vector kernels, in plain C++.
//
// The vector kernels (gf/fp2_lanes_kernel.inc) are written once over the few operations below, on
// eight 64-bit lanes. Each one has the semantics of the AVX-512 intrinsic of the same name with
// the _mm512_ prefix (bit for bit, as the vendor's intrinsics guide defines it), so that a kernel
// compiled against this file computes exactly what the same kernel computes on the intrinsics
// (gf/shared/lanes_avx512ifma.hpp), and its algorithm is tested on every machine. Written for clarity,
// not speed. Branch-free in the lane values (a mask goes through value_barrier before it selects),
// so the constant-time test can run the kernels through this file under memcheck.
//
// The operations: setzero_si512, set1_epi64, loadu_si512, storeu_si512, and loadu2_m256i,
// storeu2_m256i (the two 256-bit halves from or to two addresses: _mm256_loadu_si256 and
// _mm512_inserti64x4, _mm256_storeu_si256 and _mm512_extracti64x4_epi64); add_epi64, sub_epi64
// (modulo 2^64); and_si512, or_si512; slli_epi64, srli_epi64, srai_epi64 (shift counts as
// template arguments, as the intrinsics want immediates); madd52lo_epu64, madd52hi_epu64 (the
// 52-bit multiply-adds); cmplt_epi64_mask (signed compare to a mask), mask_blend_epi64;
// unpacklo_epi64, unpackhi_epi64 and mask_permutex_epi64 (lane moves within 128-bit and 256-bit
// groups, which the transpose of the conversions uses).
#pragma once

#include <cstdint>
#include <cstring>

#include <iso254/gf/fp_lumo256.hpp>

namespace iso254::gf_lanes::emulated {

// Eight 64-bit lanes, lane i at index i (the __m512i of 64-bit elements).
struct u64x8 {
  std::uint64_t lane[8];
};

// One bit per lane, bit i for lane i (__mmask8).
using mask8 = std::uint8_t;

inline u64x8 setzero_si512() { return {}; }

inline u64x8 set1_epi64(std::uint64_t v) {
  u64x8 r;
  for (auto& x : r.lane) x = v;
  return r;
}

// 64 bytes from p (any alignment).
inline u64x8 loadu_si512(const void* p) {
  u64x8 r;
  std::memcpy(r.lane, p, sizeof r.lane);
  return r;
}

inline void storeu_si512(void* p, const u64x8& a) { std::memcpy(p, a.lane, sizeof a.lane); }

// Lanes 0..3 from lo, lanes 4..7 from hi (32 bytes each, any alignment).
inline u64x8 loadu2_m256i(const void* hi, const void* lo) {
  u64x8 r;
  std::memcpy(r.lane, lo, 4 * sizeof r.lane[0]);
  std::memcpy(r.lane + 4, hi, 4 * sizeof r.lane[0]);
  return r;
}

inline void storeu2_m256i(void* hi, void* lo, const u64x8& a) {
  std::memcpy(lo, a.lane, 4 * sizeof a.lane[0]);
  std::memcpy(hi, a.lane + 4, 4 * sizeof a.lane[0]);
}

// r[i] = f(a[i], b[i]) for each lane.
template <class F>
u64x8 lanewise(const u64x8& a, const u64x8& b, F f) {
  u64x8 r;
  for (int i = 0; i < 8; ++i) r.lane[i] = f(a.lane[i], b.lane[i]);
  return r;
}

inline u64x8 add_epi64(const u64x8& a, const u64x8& b) {
  return lanewise(a, b, [](std::uint64_t x, std::uint64_t y) { return x + y; });
}

inline u64x8 sub_epi64(const u64x8& a, const u64x8& b) {
  return lanewise(a, b, [](std::uint64_t x, std::uint64_t y) { return x - y; });
}

inline u64x8 and_si512(const u64x8& a, const u64x8& b) {
  return lanewise(a, b, [](std::uint64_t x, std::uint64_t y) { return x & y; });
}

inline u64x8 or_si512(const u64x8& a, const u64x8& b) {
  return lanewise(a, b, [](std::uint64_t x, std::uint64_t y) { return x | y; });
}

// Logical shifts: a count above 63 clears the lane.
template <unsigned n>
u64x8 slli_epi64(const u64x8& a) {
  return lanewise(a, a, [](std::uint64_t x, std::uint64_t) { return n > 63 ? 0 : x << (n & 63); });
}

template <unsigned n>
u64x8 srli_epi64(const u64x8& a) {
  return lanewise(a, a, [](std::uint64_t x, std::uint64_t) { return n > 63 ? 0 : x >> (n & 63); });
}

// Arithmetic shift: the sign bit fills in; a count above 63 leaves the sign in every bit.
template <unsigned n>
u64x8 srai_epi64(const u64x8& a) {
  return lanewise(a, a, [](std::uint64_t x, std::uint64_t) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x) >> (n > 63 ? 63 : n));
  });
}

inline constexpr std::uint64_t kLow52 = (1ULL << 52) - 1;

// The 104-bit product of the low 52 bits of b and c.
inline gf_detail::u128 product52(std::uint64_t b, std::uint64_t c) {
  return static_cast<gf_detail::u128>(b & kLow52) * (c & kLow52);
}

// a + bits 0..51 of the product.
inline u64x8 madd52lo_epu64(const u64x8& a, const u64x8& b, const u64x8& c) {
  u64x8 r;
  for (int i = 0; i < 8; ++i) {
    r.lane[i] = a.lane[i] + (static_cast<std::uint64_t>(product52(b.lane[i], c.lane[i])) & kLow52);
  }
  return r;
}

// a + bits 52..103 of the product.
inline u64x8 madd52hi_epu64(const u64x8& a, const u64x8& b, const u64x8& c) {
  u64x8 r;
  for (int i = 0; i < 8; ++i) {
    r.lane[i] = a.lane[i] + static_cast<std::uint64_t>(product52(b.lane[i], c.lane[i]) >> 52);
  }
  return r;
}

// Bit i set iff a[i] < b[i] as signed 64-bit integers: the sign of a - b, corrected where the
// subtraction overflows (the signs of a and b differ), computed without a comparison.
inline mask8 cmplt_epi64_mask(const u64x8& a, const u64x8& b) {
  unsigned k = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t x = a.lane[i], y = b.lane[i], d = x - y;
    const std::uint64_t less = (d ^ ((x ^ y) & (d ^ x))) >> 63;
    k |= static_cast<unsigned>(less) << i;
  }
  return static_cast<mask8>(k);
}

// All ones where bit i of k is set, else zero; through the barrier, as it selects.
inline std::uint64_t lane_mask(mask8 k, unsigned i) {
  return gf_detail::value_barrier(0 - ((static_cast<std::uint64_t>(k) >> i) & 1));
}

// Lane i of b where bit i of k is set, of a elsewhere.
inline u64x8 mask_blend_epi64(mask8 k, const u64x8& a, const u64x8& b) {
  u64x8 r;
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint64_t m = lane_mask(k, i);
    r.lane[i] = (b.lane[i] & m) | (a.lane[i] & ~m);
  }
  return r;
}

// Within each 128-bit group (lanes 2g, 2g + 1): the even lanes of a and b (unpacklo), or the
// odd ones (unpackhi).
inline u64x8 unpacklo_epi64(const u64x8& a, const u64x8& b) {
  u64x8 r;
  for (int g = 0; g < 4; ++g) {
    r.lane[2 * g] = a.lane[2 * g];
    r.lane[2 * g + 1] = b.lane[2 * g];
  }
  return r;
}

inline u64x8 unpackhi_epi64(const u64x8& a, const u64x8& b) {
  u64x8 r;
  for (int g = 0; g < 4; ++g) {
    r.lane[2 * g] = a.lane[2 * g + 1];
    r.lane[2 * g + 1] = b.lane[2 * g + 1];
  }
  return r;
}

// Lane i where bit i of k is set: lane 2-bit field (i % 4) of imm of the 256-bit group of a that
// holds lane i; src elsewhere.
template <unsigned imm>
u64x8 mask_permutex_epi64(const u64x8& src, mask8 k, const u64x8& a) {
  u64x8 r;
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint64_t m = lane_mask(k, i);
    const std::uint64_t moved = a.lane[(i & 4) + ((imm >> (2 * (i & 3))) & 3)];
    r.lane[i] = (moved & m) | (src.lane[i] & ~m);
  }
  return r;
}

}  // namespace iso254::gf_lanes::emulated
