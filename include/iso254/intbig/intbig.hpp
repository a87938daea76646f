// intbig: arbitrary-precision integers and rationals over GMP, with the number-theoretic routines
// (interval samplers, digit conversion, extended gcd, inversion, CRT, modular square roots).
//
// Representation: ibz_t is GMP's mpz_t and ibq_t is GMP's mpq_t, used as they are; every routine is
// the GMP call named in its comment, so GMP's truncation and sign conventions apply. ibz_vec_2_t is
// a pair of ibz_t. Rationals are kept canonical (denominator positive, no common factor).
// Ownership: the caller owns every object, initialises it before use and finalises it afterwards.
// Read-only constants (ibz_const_*, and those of intbig/torsion_constants_ibz.hpp) use GMP's
// read-only form (allocation count 0, a static limb array): never write or clear them.
// Aliasing: an output may be the same object as an input; each routine reads before it writes.
// Timing: variable time throughout (GMP arithmetic); none of this is for secret-dependent timing.
// Errors: predicates and success flags are int 0 or 1 (the success flags [[nodiscard]]); comparisons
// return GMP's signed value.
// Division by zero in the plain GMP mappings (ibz_div, ibz_mod, ibz_mod_ui, ibq_div, ...) is GMP's
// own behaviour. The routines below that document a degenerate case handle it as documented.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>

#include <iso254/config.hpp>

namespace iso254 {

static_assert(GMP_LIMB_BITS == 64 && GMP_NAIL_BITS == 0,
              "intbig expects 64-bit limbs without nails");
static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t));

using ibz_t = mpz_t;
using ibq_t = mpq_t;
using ibz_vec_2_t = ibz_t[2];

// ---- Lifecycle ----------------------------------------------------------------------------------

// ibz_init: x = 0 (mpz_init). ibq_init: q = 0/1 (mpq_init).
ISO254_API void ibz_init(ibz_t& x);
ISO254_API void ibq_init(ibq_t& q);
// ibz_finalize, ibq_finalize: release (mpz_clear, mpq_clear).
ISO254_API void ibz_finalize(ibz_t& x);
ISO254_API void ibq_finalize(ibq_t& q);
// ibz_vec_2_init, ibz_vec_2_finalize: both components, first then second.
ISO254_API void ibz_vec_2_init(ibz_vec_2_t& v);
ISO254_API void ibz_vec_2_finalize(ibz_vec_2_t& v);

// ibz_secure_finalize: zero every allocated limb of x (not only the ones in use), set x = 0, then
// release it. The wipe is called through a module-level function pointer so that it cannot be
// dropped as a dead store. Copies that GMP left behind when it reallocated x earlier are not
// reached.
ISO254_API void ibz_secure_finalize(ibz_t& x);
// ibq_secure_finalize: zero every allocated limb of the numerator and the denominator, set q = 0/1,
// then release it.
ISO254_API void ibq_secure_finalize(ibq_t& q);
// ibz_vec_2_secure_finalize: ibz_secure_finalize of the first, then of the second component.
ISO254_API void ibz_vec_2_secure_finalize(ibz_vec_2_t& v);

// ---- Integer arithmetic -------------------------------------------------------------------------

