// Byte and text encodings of GF(p) and GF(p^2), and the small-integer loaders, against GMP: bytes are
// the little-endian plain integer (mpz_export), text its zero-padded hexadecimal (mpz_get_str); every
// value >= p is rejected and writes zero over the output.
#include <iso254/gf/encoding.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

using bytes32 = std::array<std::uint8_t, FP_ENCODED_BYTES>;
using bytes64 = std::array<std::uint8_t, FP2_ENCODED_BYTES>;

// mpz_export is asked for least significant byte first and writes just the bytes v needs, none at
// all for zero, so the zero-filled array supplies the padding. The bound on v must hold on entry,
// since the export has already written by the time n is checked.
bytes32 le_bytes(const mpz_class& v) {  // v < 2^256
  bytes32 b{};
  std::size_t n = 0;
  mpz_export(b.data(), &n, -1, 1, -1, 0, v.get_mpz_t());
  EXPECT_LE(n, b.size());
  return b;
}

// GMP prints no leading zeros, so 0x1234 gives four digits and gets 60 zeros in front. A value of
// 2^256 or more would make the unsigned subtraction wrap.
std::string hex64(const mpz_class& v) {
  std::string h = v.get_str(16);
  return std::string(64 - h.size(), '0') + h;
}

// The concatenation of parts (appends only: GCC 12 warns falsely on some string operator+ chains).
std::string cat(std::initializer_list<std::string_view> parts) {
  // Each view carries its own length, so a part holding a NUL byte is appended whole.
  std::string s;
  for (std::string_view part : parts) s.append(part);
  return s;
}

// The real half comes first, the imaginary half directly after it; together they fill the array,
// which starts uninitialised.
bytes64 concat(const bytes32& re, const bytes32& im) {
  bytes64 b;
  std::memcpy(b.data(), re.data(), re.size());
  std::memcpy(b.data() + re.size(), im.data(), im.size());
  return b;
}

