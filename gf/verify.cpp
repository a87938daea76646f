/*
 * Reports a broken invariant and ends the process.
 */
#include <iso254/verify.hpp>

#include <cstdio>
#include <cstdlib>

namespace iso254 {

void verify_fail(const char* what) {
  std::fprintf(stderr, "iso254: invariant broken: %s\n", what);
  // abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

}  // namespace iso254
