// gf/shared/lanes_route.hpp (internal; shared with the layers above): which vector route this
// process runs, and the CPU check behind it.
//
// Every layer's vector kernels follow gf's route table (gf/fp2_batch.cpp): a layer calls its
// native kernels where lanes_selected_route() is avx512ifma and its scalar code elsewhere, so one
// decision (the CPU, the OS and ISO254_FORCE_SCALAR) holds for the whole process.
#pragma once

#include <iso254/config.hpp>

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
ISO254_API avx512_features detect_avx512_features();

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

// The route of this process, decided once on the first call (thread-safe) and the same for every
// caller: that of fp2_batch_route().
ISO254_API lanes_route lanes_selected_route();

}  // namespace iso254::gf_detail
