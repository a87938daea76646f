/*
 * Does GF(p) and GF(p^2) arithmetic on plain integers in GMP and moves values between these and
 * limb records. p, R and R^-1 are built once, on first use. Raw conversions copy the 256-bit
 * pattern, while value conversions also multiply by R or its inverse mod p. The generator and the
 * edge list supply operands for tests, and the environment can set the seed and loop count.
 */
#include "reference/field_ref.hpp"

#include <cstdio>
#include <cstdlib>

namespace iso254::test {

namespace {

// p = 2^126 * 3^78 * 13 - 1 is 3 mod 4, so -1 is not a square and i^2 = -1 defines GF(p^2).
mpz_class make_prime() {
  mpz_class x = 1;
  x <<= 126;
  for (int i = 0; i < 78; ++i) x *= 3;
  x *= 13;
  return x - 1;
}

mpz_class make_R() {
  mpz_class x = 1;
  x <<= 256;
  return x;
}

const mpz_class& r_inverse() {
  static const mpz_class v = [] {
    mpz_class r;
    mpz_invert(r.get_mpz_t(), mont_R().get_mpz_t(), prime().get_mpz_t());
    return r;
  }();
  return v;
}

[[noreturn]] void die(const char* msg) {
  std::fprintf(stderr, "field_ref: %s\n", msg);
  std::abort();
}

}  // namespace

const mpz_class& prime() {
  static const mpz_class v = make_prime();
  return v;
}

const mpz_class& mont_R() {
  static const mpz_class v = make_R();
  return v;
}

mpz_class raw_to_mpz(const fp_t& a) {
  mpz_class x;
  mpz_import(x.get_mpz_t(), 4, -1, sizeof(std::uint64_t), 0, 0, a.limb);
  return x;
}

fp_t mpz_to_raw(const mpz_class& x) {
  // The bound keeps mpz_export within the four limbs; values from p up to 2^256 - 1 pass
  // unreduced.
  if (x < 0 || x >= mont_R()) die("mpz_to_raw: value out of range");
  // mpz_export writes just the words in use, none for 0, so the limbs must be zero beforehand.
  fp_t a = {{0, 0, 0, 0}};
  mpz_export(a.limb, nullptr, -1, sizeof(std::uint64_t), 0, 0, x.get_mpz_t());
  return a;
}

mpz_class ref_mod(const mpz_class& x) {
  mpz_class r;
  // mpz_mod lands in [0, p) for negative x too, where % would keep the sign. ref_sub and ref_neg
  // rely on this: -1 becomes p - 1.
  mpz_mod(r.get_mpz_t(), x.get_mpz_t(), prime().get_mpz_t());
  return r;
}

mpz_class fp_value(const fp_t& a) { return ref_mod(raw_to_mpz(a) * r_inverse()); }

fp_t fp_from_value(const mpz_class& x) { return mpz_to_raw(ref_mod(ref_mod(x) * mont_R())); }

fp_t fp_from_u64(std::uint64_t v) {
  // Going through a limb keeps all 64 bits whatever the width of unsigned long.
  fp_t raw = {{v, 0, 0, 0}};
  return fp_from_value(raw_to_mpz(raw));
}

std::string fp_hex(const fp_t& a) {
  char buf[70];
  std::snprintf(buf, sizeof buf, "0x%016llx%016llx%016llx%016llx",
                static_cast<unsigned long long>(a.limb[3]), static_cast<unsigned long long>(a.limb[2]),
                static_cast<unsigned long long>(a.limb[1]), static_cast<unsigned long long>(a.limb[0]));
  return buf;
}

fp_t fp_from_hex(std::string_view hex) {
  if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
  if (hex.empty() || hex.size() > 64) die("fp_from_hex: bad length");
  fp_t a = {{0, 0, 0, 0}};
  unsigned bit = 0;
  // Reads from the last digit, 4 bits each: "1f" puts 15 at bit 0 and 1 at bit 4, giving 31. The
  // result is a raw pattern, not reduced mod p.
  for (std::size_t k = hex.size(); k-- > 0; bit += 4) {
    const char ch = hex[k];
    std::uint64_t d;
    if (ch >= '0' && ch <= '9') d = static_cast<std::uint64_t>(ch - '0');
    else if (ch >= 'a' && ch <= 'f') d = static_cast<std::uint64_t>(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F') d = static_cast<std::uint64_t>(ch - 'A' + 10);
    else die("fp_from_hex: bad digit");
    a.limb[bit / 64] |= d << (bit % 64);
  }
  return a;
}

std::string fp2_hex(const fp2_t& a) {
  std::string s;
  s.reserve(140);
  s.append("(").append(fp_hex(a.re)).append(", ").append(fp_hex(a.im)).append(")");
  return s;
}

fp2_ref fp2_value(const fp2_t& a) { return {fp_value(a.re), fp_value(a.im)}; }

fp2_t fp2_from_value(const fp2_ref& a) { return {fp_from_value(a.re), fp_from_value(a.im)}; }

fp2_t fp2_from_u64(std::uint64_t re, std::uint64_t im) { return {fp_from_u64(re), fp_from_u64(im)}; }

fp2_ref ref_add(const fp2_ref& a, const fp2_ref& b) { return {ref_mod(a.re + b.re), ref_mod(a.im + b.im)}; }
fp2_ref ref_sub(const fp2_ref& a, const fp2_ref& b) { return {ref_mod(a.re - b.re), ref_mod(a.im - b.im)}; }
fp2_ref ref_neg(const fp2_ref& a) { return {ref_mod(-a.re), ref_mod(-a.im)}; }

fp2_ref ref_mul(const fp2_ref& a, const fp2_ref& b) {
  return {ref_mod(a.re * b.re - a.im * b.im), ref_mod(a.re * b.im + a.im * b.re)};
}

fp2_ref ref_sqr(const fp2_ref& a) { return ref_mul(a, a); }

fp2_ref ref_inv(const fp2_ref& a) {
  // The inverse is the conjugate over the norm n. As -1 is not a square, n = 0 happens for a = 0
  // alone. For a = i, n = 1 and the result is (0, p - 1).
  const mpz_class n = ref_mod(a.re * a.re + a.im * a.im);
  if (n == 0) return {0, 0};
  mpz_class ni;
  mpz_invert(ni.get_mpz_t(), n.get_mpz_t(), prime().get_mpz_t());
  return {ref_mod(a.re * ni), ref_mod(-a.im * ni)};
}

bool ref_fp_is_square(const mpz_class& x) {
  const mpz_class r = ref_mod(x);
  return r != 0 && mpz_legendre(r.get_mpz_t(), prime().get_mpz_t()) == 1;
}

// An element of GF(p^2) is a square exactly when its norm is one in GF(p); 0 counts as a
// non-square here.
bool ref_is_square(const fp2_ref& a) { return ref_fp_is_square(a.re * a.re + a.im * a.im); }

// ---- generator -------------------------------------------------------------------------------

TestRng::TestRng(std::uint64_t seed) : seed_(seed) {
  std::uint64_t z = seed;
  // The four values of z differ and the mixing is one-to-one, so at most one state word is 0, even
  // for seed 0. From an all-zero state next() would return 0 for ever.
  for (auto& s : s_) {  // splitmix64 seeding
    z += 0x9e3779b97f4a7c15ULL;
    std::uint64_t x = z;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    s = x ^ (x >> 31);
  }
}

std::uint64_t TestRng::next() {
  auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

std::uint64_t TestRng::below(std::uint64_t n) { return next() % n; }

std::uint64_t TestRng::word() {
  switch (below(6)) {
    case 0: return 0;
    case 1: return ~0ULL;
    case 2: {  // one run boundary
      // k is 1 to 63, so both shifts are defined and the word holds both bit values; k = 4 clears
      // the low or the high four bits.
      const unsigned k = static_cast<unsigned>(below(63)) + 1;
      return below(2) ? (~0ULL << k) : (~0ULL >> k);
    }
    default: return next();
  }
}

fp_t TestRng::raw256() {
  fp_t a;
  if (below(2)) {
    for (auto& l : a.limb) l = word();
    return a;
  }
  // Runs of equal bits with random lengths.
  for (auto& l : a.limb) l = 0;
  unsigned bit = 0;
  std::uint64_t value = below(2);
  while (bit < 256) {
    // Runs are 1 to 64 bits long and may cross limbs. Starting with value = 1, lengths 3 and 2
    // give 00111 in the low bits.
    const unsigned len = static_cast<unsigned>(below(64)) + 1;
    for (unsigned k = 0; k < len && bit < 256; ++k, ++bit)
      a.limb[bit / 64] |= value << (bit % 64);
    value ^= 1;
  }
  return a;
}

fp_t TestRng::fp() {
  fp_t a = raw256();
  // The mask bounds the value by 2^254, less than 2p, so ref_mod subtracts p at most once and
  // patterns below p keep their bits.
  if (below(2)) a.limb[3] &= 0x3fffffffffffffffULL;  // often leave the value as drawn
  return mpz_to_raw(ref_mod(raw_to_mpz(a)));
}

fp2_t TestRng::fp2() {
  fp2_t a;
  a.re = fp();
  a.im = fp();
  return a;
}

std::vector<fp_t> fp_edge_values() {
  const mpz_class& P = prime();
  std::vector<fp_t> v;
  // These are limb patterns, while plains below go through Montgomery form. Raw R mod p and plain
  // 1 are therefore the same record, listed twice.
  const mpz_class raws[] = {0, 1, 2, P - 1, P - 2, (P - 1) / 2, (P + 1) / 2, ref_mod(mont_R())};
  for (const mpz_class& x : raws) v.push_back(mpz_to_raw(x));
  const std::uint64_t ones = ~0ULL;
  const fp_t patterns[] = {{{ones, 0, 0, 0}},          {{ones, ones, 0, 0}},
                           {{ones, ones, ones, 0}},    {{0, ones, 0, 0}},
                           {{0, 0, ones, 0}},          {{ones, 0, ones, 0}},
                           {{ones, ones, ones, 0x2827baebd5c8e56dULL}},
                           {{ones, 0x3fffffffffffffffULL, 0xa4382e87ff9dc588ULL, 0x2827baebd5c8e56eULL}}};
  for (const fp_t& x : patterns) v.push_back(x);
  const mpz_class plains[] = {1, 2, P - 1, P - 2, (P - 1) / 2, (P + 1) / 2};
  for (const mpz_class& x : plains) v.push_back(fp_from_value(x));
  return v;
}

int test_iters(int dflt) {
  if (const char* s = std::getenv("ISO254_TEST_ITERS")) {
    // Text that is no number parses as 0 and, like a negative count, falls back to dflt.
    const long n = std::strtol(s, nullptr, 10);
    if (n > 0) return static_cast<int>(n);
  }
  return dflt;
}

std::uint64_t test_seed() {
  // Base 0 takes decimal, 0x hex and leading-0 octal; text without a number gives seed 0.
  if (const char* s = std::getenv("ISO254_TEST_SEED")) return std::strtoull(s, nullptr, 0);
  return 0x150254;
}

}  // namespace iso254::test
