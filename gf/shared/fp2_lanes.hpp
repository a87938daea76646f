// gf/shared/fp2_lanes.hpp (internal; shared with the layers above): GF(p^2) eight elements at a time, in 64-bit vector lanes.
//
// gf's vector kernels (gf/fp2_lanes_kernel.inc over gf/shared/fp2_lanes_arith.inc) are compiled twice: on the AVX-512 IFMA
// intrinsics, the route gf/fp2_batch.cpp takes where the CPU and the OS run it, and on the
// portable emulation of the same operations, which runs everywhere and serves the differential
// and constant-time tests (a library of its own, outside the shipped one). Both give bit for bit
// the same results, those of fp2_mul, fp2_sqr, fp2_add and fp2_sub on each element.
//
// Arithmetic: radix 2^52, five limbs per GF(p) value (p < 2^254 < 2^260). A product is three
// (fp2 multiplication, Karatsuba) or two (squaring) double-width products in ten columns, each
// Montgomery-reduced by 2^260 after a scaling by 2^4, so that the result is a*b*2^-256: the
// library's Montgomery form with R = 2^256. Results are fully reduced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <iso254/gf/fp2.hpp>

#include "gf/shared/lanes_route.hpp"

namespace iso254::gf_detail {

// fp2x8_t: eight GF(p^2) elements in the layout of the vector lanes, for callers that keep their
// data there across several operations. Element k is lane k: re[j][k] and im[j][k] are limb j (of
// 52 bits, least significant first) of the real and imaginary parts of element k, which are the
// library's Montgomery forms (R = 2^256), fully reduced, as in fp2_t. So every limb is below 2^52,
// and equal elements have equal limbs. 640 bytes, aligned as a vector.
struct alignas(64) fp2x8_t {
  std::uint64_t re[5][8];
  std::uint64_t im[5][8];
};

// Every lane of x holds a fully reduced element: limbs below 2^52 that make a value below p, in
// both halves (for the checked mode; variable time).
inline bool fp2x8_is_reduced(const fp2x8_t& x) {
  for (int k = 0; k < 8; ++k) {
    for (const auto* l : {x.re, x.im}) {
      bool limbs_fit = l[4][k] >> 48 == 0;
      for (int j = 0; j < 4; ++j) limbs_fit = limbs_fit && l[j][k] >> 52 == 0;
      const fp_t v = {{l[0][k] | l[1][k] << 52, l[1][k] >> 12 | l[2][k] << 40,
                       l[2][k] >> 24 | l[3][k] << 28, l[3][k] >> 36 | l[4][k] << 16}};
      if (!limbs_fit || !below_p(v)) return false;
    }
  }
  return true;
}

// In the checked mode, stops with the message what unless the n inputs a are fully reduced;
// otherwise nothing.
inline void verify_reduced([[maybe_unused]] const fp2_t* a, [[maybe_unused]] std::size_t n,
                           [[maybe_unused]] const char* what) {
#if ISO254_VERIFY
  for (std::size_t k = 0; k < n; ++k) ISO254_VERIFY_CHECK(below_p(a[k]), what);
#endif
}

inline void verify_reduced([[maybe_unused]] const fp2x8_t* x, [[maybe_unused]] std::size_t blocks,
                           [[maybe_unused]] const char* what) {
#if ISO254_VERIFY
  for (std::size_t i = 0; i < blocks; ++i) ISO254_VERIFY_CHECK(fp2x8_is_reduced(x[i]), what);
#endif
}

// One compilation of the kernels. Arrays of fp2_t follow iso254/gf/fp2_batch.hpp (n elements, c
// may be a or b, no other overlap); arrays of fp2x8_t hold `blocks` blocks of eight elements, and
// c may be a or b there too. Constant time in the values of the elements. Nothing allocates.
struct fp2x8_kernels {
  const char* name;  // "avx512ifma" or "emulated"

  // from_fp2: elements 0..n-1 of a into the first ceil(n/8) blocks of x; the lanes past n in the
  // last block are zero. to_fp2: elements 0..n-1 of x into a.
  void (*from_fp2)(fp2x8_t* x, const fp2_t* a, std::size_t n);
  void (*to_fp2)(fp2_t* a, const fp2x8_t* x, std::size_t n);

  // c = a*b, a^2, a + b, a - b, lane by lane.
  void (*mul)(fp2x8_t* c, const fp2x8_t* a, const fp2x8_t* b, std::size_t blocks);
  void (*sqr)(fp2x8_t* c, const fp2x8_t* a, std::size_t blocks);
  void (*add)(fp2x8_t* c, const fp2x8_t* a, const fp2x8_t* b, std::size_t blocks);
  void (*sub)(fp2x8_t* c, const fp2x8_t* a, const fp2x8_t* b, std::size_t blocks);

  // fp2_mul_batch and fp2_sqr_batch: fp2_t arrays in and out, eight elements at a time (the last
  // block padded with zeros).
  void (*mul_batch)(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);
  void (*sqr_batch)(fp2_t* c, const fp2_t* a, std::size_t n);
};

// The kernels on the emulated lanes: every machine runs them (slowly: for the tests, which link
// iso254::gf_emulated_lanes; the library itself does not contain them).
extern const fp2x8_kernels fp2x8_emulated;

#if defined(__x86_64__)
// The kernels on AVX-512 IFMA: call them only where avx512ifma_kernels_run holds.
extern const fp2x8_kernels fp2x8_avx512ifma;
#endif

// The native kernels the batched routines of this process take (the route of fp2_batch_route),
// or nullptr on the scalar route (no vector route on this CPU, or ISO254_FORCE_SCALAR=1). Inside
// gf and its tests only (not exported from the shared library): another layer compiles its own
// kernels over gf/shared/fp2_lanes_arith.inc and asks lanes_selected_route().
const fp2x8_kernels* fp2x8_selected();

// The scalar route of fp2_mul_batch and fp2_sqr_batch (fp2_mul and fp2_sqr in a loop), the one
// ISO254_FORCE_SCALAR=1 selects: for the benchmarks that time both routes in one binary.
void fp2_mul_batch_scalar(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);
void fp2_sqr_batch_scalar(fp2_t* c, const fp2_t* a, std::size_t n);

}  // namespace iso254::gf_detail
