// gf/shared/lanes_route.hpp (internal; shared with the layers above): which vector route this
// process runs, and the CPU check behind it.
//
// Every layer's vector kernels follow one decision (the CPU, the OS and ISO254_FORCE_SCALAR): a
// layer calls its native kernels where lanes_selected_route() is avx512ifma and its scalar code
// elsewhere, and gf's route table (gf/fp2_batch.cpp, fp2_batch_route()) takes the same route. All
// of it is inline: a layer's shared library exports the public API only, so each library answers
// the query itself, from the same CPUID and environment, once.
#pragma once

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace iso254::gf_detail {

// What the AVX-512 vector routes need, as CPUID and XGETBV report it: the instructions (leaf 7,
// subleaf 0, EBX bit 16 AVX512F, bit 21 AVX512IFMA) and the operating system's saving of the
// vector state (leaf 1 ECX bit 27 OSXSAVE, then XCR0 bits 1, 2, 5, 6, 7: the SSE, AVX, opmask and
// both ZMM states). All false when the CPU is not x86-64.
struct avx512_features {
  bool has_avx512f;
  bool has_avx512ifma;
  bool os_saves_zmm;
};
inline avx512_features detect_avx512_features() {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {false, false, false};
  bool os_saves_zmm = false;
  if (((ecx >> 27) & 1) != 0) {  // OSXSAVE: XGETBV is available
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    constexpr unsigned kZmmState = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    os_saves_zmm = (lo & kZmmState) == kZmmState;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return {false, false, os_saves_zmm};
  return {((ebx >> 16) & 1) != 0, ((ebx >> 21) & 1) != 0, os_saves_zmm};
#else
  return {false, false, false};
#endif
}

// Whether a CPU and OS with these features run the AVX-512 IFMA kernels: AVX512F and AVX512IFMA,
// and the OS saves the ZMM and mask registers.
inline bool avx512ifma_kernels_run(const avx512_features& f) {
#if defined(__x86_64__)
  return f.has_avx512f && f.has_avx512ifma && f.os_saves_zmm;
#else
  (void)f;
  return false;
#endif
}

// The routes of the vector kernels.
enum class lanes_route {
  scalar,      // no vector kernels: this CPU has no vector route, or ISO254_FORCE_SCALAR=1
  avx512ifma,  // the kernels on AVX-512 IFMA (a layer's native compilation)
};

// ISO254_FORCE_SCALAR=1 in the environment.
inline bool lanes_scalar_forced() {
  const char* v = std::getenv("ISO254_FORCE_SCALAR");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// The route for this CPU, OS and environment (asks them at every call).
inline lanes_route detect_lanes_route() {
  if (lanes_scalar_forced()) return lanes_route::scalar;
  return avx512ifma_kernels_run(detect_avx512_features()) ? lanes_route::avx512ifma : lanes_route::scalar;
}

// The route of this process: detect_lanes_route() on the first call (thread-safe), the same for
// every caller, that of fp2_batch_route().
inline lanes_route lanes_selected_route() {
  static const lanes_route route = detect_lanes_route();
  return route;
}

}  // namespace iso254::gf_detail
