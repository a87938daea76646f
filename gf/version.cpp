/*
 * Hands out the version and backend macros as C strings.
 */
#include <iso254/version.hpp>

namespace iso254 {

const char* iso254_version() { return ISO254_VERSION_STRING; }

const char* iso254_backend() { return ISO254_BACKEND_NAME; }

}  // namespace iso254
