// The GP transcription of quat_represent_integer (tools/oracle/represent_integer.gp), run through
// libpari: the peer of the norm equations in bench_deuring. Kept in a translation unit of its own:
// PARI's headers define many short macros.
#pragma once

#include <cstdint>

namespace iso254_bench {

// Reads tools/oracle/gp_common.gp and tools/oracle/represent_integer.gp from the source tree and
// sets N = p^2 + 2. Returns false if a script cannot be read.
bool pari_represent_integer_setup();

// represent_integer(N, seed, max_tries) in GP; returns its tries (0 when it found nothing).
int pari_represent_integer_run(std::uint64_t seed, int max_tries);

}  // namespace iso254_bench