// r = a + b, a - b, a * b (mpz_add, mpz_sub, mpz_mul).
ISO254_API void ibz_add(ibz_t& r, const ibz_t& a, const ibz_t& b);
ISO254_API void ibz_sub(ibz_t& r, const ibz_t& a, const ibz_t& b);
ISO254_API void ibz_mul(ibz_t& r, const ibz_t& a, const ibz_t& b);
// r = a * 2^e (mpz_mul_2exp).
ISO254_API void ibz_mul_2exp(ibz_t& r, const ibz_t& a, unsigned long e);
// r = -a, resp. |a|: copy if r is not a, then change the sign of the size field (no reallocation).
ISO254_API void ibz_neg(ibz_t& r, const ibz_t& a);
ISO254_API void ibz_abs(ibz_t& r, const ibz_t& a);
// ibz_div: q = a / b truncated toward zero, r = a - q*b with the sign of a (mpz_tdiv_qr).
// q and r must be different objects.
ISO254_API void ibz_div(ibz_t& q, ibz_t& r, const ibz_t& a, const ibz_t& b);
// ibz_div_floor: q = floor(a / b), r = a - q*b with the sign of b (mpz_fdiv_qr).
ISO254_API void ibz_div_floor(ibz_t& q, ibz_t& r, const ibz_t& a, const ibz_t& b);
// q = a / 2^e truncated toward zero (mpz_tdiv_q_2exp).
ISO254_API void ibz_div_2exp(ibz_t& q, const ibz_t& a, unsigned long e);
// r = a mod b, 0 <= r < |b| (mpz_mod).
ISO254_API void ibz_mod(ibz_t& r, const ibz_t& a, const ibz_t& b);
// a mod d in [0, d) (mpz_fdiv_ui).
ISO254_API unsigned long ibz_mod_ui(const ibz_t& a, unsigned long d);
// 1 iff b divides a (mpz_divisible_p; 0 divides only 0), else 0.
ISO254_API int ibz_divides(const ibz_t& a, const ibz_t& b);
// r = a^e (mpz_pow_ui).
ISO254_API void ibz_pow(ibz_t& r, const ibz_t& a, unsigned long e);
// r = a^e mod m (mpz_powm).
ISO254_API void ibz_pow_mod(ibz_t& r, const ibz_t& a, const ibz_t& e, const ibz_t& m);
// Sign of a - b (mpz_cmp).
ISO254_API int ibz_cmp(const ibz_t& a, const ibz_t& b);
// 1 iff a = 0 (size field 0).
ISO254_API int ibz_is_zero(const ibz_t& a);
// 1 iff a = 1 (mpz_cmp_ui).
ISO254_API int ibz_is_one(const ibz_t& a);
// 1 iff a is even (bit 0 clear, mpz_tstbit; -a has the same parity).
ISO254_API int ibz_is_even(const ibz_t& a);
// r = v (mpz_set_si).
ISO254_API void ibz_set(ibz_t& r, std::int64_t v);
// r = the text str in the given base (mpz_set_str); 1 on success, 0 (r = 0) on a malformed text.
[[nodiscard]] ISO254_API int ibz_set_from_str(ibz_t& r, const char* str, int base);
// r = a (mpz_set); exchange r and a (mpz_swap).
ISO254_API void ibz_copy(ibz_t& r, const ibz_t& a);
ISO254_API void ibz_swap(ibz_t& r, ibz_t& a);
// The low bits of a as a signed 64-bit value (mpz_get_si).
ISO254_API std::int64_t ibz_get(const ibz_t& a);
// The number of bits of |a|, 1 for 0 (mpz_sizeinbase(a, 2)).
ISO254_API std::size_t ibz_bitsize(const ibz_t& a);
// 2 = certainly prime, 1 = probably prime, 0 = composite (mpz_probab_prime_p).
ISO254_API int ibz_probab_prime(const ibz_t& a, int reps);
// g = gcd(a, b) >= 0 (mpz_gcd).
ISO254_API void ibz_gcd(ibz_t& g, const ibz_t& a, const ibz_t& b);
// g = gcd(a, b) = u*a + v*b (mpz_gcdext). g, u and v must be different objects.
ISO254_API void ibz_xgcd(ibz_t& g, ibz_t& u, ibz_t& v, const ibz_t& a, const ibz_t& b);
// The Kronecker/Jacobi/Legendre symbol (a/b); all three are mpz_jacobi.
ISO254_API int ibz_kronecker(const ibz_t& a, const ibz_t& b);
ISO254_API int ibz_jacobi(const ibz_t& a, const ibz_t& b);
ISO254_API int ibz_legendre(const ibz_t& a, const ibz_t& b);
// If a is a perfect square (0 is, negative numbers are not): r = sqrt(a), return 1; else return 0
// and leave r.
[[nodiscard]] ISO254_API int ibz_sqrt(ibz_t& r, const ibz_t& a);
// r = floor(sqrt(a)) (mpz_sqrt; a >= 0).
ISO254_API void ibz_sqrt_floor(ibz_t& r, const ibz_t& a);

// ---- Rational arithmetic ------------------------------------------------------------------------

// r = a + b, a - b, a * b, a / b (mpq_add, mpq_sub, mpq_mul, mpq_div; b = 0 is not tested).
ISO254_API void ibq_add(ibq_t& r, const ibq_t& a, const ibq_t& b);
ISO254_API void ibq_sub(ibq_t& r, const ibq_t& a, const ibq_t& b);
ISO254_API void ibq_mul(ibq_t& r, const ibq_t& a, const ibq_t& b);
ISO254_API void ibq_div(ibq_t& r, const ibq_t& a, const ibq_t& b);
// r = -a, resp. |a|: copy if r is not a (mpq_set), then change the numerator's sign field.
ISO254_API void ibq_neg(ibq_t& r, const ibq_t& a);
ISO254_API void ibq_abs(ibq_t& r, const ibq_t& a);
// If a = 0: return 0 and leave r; else r = 1/a (mpq_inv) and return 1.
[[nodiscard]] ISO254_API int ibq_inv(ibq_t& r, const ibq_t& a);
// Sign of a - b (mpq_cmp).
ISO254_API int ibq_cmp(const ibq_t& a, const ibq_t& b);
// 1 iff q = 0 (numerator size field 0).
ISO254_API int ibq_is_zero(const ibq_t& q);
// 1 iff q = 1 (numerator equals denominator).
ISO254_API int ibq_is_one(const ibq_t& q);
// If den = 0: return 0 and leave q; else q = num/den, canonicalised (mpq_canonicalize), return 1.
[[nodiscard]] ISO254_API int ibq_set(ibq_t& q, const ibz_t& num, const ibz_t& den);
// r = a (mpq_set); exchange r and a (mpq_swap).
ISO254_API void ibq_copy(ibq_t& r, const ibq_t& a);
ISO254_API void ibq_swap(ibq_t& r, ibq_t& a);
// z = numerator, resp. denominator, of q (mpq_get_num, mpq_get_den).
ISO254_API void ibq_num(ibz_t& z, const ibq_t& q);
ISO254_API void ibq_denom(ibz_t& z, const ibq_t& q);
// 1 iff the denominator divides the numerator (mpz_divisible_p).
ISO254_API int ibq_is_ibz(const ibq_t& q);
// If q is an integer: z = q (mpz_divexact), return 1; else return 0 and leave z.
[[nodiscard]] ISO254_API int ibq_to_ibz(ibz_t& z, const ibq_t& q);

