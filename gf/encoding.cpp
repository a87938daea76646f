#include <iso254/gf/encoding.hpp>

#include <iso254/gf/fp_lumo256.hpp>

#include "gf/shared/ct.hpp"

namespace iso254 {

namespace {

using gf_detail::subb;
using gf_detail::value_barrier;

// Expects a value already out of Montgomery form. Byte 9, for example, is bits 8 to 15 of limb 1.
void store_le(std::uint8_t out[FP_ENCODED_BYTES], const fp_t& plain) {
  for (std::size_t i = 0; i < FP_ENCODED_BYTES; ++i)
    out[i] = static_cast<std::uint8_t>(plain.limb[i / 8] >> (8 * (i % 8)));
}

// t = the Montgomery form of the 32-byte value in (reduced mod p whatever it is); returns all ones
// if that value is below p, else zero. The comparison is the borrow of value - p.
std::uint64_t load_le(fp_t& t, const std::uint8_t in[FP_ENCODED_BYTES]) {
  // Starts at zero because the bytes are ORed in.
  fp_t v = {{0, 0, 0, 0}};
  for (std::size_t i = 0; i < FP_ENCODED_BYTES; ++i)
    v.limb[i / 8] |= static_cast<std::uint64_t>(in[i]) << (8 * (i % 8));
  std::uint64_t borrow = 0;
  // Only the final borrow matters: p - 1 leaves 1 and so an all-ones mask, p leaves 0 and a zero
  // mask.
  for (int i = 0; i < 4; ++i) subb(v.limb[i], p.limb[i], borrow);
  fp_tomont(t, v);
  return value_barrier(0 - borrow);
}

int hex_digit_vartime(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// bytes = the little-endian form of 64 hexadecimal digits (most significant first); false on a
// character that is not a digit.
bool hex_to_bytes_vartime(std::uint8_t bytes[FP_ENCODED_BYTES], std::string_view digits) {
  for (std::size_t j = 0; j < FP_HEX_CHARS; ++j) {
    const int d = hex_digit_vartime(digits[j]);
    if (d < 0) return false;  // vartime: public text
    // The first digit is nibble 63, the high half of byte 31; the last is nibble 0, the low half
    // of byte 0.
    const std::size_t nibble = FP_HEX_CHARS - 1 - j;
    // The high digit of a byte comes first and assigns, which clears what the caller's
    // uninitialized array held; the low digit can then be ORed in.
    if (nibble % 2 == 1) bytes[nibble / 2] = static_cast<std::uint8_t>(d << 4);  // high nibble first
    else bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | d);
  }
  return true;
}

// Writes no terminator; the callers add it.
void bytes_to_hex(char out[FP_HEX_CHARS], const std::uint8_t bytes[FP_ENCODED_BYTES]) {
  static const char kDigits[] = "0123456789abcdef";
  for (std::size_t j = 0; j < FP_HEX_CHARS; ++j) {
    const std::size_t nibble = FP_HEX_CHARS - 1 - j;
    out[j] = kDigits[(bytes[nibble / 2] >> (4 * (nibble % 2))) & 0xf];
  }
}

}  // namespace

void fp_encode(std::uint8_t out[FP_ENCODED_BYTES], const fp_t& a) {
  fp_t plain;
  fp_frommont(plain, a);
  store_le(out, plain);
}

bool fp_decode(fp_t& a, const std::uint8_t in[FP_ENCODED_BYTES]) {
  fp_t t;
  const std::uint64_t ok = load_le(t, in);
  a = fp_t{};  // the output is written, never read: it may be uninitialised
  gf_detail::fp_select(a, a, t, ok);
  return static_cast<bool>(ok & 1);
}

void fp2_encode(std::uint8_t out[FP2_ENCODED_BYTES], const fp2_t& a) {
  fp_encode(out, a.re);
  fp_encode(out + FP_ENCODED_BYTES, a.im);
}

bool fp2_decode(fp2_t& a, const std::uint8_t in[FP2_ENCODED_BYTES]) {
  fp2_t t;
  const std::uint64_t ok = load_le(t.re, in) & load_le(t.im, in + FP_ENCODED_BYTES);
  a = fp2_t{};  // as in fp_decode
  gf_detail::fp2_select(a, a, t, ok);
  return static_cast<bool>(ok & 1);
}

void fp_to_hex_vartime(char out[FP_HEX_CHARS + 1], const fp_t& a) {
  std::uint8_t bytes[FP_ENCODED_BYTES];
  fp_encode(bytes, a);
  bytes_to_hex(out, bytes);
  out[FP_HEX_CHARS] = '\0';
}

bool fp_from_hex_vartime(fp_t& a, std::string_view text) {
  std::uint8_t bytes[FP_ENCODED_BYTES];
  if (text.size() != FP_HEX_CHARS || !hex_to_bytes_vartime(bytes, text)) {  // vartime: public text
    a = fp_t{};
    return false;
  }
  return fp_decode(a, bytes);
}

void fp2_to_hex_vartime(char out[FP2_HEX_CHARS + 1], const fp2_t& a) {
  std::uint8_t bytes[FP2_ENCODED_BYTES];
  fp2_encode(bytes, a);
  bytes_to_hex(out, bytes);
  // The comma sits at index 64, between the digits of the real and the imaginary part.
  out[FP_HEX_CHARS] = ',';
  bytes_to_hex(out + FP_HEX_CHARS + 1, bytes + FP_ENCODED_BYTES);
  out[FP2_HEX_CHARS] = '\0';
}

bool fp2_from_hex_vartime(fp2_t& a, std::string_view text) {
  std::uint8_t bytes[FP2_ENCODED_BYTES];
  // vartime: public text
  if (text.size() != FP2_HEX_CHARS || text[FP_HEX_CHARS] != ',' ||
      !hex_to_bytes_vartime(bytes, text.substr(0, FP_HEX_CHARS)) ||
      !hex_to_bytes_vartime(bytes + FP_ENCODED_BYTES, text.substr(FP_HEX_CHARS + 1))) {
    a = fp2_t{};
    return false;
  }
  return fp2_decode(a, bytes);
}

}  // namespace iso254
