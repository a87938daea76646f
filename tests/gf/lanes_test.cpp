// The emulated lane operations against the AVX-512 IFMA instructions, operation by operation, bit
// for bit, on lanes of edge words (0, 1, the 52-bit and 64-bit boundaries, the sign bit) and
// random ones, where this CPU runs the instructions (skipped with the reason elsewhere). The
// kernel tests compare whole kernels; this one names the operation that differs.
#include "gf/shared/lanes_emulated.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "gf/shared/fp2_lanes.hpp"

#if defined(__x86_64__)
#include "gf/shared/lanes_avx512ifma.hpp"
#endif

namespace {

using words = std::array<std::uint64_t, 8>;

#if defined(__x86_64__)

namespace emulated = iso254::gf_lanes::emulated;
namespace native = iso254::gf_lanes::avx512ifma;

// LANE_CASE(name, expression): the expression over vectors a, b, c (loaded from the words A, B,
// C) and its result r (stored as words), compiled once on each implementation.
#define LANE_CASE(name, ...)                                                   \
  words emulated_##name(const words& A, const words& B, const words& C) {     \
    using namespace emulated;                                                  \
    [[maybe_unused]] const u64x8 a = loadu_si512(A.data());                    \
    [[maybe_unused]] const u64x8 b = loadu_si512(B.data());                    \
    [[maybe_unused]] const u64x8 c = loadu_si512(C.data());                    \
    words r{};                                                                 \
    __VA_ARGS__;                                                               \
    return r;                                                                  \
  }                                                                            \
  ISO254_AVX512IFMA_TARGET words native_##name(const words& A, const words& B, \
                                               const words& C) {               \
    using namespace native;                                                    \
    [[maybe_unused]] const u64x8 a = loadu_si512(A.data());                    \
    [[maybe_unused]] const u64x8 b = loadu_si512(B.data());                    \
    [[maybe_unused]] const u64x8 c = loadu_si512(C.data());                    \
    words r{};                                                                 \
    __VA_ARGS__;                                                               \
    return r;                                                                  \
  }

// C[0] serves as the mask where one is needed, so every mask meets every lane pattern.
LANE_CASE(setzero, storeu_si512(r.data(), setzero_si512()))
LANE_CASE(set1, storeu_si512(r.data(), set1_epi64(A[3])))
LANE_CASE(loadu2, storeu_si512(r.data(), loadu2_m256i(B.data() + 2, A.data() + 1)))
LANE_CASE(storeu2, storeu2_m256i(r.data() + 4, r.data(), a))
LANE_CASE(add, storeu_si512(r.data(), add_epi64(a, b)))
LANE_CASE(sub, storeu_si512(r.data(), sub_epi64(a, b)))
LANE_CASE(and, storeu_si512(r.data(), and_si512(a, b)))
LANE_CASE(or, storeu_si512(r.data(), or_si512(a, b)))
LANE_CASE(shifts_0, (void)c;
          storeu_si512(r.data(), or_si512(slli_epi64<0>(a), or_si512(srli_epi64<0>(a), srai_epi64<0>(a)))))
LANE_CASE(slli, storeu_si512(r.data(), add_epi64(slli_epi64<12>(a), slli_epi64<52>(b))))
LANE_CASE(slli_63, storeu_si512(r.data(), slli_epi64<63>(a)))
LANE_CASE(srli, storeu_si512(r.data(), add_epi64(srli_epi64<16>(a), srli_epi64<52>(b))))
LANE_CASE(srli_63, storeu_si512(r.data(), srli_epi64<63>(a)))
LANE_CASE(srai, storeu_si512(r.data(), add_epi64(srai_epi64<52>(a), slli_epi64<1>(srai_epi64<1>(b)))))
LANE_CASE(srai_63, storeu_si512(r.data(), srai_epi64<63>(a)))
LANE_CASE(madd52lo, storeu_si512(r.data(), madd52lo_epu64(a, b, c)))
LANE_CASE(madd52hi, storeu_si512(r.data(), madd52hi_epu64(a, b, c)))
LANE_CASE(cmplt, r[0] = cmplt_epi64_mask(a, b))
LANE_CASE(blend, storeu_si512(r.data(), mask_blend_epi64(static_cast<mask8>(C[0]), a, b)))
LANE_CASE(unpacklo, storeu_si512(r.data(), unpacklo_epi64(a, b)))
LANE_CASE(unpackhi, storeu_si512(r.data(), unpackhi_epi64(a, b)))
LANE_CASE(permutex_4e, storeu_si512(r.data(), mask_permutex_epi64<0x4e>(a, static_cast<mask8>(C[0]), b)))
LANE_CASE(permutex_1b, storeu_si512(r.data(), mask_permutex_epi64<0x1b>(a, static_cast<mask8>(C[0]), b)))

