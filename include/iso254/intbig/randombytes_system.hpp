// randombytes_system: bytes from the operating system's random source (Linux getrandom).
//
// Blocking: getrandom is called without flags, so the first call waits until the system pool is
// initialised; afterwards it never blocks. Requests are at most 2^25 - 1 bytes each; an interrupted
// call (EINTR) is repeated and a short read is continued where it stopped.
// Reentrant: no state; usable from any thread.
// Timing: constant time in the bytes returned (nothing branches on them).
#pragma once

#include <cstdint>

#include <iso254/config.hpp>

namespace iso254 {

// randombytes: fills buf[0..n-1]; returns 0 on success, -1 on failure (errno left as the system
// call set it). n = 0 returns 0 without a system call.
[[nodiscard]] ISO254_API int randombytes(unsigned char* buf, std::uint64_t n);

// randombytes_init: no effect (the system source needs no set-up); kept for callers that expect it.
ISO254_API void randombytes_init();

}  // namespace iso254
