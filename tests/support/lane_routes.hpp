// tests/support/lane_routes.hpp: which kernels a test parameterised by route ("emulated",
// "avx512ifma") runs: the emulated ones on every machine, the native ones where this CPU and its OS
// run them.
#pragma once

#include <string>

#include "gf/shared/lanes_route.hpp"

// A native kernel table, or nullptr off x86-64 (where it is not compiled).
#if defined(__x86_64__)
#define ISO254_TEST_NATIVE_LANES(table) (&(table))
#else
#define ISO254_TEST_NATIVE_LANES(table) nullptr
#endif

namespace iso254::test {

// &emulated for the route "emulated"; otherwise native where this CPU runs the avx512ifma kernels,
// nullptr (skip the test) where it does not.
template <class Kernels>
const Kernels* lanes_of_route(const std::string& route, const Kernels& emulated, const Kernels* native) {
  if (route == "emulated") return &emulated;
  return gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features()) ? native : nullptr;
}

inline constexpr const char* kNoNativeLanes =
    "this CPU or OS does not run AVX-512 IFMA (the emulated kernels run instead)";

}  // namespace iso254::test
