#include "programs/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace iso254 {

int finish_output(int status) {
  // A write that failed earlier leaves the error flag but not its errno; a final flush or close
  // that fails tells the reason.
  const bool failed_before = std::ferror(stdout) != 0;
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  int reason = flush_failed ? errno : 0;
  errno = 0;
  const bool close_failed = std::fclose(stdout) != 0;
  const int close_errno = errno;
  if (close_failed && reason == 0) reason = close_errno;
  // After a clean flush nothing is pending, so EBADF from the close alone only means that the
  // descriptor was closed and never written to.
  const bool lost = failed_before || flush_failed || (close_failed && close_errno != EBADF);
  if (!lost) return status;
  if (reason != 0) {
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program_invocation_short_name,
                 std::strerror(reason));
  } else {
    std::fprintf(stderr, "%s: cannot write standard output\n", program_invocation_short_name);
  }
  return status != 0 ? status : 1;
}

}  // namespace iso254
