#include <iso254/intbig/randombytes_system.hpp>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>

#include "intbig/randombytes_source.hpp"

namespace iso254 {

namespace intbig_detail {

int randombytes_from(random_source_fn source, unsigned char* buf, std::uint64_t n) {
  std::uint64_t offset = 0;
  while (n > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(n, kRandomChunk));
    const ssize_t got = source(buf + offset, chunk, 0);
    if (got < 0) {
      if (errno == EINTR) continue;  // interrupted before anything was read: ask again
      return -1;
    }
    // A short read is not an error: continue after the bytes delivered.
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace intbig_detail

int randombytes(unsigned char* buf, std::uint64_t n) {
  return intbig_detail::randombytes_from(&::getrandom, buf, n);
}

void randombytes_init() {}

}  // namespace iso254