#undef LANE_CASE

// Words that sit on the boundaries the kernels rely on, and a few random ones.
std::vector<std::uint64_t> edge_words() {
  // The multiply-add instructions use only the low 52 bits of their two factors, so 2^52 must act
  // as 0 and 2^52 + 1 as 1. The words around 2^63 separate signed from unsigned comparison and
  // arithmetic from logical right shifts.
  std::vector<std::uint64_t> v = {0,
                                  1,
                                  2,
                                  (1ULL << 51) - 1,
                                  1ULL << 51,
                                  (1ULL << 52) - 1,
                                  1ULL << 52,
                                  (1ULL << 52) + 1,
                                  (1ULL << 63) - 1,
                                  1ULL << 63,
                                  ~0ULL,
                                  ~0ULL << 52,
                                  0x5555555555555555ULL};
  // Fixed seed: the C++ standard defines the output of mt19937_64, so the same words come up on
  // each run and a failing round can be repeated.
  std::mt19937_64 gen(52);
  for (int k = 0; k < 8; ++k) v.push_back(gen());
  return v;
}

// Runs both builds of each lane expression on the same three input vectors and compares the stored
// words. The emulated side is thereby shown to match the hardware, not just to agree with itself.
TEST(Lanes, EmulationMatchesTheInstructions) {
  // Must come before any native_ call: those functions are compiled for AVX-512 IFMA whatever the
  // machine, and running them on a CPU without it would end in an illegal instruction.
  if (!iso254::gf_detail::avx512ifma_kernels_run(iso254::gf_detail::detect_avx512_features())) {
    GTEST_SKIP() << "this CPU (or its OS) offers no AVX-512 IFMA: the emulation cannot be compared "
                    "with the instructions here";
  }
  using op = words (*)(const words&, const words&, const words&);
  // The two functions that LANE_CASE generates from one expression, plus the name shown on a
  // mismatch.
  struct Case {
    const char* name;
    op emulated, native;
  };
// Pastes the name onto both prefixes. The words and and or are operators in C++ and work as case
// names only because they are joined to a prefix or turned into a string here.
#define CASE(name) {#name, emulated_##name, native_##name}
  // A new LANE_CASE takes part only once it is listed here as well; defining it does not run it.
  const Case cases[] = {CASE(setzero),  CASE(set1),     CASE(loadu2),      CASE(storeu2),
                        CASE(add),      CASE(sub),      CASE(and),         CASE(or),
                        CASE(shifts_0), CASE(slli),     CASE(slli_63),     CASE(srli),
                        CASE(srli_63),  CASE(srai),     CASE(srai_63),     CASE(madd52lo),
                        CASE(madd52hi), CASE(cmplt),    CASE(blend),       CASE(unpacklo),
                        CASE(unpackhi), CASE(permutex_4e), CASE(permutex_1b)};
#undef CASE
  const std::vector<std::uint64_t> e = edge_words();
  std::mt19937_64 gen(8);
  // Each round draws one set of inputs and passes it to all cases. A case ignores the vectors it
  // does not need; add, for instance, never looks at c.
  for (int round = 0; round < 400; ++round) {
    words in[3];
    for (words& w : in) {
      // Each lane is drawn on its own, so one vector mixes different edge words and a result that
      // lands in the wrong lane is likely to show.
      for (auto& x : w) x = e[gen() % e.size()];
    }
    // Replaces the edge word in C[0] with a value from 0 to 255, one bit for each of the eight
    // lanes. Where c is a factor, as in madd52lo, its lane 0 is therefore small, while lanes 1 to
    // 7 keep their edge words.
    in[2][0] = gen() & 0xff;  // the mask
    for (const Case& c : cases) {
      // Compares all eight words. Results start zeroed, so a case that sets only r[0], such as
      // cmplt, still has defined words in the rest. The first mismatch ends the test.
      ASSERT_EQ(c.emulated(in[0], in[1], in[2]), c.native(in[0], in[1], in[2])) << c.name << ", round " << round;
    }
  }
}

#else

// Keeps the same suite and test name on other architectures, so the test is reported there as
// skipped with a reason instead of being absent from the run.
TEST(Lanes, EmulationMatchesTheInstructions) {
  GTEST_SKIP() << "the AVX-512 IFMA instructions are x86-64 only";
}

#endif

}  // namespace
