// iso254/verify.hpp: the checked mode (ISO254_VERIFY in iso254/config.hpp).
//
// In the checked mode the library checks the invariants its headers state (field elements fully
// reduced, an evaluation step following the kernel step of its kind and degree, table indices in
// range) and stops at the first broken one with one line on standard error. Otherwise the checks
// compile to nothing: their conditions are not evaluated, so the code is that of a build without
// them.
// Timing: variable time: the checks branch on the data they look at, so a checked build is not
// constant time.
#pragma once

#include <iso254/config.hpp>

namespace iso254 {

// verify_fail: writes "iso254: invariant broken: <what>" and a newline to standard error, then
// calls abort(). Never returns. Used by ISO254_VERIFY_CHECK; callable in every mode.
[[noreturn]] ISO254_API void verify_fail(const char* what);

}  // namespace iso254

// ISO254_VERIFY_CHECK(cond, what): in the checked mode, verify_fail(what) unless cond holds; cond
// is evaluated once. Otherwise nothing (cond is not evaluated). An expression of type void.
#if ISO254_VERIFY
#define ISO254_VERIFY_CHECK(cond, what) \
  ((cond) ? static_cast<void>(0) : ::iso254::verify_fail(what))
#else
#define ISO254_VERIFY_CHECK(cond, what) static_cast<void>(0)
#endif
