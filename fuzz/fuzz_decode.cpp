// The decoders of the encodings against their stated rules, computed here with GMP: a byte
// encoding is accepted exactly when each 32-byte half is below p (for points also the infinity
// pattern of 64 bytes 0xFF), a text exactly when it has the stated shape, only hexadecimal digits
// and halves below p. An accepted input decodes to its value and encodes back to itself (lower
// case for text); a refused one writes zero over the whole output. The first 64 bytes of the input
// feed the byte decoders, the whole input the text parsers.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/encoding.hpp>
#include <iso254/gf/encoding.hpp>
#include <iso254/gf/fp2.hpp>
#include "fuzz/fuzz_util.hpp"
#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;
using fuzz::require;

namespace {

// The 32-byte little-endian integer at in.
mpz_class le_value(const std::uint8_t* in) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), 32, -1, 1, 0, 0, in);
  return v;
}

bool is_canonical(const std::uint8_t* in) { return le_value(in) < prime(); }

// A record that no decoder produces by chance, to see that a refusal overwrites it.
fp2_t sentinel() { return fp2_from_u64(0x5e5e, 0xe5e5); }

bool same_bytes(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// All bytes of the record are zero.
template <class T>
bool is_zero_record(const T& r) {
  const T zero{};
  return same_bytes(&r, &zero, sizeof r);
}

void check_bytes(const std::uint8_t in[64]) {
  const bool lo_ok = is_canonical(in), hi_ok = is_canonical(in + 32);
  const fp2_ref value{le_value(in), le_value(in + 32)};
  std::uint8_t back[64];

  fp_t a = sentinel().re;
  const bool fp_ok = fp_decode(a, in);
  require(fp_ok == lo_ok, "fp_decode accepts exactly the values below p");
  if (fp_ok) {
    require(fp_value(a) == value.re, "fp_decode value");
    fp_encode(back, a);
    require(same_bytes(back, in, 32), "fp_decode then fp_encode gives the input");
  } else {
    require(is_zero_record(a), "a refused fp_decode writes zero");
  }

  fp2_t b = sentinel();
  const bool fp2_ok = fp2_decode(b, in);
  require(fp2_ok == (lo_ok && hi_ok), "fp2_decode accepts exactly two halves below p");
  if (fp2_ok) {
    require(fp2_value(b) == value, "fp2_decode value");
    fp2_encode(back, b);
    require(same_bytes(back, in, 64), "fp2_decode then fp2_encode gives the input");
  } else {
    require(is_zero_record(b), "a refused fp2_decode writes zero");
  }

  ec_curve_t E{sentinel(), sentinel()};
  const bool curve_ok = ec_curve_decode(E, in);
  require(curve_ok == (lo_ok && hi_ok), "ec_curve_decode accepts exactly the canonical encodings");
  if (curve_ok) {
    require(fp2_value(E.A) == value && fp2_value(E.C) == fp2_ref{1, 0}, "ec_curve_decode value");
    require(ec_curve_encode(back, E), "a decoded curve encodes");
    require(same_bytes(back, in, 64), "ec_curve_decode then ec_curve_encode gives the input");
  } else {
    require(is_zero_record(E), "a refused ec_curve_decode writes zero");
  }

  std::uint8_t ones[64];
  std::memset(ones, 0xff, sizeof ones);
  const bool infinity = same_bytes(in, ones, 64);
  ec_point_t P{sentinel(), sentinel()};
  const bool point_ok = ec_point_decode(P, in);
  require(point_ok == (infinity || (lo_ok && hi_ok)),
          "ec_point_decode accepts exactly its encodings");
  if (point_ok) {
    const fp2_ref want_x = infinity ? fp2_ref{1, 0} : value;
    const fp2_ref want_z = infinity ? fp2_ref{0, 0} : fp2_ref{1, 0};
    require(fp2_value(P.x) == want_x && fp2_value(P.z) == want_z, "ec_point_decode value");
    ec_point_encode(back, P);
    require(same_bytes(back, in, 64), "ec_point_decode then ec_point_encode gives the input");
  } else {
    require(is_zero_record(P), "a refused ec_point_decode writes zero");
  }
}

// The value of 64 hexadecimal digits, or -1 for any other text.
mpz_class hex_value(std::string_view text) {
  if (text.size() != 64) return -1;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  return mpz_class(std::string(text), 16);
}

std::string lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void check_text(std::string_view text) {
  const mpz_class v = hex_value(text);
  fp_t a = sentinel().re;
  const bool fp_ok = fp_from_hex_vartime(a, text);
  require(fp_ok == (v >= 0 && v < prime()),
          "fp_from_hex_vartime accepts exactly 64 digits below p");
  if (fp_ok) {
    char back[FP_HEX_CHARS + 1];
    fp_to_hex_vartime(back, a);
    require(fp_value(a) == v && back == lower(text), "fp_from_hex_vartime value and round trip");
  } else {
    require(is_zero_record(a), "a refused fp_from_hex_vartime writes zero");
  }

  const bool shape = text.size() == 129 && text[64] == ',';
  const mpz_class re = shape ? hex_value(text.substr(0, 64)) : mpz_class(-1);
  const mpz_class im = shape ? hex_value(text.substr(65)) : mpz_class(-1);
  fp2_t b = sentinel();
  const bool fp2_ok = fp2_from_hex_vartime(b, text);
  require(fp2_ok == (re >= 0 && re < prime() && im >= 0 && im < prime()),
          "fp2_from_hex_vartime accepts exactly two halves of 64 digits below p");
  if (fp2_ok) {
    char back[FP2_HEX_CHARS + 1];
    fp2_to_hex_vartime(back, b);
    require(fp2_value(b) == fp2_ref{re, im} && back == lower(text),
            "fp2_from_hex_vartime value and round trip");
  } else {
    require(is_zero_record(b), "a refused fp2_from_hex_vartime writes zero");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  std::uint8_t bytes[64];
  in.bytes(bytes, sizeof bytes);
  check_bytes(bytes);
  check_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
