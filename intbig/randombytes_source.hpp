// intbig/randombytes_source.hpp (internal): randombytes on an explicit byte source, so that the
// tests can exercise chunking, interrupted calls, short reads and failures.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace iso254::intbig_detail {

// The largest request made of the source in one call.
inline constexpr std::size_t kRandomChunk = (std::size_t{1} << 25) - 1;

// The byte source randombytes uses, with getrandom's signature and error convention.
using random_source_fn = ssize_t (*)(void* buf, std::size_t len, unsigned int flags);

// randombytes_from: randombytes on source (randombytes passes getrandom).
int randombytes_from(random_source_fn source, unsigned char* buf, std::uint64_t n);

}  // namespace iso254::intbig_detail
