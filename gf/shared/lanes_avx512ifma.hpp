// gf/shared/lanes_avx512ifma.hpp (internal): the lane operations of the vector kernels on AVX-512 IFMA.
//
// The operations of gf/shared/lanes_emulated.hpp (same names, same semantics), each one intrinsic. They
// compile on every x86-64 machine without global -m flags: every function here, and every kernel
// function that calls one, carries ISO254_AVX512IFMA_TARGET, so only that code may use the
// instructions, and it runs only where gf_detail::avx512ifma_kernels_run (gf/shared/fp2_lanes.hpp)
// holds. AVX512F and AVX512IFMA on 512-bit vectors are all the kernels need (no VL, DQ or BW).
#pragma once

#if !defined(__x86_64__)
#error "gf/shared/lanes_avx512ifma.hpp is for x86-64 only"
#endif

#include <immintrin.h>

#include <cstdint>

#define ISO254_AVX512IFMA_TARGET __attribute__((target("avx512f,avx512ifma")))

namespace iso254::gf_lanes::avx512ifma {

using u64x8 = __m512i;
using mask8 = __mmask8;

#define ISO254_LANE_OP ISO254_AVX512IFMA_TARGET __attribute__((always_inline)) inline

// GCC 12 reports the deliberately undefined pass-through operand of several intrinsics
// (_mm512_undefined_epi32 in its headers) as used uninitialised wherever they are inlined. The
// operations below are where they are inlined from, so the warnings are off for them only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

ISO254_LANE_OP u64x8 setzero_si512() { return _mm512_setzero_si512(); }
ISO254_LANE_OP u64x8 set1_epi64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
ISO254_LANE_OP u64x8 loadu_si512(const void* p) { return _mm512_loadu_si512(p); }
ISO254_LANE_OP void storeu_si512(void* p, u64x8 a) { _mm512_storeu_si512(p, a); }
ISO254_LANE_OP u64x8 loadu2_m256i(const void* hi, const void* lo) {
  const __m256i l = _mm256_loadu_si256(static_cast<const __m256i*>(lo));
  return _mm512_inserti64x4(_mm512_castsi256_si512(l), _mm256_loadu_si256(static_cast<const __m256i*>(hi)), 1);
}
ISO254_LANE_OP void storeu2_m256i(void* hi, void* lo, u64x8 a) {
  _mm256_storeu_si256(static_cast<__m256i*>(lo), _mm512_castsi512_si256(a));
  _mm256_storeu_si256(static_cast<__m256i*>(hi), _mm512_extracti64x4_epi64(a, 1));
}
ISO254_LANE_OP u64x8 add_epi64(u64x8 a, u64x8 b) { return _mm512_add_epi64(a, b); }
ISO254_LANE_OP u64x8 sub_epi64(u64x8 a, u64x8 b) { return _mm512_sub_epi64(a, b); }
ISO254_LANE_OP u64x8 and_si512(u64x8 a, u64x8 b) { return _mm512_and_si512(a, b); }
ISO254_LANE_OP u64x8 or_si512(u64x8 a, u64x8 b) { return _mm512_or_si512(a, b); }
template <unsigned n>
ISO254_LANE_OP u64x8 slli_epi64(u64x8 a) { return _mm512_slli_epi64(a, n); }
template <unsigned n>
ISO254_LANE_OP u64x8 srli_epi64(u64x8 a) { return _mm512_srli_epi64(a, n); }
template <unsigned n>
ISO254_LANE_OP u64x8 srai_epi64(u64x8 a) { return _mm512_srai_epi64(a, n); }
ISO254_LANE_OP u64x8 madd52lo_epu64(u64x8 a, u64x8 b, u64x8 c) { return _mm512_madd52lo_epu64(a, b, c); }
ISO254_LANE_OP u64x8 madd52hi_epu64(u64x8 a, u64x8 b, u64x8 c) { return _mm512_madd52hi_epu64(a, b, c); }
ISO254_LANE_OP mask8 cmplt_epi64_mask(u64x8 a, u64x8 b) { return _mm512_cmplt_epi64_mask(a, b); }
ISO254_LANE_OP u64x8 mask_blend_epi64(mask8 k, u64x8 a, u64x8 b) { return _mm512_mask_blend_epi64(k, a, b); }
ISO254_LANE_OP u64x8 unpacklo_epi64(u64x8 a, u64x8 b) { return _mm512_unpacklo_epi64(a, b); }
ISO254_LANE_OP u64x8 unpackhi_epi64(u64x8 a, u64x8 b) { return _mm512_unpackhi_epi64(a, b); }
template <unsigned imm>
ISO254_LANE_OP u64x8 mask_permutex_epi64(u64x8 src, mask8 k, u64x8 a) {
  return _mm512_mask_permutex_epi64(src, k, a, imm);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef ISO254_LANE_OP

}  // namespace iso254::gf_lanes::avx512ifma
