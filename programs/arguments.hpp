// programs/arguments.hpp: the one parser of the programs' numeric arguments. Header-only, so
// test_intbig, which links none of the support libraries, parses its arguments by the same rule.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace iso254 {

// parse_count: true iff text is a whole decimal number (optional sign, at least one digit,
// nothing before or after it, no blanks) in [lo, hi]; then out holds it. lo <= hi must fit in a
// signed 32-bit integer.
inline bool parse_count(const char* text, std::int32_t lo, std::int32_t hi, std::int32_t& out) {
  // strtol would skip leading white space; a count is the number alone.
  if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  if (value < lo || value > hi) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace iso254