// ---- Number theory and random integers ----------------------------------------------------------

// ibz_rand_interval: r uniform in [a, b] (inclusive), by rejection sampling on bytes of the system
// random source (randombytes). Returns 1 on success; 0, with r untouched, if the random source
// failed or if a > b (an empty interval).
[[nodiscard]] ISO254_API int ibz_rand_interval(ibz_t& r, const ibz_t& a, const ibz_t& b);
// The same for machine-word bounds.
[[nodiscard]] ISO254_API int ibz_rand_interval_i(ibz_t& r, std::int64_t a, std::int64_t b);
// r uniform in [-m, m]. Returns 1 on success; 0, with r untouched, on a failed random source or
// when m is outside [0, 2^62) (so that 2m fits a signed 64-bit word).
[[nodiscard]] ISO254_API int ibz_rand_interval_minm_m(ibz_t& r, std::int64_t m);

// ibz_copy_digits: r = the non-negative integer d[0] + d[1]*2^64 + ... + d[n-1]*2^(64(n-1)).
// n <= 0 gives r = 0.
ISO254_API void ibz_copy_digits(ibz_t& r, const std::uint64_t* d, int n);
// ibz_to_digits: writes the digits of |a| (least significant first) into d: ceil(bitsize(a)/64)
// words, or the single word 0 when a = 0. The caller provides that many words (at least one).
ISO254_API void ibz_to_digits(std::uint64_t* d, const ibz_t& a);

// ibz_xgcd_ann: g = gcd(a, b) = u*a + v*b (mpz_gcdext), s = b/g, t = -a/g, so s*a + t*b = 0.
// For a = b = 0 all five outputs are 0. The five outputs must be different objects.
ISO254_API void ibz_xgcd_ann(ibz_t& g, ibz_t& s, ibz_t& t, ibz_t& u, ibz_t& v, const ibz_t& a,
                             const ibz_t& b);
// ibz_invmod: if a has an inverse modulo m: r = a^-1 mod m in [0, |m|) (mpz_invert), return 1.
// Otherwise (m = 0 included) return 0 and leave r.
[[nodiscard]] ISO254_API int ibz_invmod(ibz_t& r, const ibz_t& a, const ibz_t& m);
// ibz_crt: r = the x with x = a (mod ma), x = b (mod mb), 0 <= x < |ma*mb|, for coprime ma, mb
// (not tested; other moduli give a meaningless value). If ma*mb = 0, r = 0.
ISO254_API void ibz_crt(ibz_t& r, const ibz_t& a, const ibz_t& b, const ibz_t& ma, const ibz_t& mb);
// ibz_sqrt_mod_p: for an odd prime p, if a mod p is a non-zero square: r with r^2 = a (mod p),
// 0 <= r < p, and return 1; otherwise return 0 and leave r. p = 3 mod 4 and p = 5 mod 8 use a
// closed form, p = 1 mod 8 Tonelli-Shanks (big-integer exponents, so any 2-adic valuation of p - 1
// works). A p that is not an odd prime gives a meaningless result but always terminates: p < 3, an
// even p and a perfect square p (which has no Jacobi non-residue) return 0.
[[nodiscard]] ISO254_API int ibz_sqrt_mod_p(ibz_t& r, const ibz_t& a, const ibz_t& p);
// ibz_sqrt_mod_2p: the root modulo 2p that has the parity of a: r^2 = a (mod 2p), 0 <= r < 2p,
// return 1; under the conditions of ibz_sqrt_mod_p, else return 0 and leave r.
[[nodiscard]] ISO254_API int ibz_sqrt_mod_2p(ibz_t& r, const ibz_t& a, const ibz_t& p);

// ---- Read-only constants ------------------------------------------------------------------------

// 0 (size 0, its limb pointer aims at one zero word), 1, 2 and 3.
extern ISO254_API const ibz_t ibz_const_zero;
extern ISO254_API const ibz_t ibz_const_one;
extern ISO254_API const ibz_t ibz_const_two;
extern ISO254_API const ibz_t ibz_const_three;

}  // namespace iso254