// This compares the stored words, not the values they stand for, so a decoder must restore the
// very representation that was encoded.
bool same(const fp_t& a, const fp_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const fp2_t& a, const fp2_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values every decoder must reject: p, p + 1 and 2^256 - 1.
std::vector<mpz_class> non_canonical() {
  // The largest value that still fits 32 bytes or 64 hex digits, so le_bytes and hex64 can take
  // the whole list.
  const mpz_class top = (mpz_class(1) << 256) - 1;
  return {prime(), prime() + 1, top};
}

TEST(FieldLoaders, SmallIntegersAndOne) {
  for (std::uint64_t v : {0ULL, 1ULL, 2ULL, 0xffffffffffffffffULL}) {
    SCOPED_TRACE(v);
    fp_t a;
    fp_set_small(a, v);
    EXPECT_EQ(fp_value(a), mpz_class(std::to_string(v)));
    fp2_t b;
    fp2_set_small(b, v, 3);
    EXPECT_EQ(fp2_value(b), (fp2_ref{mpz_class(std::to_string(v)), 3}));
    // b still holds the imaginary part 3 from the call above, so the expected 0 shows that the
    // short form overwrites it.
    fp2_set_small(b, v);
    EXPECT_EQ(fp2_value(b), (fp2_ref{mpz_class(std::to_string(v)), 0}));
  }
  fp2_t one;
  fp2_set_one(one);
  EXPECT_EQ(fp2_value(one), (fp2_ref{1, 0}));
}

TEST(FpEncoding, RoundTripsAndMatchesGmp) {
  TestRng rng(test_seed());
  std::vector<fp_t> values = fp_edge_values();
  for (int i = 0; i < test_iters(200); ++i) values.push_back(rng.fp());
  for (const fp_t& a : values) {
    SCOPED_TRACE(fp_hex(a));
    bytes32 b;
    fp_encode(b.data(), a);
    EXPECT_EQ(b, le_bytes(fp_value(a)));
    // Preset to an unrelated value, so that a decoder which reports success without writing is
    // noticed.
    fp_t back = fp_from_u64(7);
    ASSERT_TRUE(fp_decode(back, b.data()));
    EXPECT_TRUE(same(back, a));
  }
}

TEST(FpEncoding, DecodeAcceptsExactlyTheValuesBelowP) {
  TestRng rng(test_seed() + 1);
  std::vector<mpz_class> values = non_canonical();
  // p - 1 here and p in the rejected list pin the limit from both sides.
  for (const mpz_class& v : {mpz_class(0), mpz_class(1), mpz_class(prime() - 1)}) values.push_back(v);
  // With p = 2^126 * 3^78 * 13 - 1, about 2^253.3, roughly one uniform 256-bit value in six lies
  // below p, so random draws reach both outcomes.
  for (int i = 0; i < test_iters(200); ++i) values.push_back(raw_to_mpz(rng.raw256()));
  for (const mpz_class& v : values) {
    SCOPED_TRACE(v.get_str(16));
    const bytes32 b = le_bytes(v);
    fp_t a = fp_from_u64(12345);
    const bool ok = fp_decode(a, b.data());
    EXPECT_EQ(ok, v < prime());
    if (ok) EXPECT_EQ(fp_value(a), v);
    else EXPECT_TRUE(same(a, fp_t{}));
  }
}

TEST(Fp2Encoding, RoundTripsAndMatchesGmp) {
  TestRng rng(test_seed() + 2);
  for (int i = 0; i < test_iters(200); ++i) {
    const fp2_t a = rng.fp2();
    const fp2_ref v = fp2_value(a);
    bytes64 b;
    fp2_encode(b.data(), a);
    EXPECT_EQ(b, concat(le_bytes(v.re), le_bytes(v.im)));
    fp2_t back = fp2_from_u64(1, 2);
    ASSERT_TRUE(fp2_decode(back, b.data()));
    EXPECT_TRUE(same(back, a));
  }
}

TEST(Fp2Encoding, RejectsANonCanonicalHalfAndWritesZero) {
  // Canonical and nonzero: if the valid half were left in the output after the other one is
  // refused, the comparison with zero would fail.
  const mpz_class good = prime() - 2;
  for (const mpz_class& bad : non_canonical()) {
    for (const auto& [re, im] : {std::pair{bad, good}, std::pair{good, bad}, std::pair{bad, bad}}) {
      SCOPED_TRACE(testing::Message() << re.get_str(16) << " " << im.get_str(16));
      const bytes64 b = concat(le_bytes(re), le_bytes(im));
      fp2_t a = fp2_from_u64(5, 6);
      EXPECT_FALSE(fp2_decode(a, b.data()));
      EXPECT_TRUE(same(a, fp2_t{}));
    }
  }
}

TEST(FieldHex, PrintsPaddedDigitsAndParsesThemBack) {
  TestRng rng(test_seed() + 3);
  std::vector<fp_t> values = fp_edge_values();
  for (int i = 0; i < test_iters(100); ++i) values.push_back(rng.fp());
  for (const fp_t& a : values) {
    // One extra char for the terminating NUL, which the std::string constructor below relies on to
    // find the end.
    char text[FP_HEX_CHARS + 1];
    fp_to_hex_vartime(text, a);
    EXPECT_EQ(std::string(text), hex64(fp_value(a)));
    fp_t back = fp_from_u64(3);
    ASSERT_TRUE(fp_from_hex_vartime(back, text));
    EXPECT_TRUE(same(back, a));
  }
  for (int i = 0; i < test_iters(100); ++i) {
    const fp2_t a = rng.fp2();
    char text[FP2_HEX_CHARS + 1];
    fp2_to_hex_vartime(text, a);
    const fp2_ref v = fp2_value(a);
    EXPECT_EQ(std::string(text), cat({hex64(v.re), ",", hex64(v.im)}));
    fp2_t back = fp2_from_u64(3, 4);
    ASSERT_TRUE(fp2_from_hex_vartime(back, text));
    EXPECT_TRUE(same(back, a));
  }
}

TEST(FieldHex, AcceptsUpperCase) {
  const mpz_class v = prime() - 1;
  std::string h = hex64(v);
  // toupper is defined only for unsigned char values and EOF, hence the inner cast.
  for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  fp_t a = fp_from_u64(0);
  ASSERT_TRUE(fp_from_hex_vartime(a, h));
  EXPECT_EQ(fp_value(a), v);
  fp2_t b = fp2_from_u64(0, 0);
  ASSERT_TRUE(fp2_from_hex_vartime(b, cat({h, ",", hex64(1)})));
  EXPECT_EQ(fp2_value(b), (fp2_ref{v, 1}));
}

TEST(FieldHex, RejectsMalformedText) {
  const std::string ok = hex64(mpz_class(0x1234)), tail = ok.substr(1);  // tail: 63 digits
  const std::string too_big = hex64(prime()), ones(64, 'f'), nul(1, '\0');
  // fp is fed to the single-element parser and fp2 to the pair parser; an fp equal to ok means
  // that the case concerns the pair format alone.
  struct Case {
    const char* what;
    std::string fp, fp2;
  };
  // Many texts keep the right length, so that a length check alone cannot refuse them: "0x" plus
  // 62 digits is 64 characters, and a pair takes 64 + 1 + 64 = 129. "No separator" has 129 digits,
  // and "separator misplaced" is 63 + 2 + 64 = 129 with its comma at index 63 instead of 64.
  const Case cases[] = {
      {"empty", "", ""},
      {"one digit short", tail, cat({ok, ",", tail})},
      {"one digit long", cat({ok, "0"}), cat({ok, "0,", ok})},
      {"prefix", cat({"0x", ok.substr(2)}), cat({ok, ",0x", ok.substr(2)})},
      {"non-digit", cat({tail, "g"}), cat({"g", tail, ",", ok})},
      {"space", cat({" ", tail}), cat({ok, ", ", tail})},
      {"sign", cat({"-", tail}), cat({ok, ",-", tail})},
      {"NUL inside", cat({tail, nul}), cat({ok, ",", tail, nul})},
      {"value p", too_big, cat({too_big, ",", ok})},
      {"value 2^256 - 1", ones, cat({ok, ",", ones})},
      {"no separator", ok, cat({ok, ok, "0"})},
      {"other separator", ok, cat({ok, " ", ok})},
      {"separator misplaced", ok, cat({tail, ",0", ok})},
      {"trailing text", ok, cat({ok, ",", ok, "\n"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fp_t a = fp_from_u64(99);
    // ok itself is valid for the single-element parser, so those rows test just the pair.
    if (c.fp != ok) {
      EXPECT_FALSE(fp_from_hex_vartime(a, c.fp));
      EXPECT_TRUE(same(a, fp_t{}));
    }
    fp2_t b = fp2_from_u64(98, 97);
    EXPECT_FALSE(fp2_from_hex_vartime(b, c.fp2));
    EXPECT_TRUE(same(b, fp2_t{}));
  }
}

}  // namespace
