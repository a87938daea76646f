// randombytes_system: bytes from the operating system's random source (Linux getrandom).
//
// Blocking: getrandom is called without flags, so the first call waits until the system pool is
// initialised; afterwards it never blocks. Requests are at most 2^25 - 1 bytes each; an interrupted
// call (EINTR) is repeated and a short read is continued where it stopped.
// Reentrant: no state; usable from any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace iso254 {

// randombytes: fills buf[0..n-1]; returns 0 on success, -1 on failure (errno left as the system
// call set it). n = 0 returns 0 without a system call.
int randombytes(unsigned char* buf, std::uint64_t n);

// randombytes_init: no effect (the system source needs no set-up); kept for callers that expect it.
void randombytes_init();

namespace detail {

// The largest request made of the source in one call.
inline constexpr std::size_t kRandomChunk = (std::size_t{1} << 25) - 1;

// The byte source randombytes uses, with getrandom's signature and error convention.
using random_source_fn = ssize_t (*)(void* buf, std::size_t len, unsigned int flags);

// randombytes on an explicit source (randombytes passes getrandom); lets tests exercise chunking,
// interrupted calls, short reads and failures.
int randombytes_from(random_source_fn source, unsigned char* buf, std::uint64_t n);

}  // namespace detail

}  // namespace iso254
