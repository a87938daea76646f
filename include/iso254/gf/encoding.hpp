// iso254/gf/encoding.hpp: GF(p) and GF(p^2) elements as bytes and as hexadecimal text.
//
// Bytes: an element of GF(p) is the 32-byte little-endian form of its plain integer in [0, p)
// (never the Montgomery limbs); an element re + i*im of GF(p^2) is 64 bytes, re then im. Decoding
// accepts exactly the canonical encodings: a value (or either half) >= p is rejected.
// Text: an element of GF(p) is exactly 64 hexadecimal digits of its plain integer, most
// significant first (leading zeros kept, no prefix, no spaces); GF(p^2) is "<re>,<im>": 64 digits,
// a comma, 64 digits (129 characters). Printing writes lower case and a terminating NUL; parsing
// accepts either case and nothing else.
// Aliasing: the byte and character buffers must not overlap the field records.
// Timing: the byte routines are constant time (no branch or memory index depends on the element,
// the bytes or their validity; a decoder writes its output through a masked selection). The text
// routines are variable time (public data only) and say so in their names.
// Failure: every decoder and parser returns a [[nodiscard]] flag. On success its output holds the
// decoded value; on failure the output is zero (all bytes cleared). The output is only written,
// never read, so it may be an uninitialised record.
// Memory: nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <iso254/config.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

inline constexpr std::size_t FP_ENCODED_BYTES = 32;
inline constexpr std::size_t FP2_ENCODED_BYTES = 64;
inline constexpr std::size_t FP_HEX_CHARS = 64;    // without the terminating NUL
inline constexpr std::size_t FP2_HEX_CHARS = 129;  // "<re>,<im>", without the terminating NUL

// fp_encode: out = the plain integer of a, 32 bytes little-endian.
ISO254_API void fp_encode(std::uint8_t out[FP_ENCODED_BYTES], const fp_t& a);

// fp_decode: a = the element whose plain integer is the 32-byte little-endian value in, and true;
// false (a = 0) if that value is >= p.
[[nodiscard]] ISO254_API bool fp_decode(fp_t& a, const std::uint8_t in[FP_ENCODED_BYTES]);

// fp2_encode: out = fp_encode(a.re) then fp_encode(a.im), 64 bytes.
ISO254_API void fp2_encode(std::uint8_t out[FP2_ENCODED_BYTES], const fp2_t& a);

// fp2_decode: a = the element encoded in the 64 bytes in, and true; false (a = 0, both halves) if
// either half is >= p.
[[nodiscard]] ISO254_API bool fp2_decode(fp2_t& a, const std::uint8_t in[FP2_ENCODED_BYTES]);

// fp_to_hex_vartime: out = the 64 lower-case digits of a and a NUL. Variable time.
ISO254_API void fp_to_hex_vartime(char out[FP_HEX_CHARS + 1], const fp_t& a);

// fp_from_hex_vartime: a = the element written as exactly 64 hexadecimal digits in text, and
// true; false (a = 0) for any other length, a character that is not a hexadecimal digit, or a
// value >= p. Variable time.
[[nodiscard]] ISO254_API bool fp_from_hex_vartime(fp_t& a, std::string_view text);

// fp2_to_hex_vartime: out = "<re>,<im>" (129 characters) and a NUL. Variable time.
ISO254_API void fp2_to_hex_vartime(char out[FP2_HEX_CHARS + 1], const fp2_t& a);

// fp2_from_hex_vartime: a = the element written as "<re>,<im>" with two halves of exactly 64
// hexadecimal digits each, and true; false (a = 0) for any other shape, a non-digit, or a half
// >= p. Variable time.
[[nodiscard]] ISO254_API bool fp2_from_hex_vartime(fp2_t& a, std::string_view text);

}  // namespace iso254
