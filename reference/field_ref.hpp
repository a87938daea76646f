// reference/field_ref.hpp: an independent GF(p) / GF(p^2) reference on GMP, conversions between
// field records and big integers or hex, and an edge-biased random generator for tests.
//
// Nothing here calls the library's arithmetic: values go in and out of Montgomery form through
// GMP alone (x -> x*2^256 mod p, raw -> raw*2^-256 mod p), so a fault in the library cannot hide in
// its own oracle.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <iso254/gf/fp2.hpp>

namespace iso254::test {

// p and R = 2^256 as GMP integers.
const mpz_class& prime();
const mpz_class& mont_R();

// Raw limb pattern <-> integer (0 <= x < 2^256 for mpz_to_raw).
mpz_class raw_to_mpz(const fp_t& a);
fp_t mpz_to_raw(const mpz_class& x);

// Plain value of a Montgomery form (raw * R^-1 mod p), and the Montgomery form of x mod p.
mpz_class fp_value(const fp_t& a);
fp_t fp_from_value(const mpz_class& x);
fp_t fp_from_u64(std::uint64_t v);  // Montgomery form of the small integer v

// Hex of the raw limbs: "0x" + 64 digits, most significant first; parsing accepts that form
// (the "0x" and leading zeros optional). Aborts the test binary on malformed input.
std::string fp_hex(const fp_t& a);
fp_t fp_from_hex(std::string_view hex);
std::string fp2_hex(const fp2_t& a);  // "(re_hex, im_hex)"

// GF(p^2) on plain values: re + i*im with re, im in [0, p).
struct fp2_ref {
  mpz_class re;
  mpz_class im;
  bool operator==(const fp2_ref&) const = default;
};
fp2_ref fp2_value(const fp2_t& a);
fp2_t fp2_from_value(const fp2_ref& a);
fp2_t fp2_from_u64(std::uint64_t re, std::uint64_t im);  // Montgomery form of re + i*im

mpz_class ref_mod(const mpz_class& x);  // x mod p in [0, p)
fp2_ref ref_add(const fp2_ref& a, const fp2_ref& b);
fp2_ref ref_sub(const fp2_ref& a, const fp2_ref& b);
fp2_ref ref_neg(const fp2_ref& a);
fp2_ref ref_mul(const fp2_ref& a, const fp2_ref& b);
fp2_ref ref_sqr(const fp2_ref& a);
fp2_ref ref_inv(const fp2_ref& a);      // 0 -> 0
bool ref_is_square(const fp2_ref& a);   // norm is a nonzero square mod p
bool ref_fp_is_square(const mpz_class& x);  // nonzero square mod p

// Deterministic generator (xoshiro256**) with an edge bias: about half of the draws are built
// from long runs of zero and one bits, which stress carry and borrow chains.
class TestRng {
 public:
  explicit TestRng(std::uint64_t seed);
  std::uint64_t next();
  std::uint64_t below(std::uint64_t n);  // uniform-ish in [0, n), n >= 1
  std::uint64_t word();                  // edge-biased 64-bit word
  fp_t raw256();                         // edge-biased 256-bit pattern (may be >= p)
  fp_t fp();                             // edge-biased pattern reduced below p (a valid fp_t)
  fp2_t fp2();
  std::uint64_t seed() const { return seed_; }

 private:
  std::uint64_t s_[4];
  std::uint64_t seed_;
};

// Valid fp_t boundary representations: raw 0, 1, 2, p-1, p-2, (p-1)/2, (p+1)/2, R mod p, patterns
// with all-ones limbs below p, and the Montgomery forms of the plain values 1, 2, p-1, p-2,
// (p-1)/2, (p+1)/2.
std::vector<fp_t> fp_edge_values();

// Iteration count for randomised loops: ISO254_TEST_ITERS from the environment, else dflt.
int test_iters(int dflt);

// Seed for randomised loops: ISO254_TEST_SEED from the environment, else a fixed default.
std::uint64_t test_seed();

}  // namespace iso254::test
