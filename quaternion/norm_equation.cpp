#include <iso254/quaternion/norm_equation.hpp>

#include <iso254/intbig/torsion_constants_ibz.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "quaternion/quat_internal.hpp"

namespace iso254 {
namespace {

// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators", 2014).
struct splitmix64_t {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
};

// r uniform in [0, R], R >= 0: rejection on bitsize(R)-bit strings of the generator's words.
void draw_below_or_equal(ibz_t& r, const ibz_t& R, splitmix64_t& g) {
  const std::size_t bits = ibz_bitsize(R);
  const std::size_t words = (bits + 63) / 64;
  std::uint64_t w[64];  // bounds of up to 4096 bits: more than any N accepted needs
  do {
    for (std::size_t n = 0; n < words; n++) w[n] = g.next();
    if (bits % 64 != 0) w[words - 1] &= (std::uint64_t{1} << (bits % 64)) - 1;
    ibz_copy_digits(r, w, static_cast<int>(words));
  } while (ibz_cmp(r, R) > 0);  // vartime: the bound and the seed are public
}

// r uniform in [-R, R].
void draw_signed(ibz_t& r, const ibz_t& R, ibz_t& twice, splitmix64_t& g) {
  ibz_mul_2exp(twice, R, 1);
  draw_below_or_equal(r, twice, g);
  ibz_sub(r, r, R);
}

// ---- The sieve before the probable-prime test -------------------------------------------------
// Most candidates M are composite, and most of those have a small factor. The probable-prime test
// divides by the primes below M's bit size only; the candidates with a factor below SIEVE_BOUND are
// dropped before it by remainders modulo products of small primes (one mpn_mod_1 per product that
// fits a limb). Every M dropped is composite and fails the probable-prime test too, so the sieve
// changes the cost of a try only, never its outcome. (A Fermat test to base 2 in Montgomery
// arithmetic before the full test was measured slower than GMP's own exponentiation in it.)

constexpr unsigned SIEVE_BOUND = 2048;

// The odd primes below SIEVE_BOUND, in groups whose product fits a limb.
struct small_prime_groups {
  std::vector<mp_limb_t> product;             // one per group
  std::vector<std::vector<unsigned>> primes;  // the group's primes
  small_prime_groups() {
    std::vector<bool> composite(SIEVE_BOUND, false);
    mp_limb_t q = 1;
    std::vector<unsigned> group;
    for (unsigned n = 3; n < SIEVE_BOUND; n += 2) {
      if (composite[n]) continue;
      for (unsigned m = n * n; m < SIEVE_BOUND; m += 2 * n) composite[m] = true;
      if (q > ~mp_limb_t{0} / n) {
        product.push_back(q);
        primes.push_back(group);
        q = 1;
        group.clear();
      }
      q *= n;
      group.push_back(n);
    }
    product.push_back(q);
    primes.push_back(group);
  }
};

// Whether M (of two limbs or more: above every prime of the table) has an odd prime factor below
// SIEVE_BOUND.
bool has_small_factor(const ibz_t& M) {
  static const small_prime_groups table;
  const mp_limb_t* m = mpz_limbs_read(M);
  const auto n = static_cast<mp_size_t>(mpz_size(M));
  for (std::size_t g = 0; g < table.product.size(); g++) {
    const mp_limb_t r = mpn_mod_1(m, n, table.product[g]);
    for (unsigned q : table.primes[g])
      if (r % q == 0) return true;
  }
  return false;
}

// x^2 + y^2 = M for a prime M = 1 (mod 4) (Cornacchia): from r^2 = -1 (mod M), the Euclidean
// algorithm on (M, r) stops at the first remainder x below sqrt(M), and y = sqrt(M - x^2). False
// when M is not such a prime after all (no root of -1, or M - x^2 not a square).
bool cornacchia_sum_of_squares(ibz_t& x, ibz_t& y, const ibz_t& M) {
  ibz_scratch<2> s;
  ibz_sub(s[0], M, ibz_const_one);
  if (!ibz_sqrt_mod_p(y, s[0], M)) return false;
  ibz_copy(x, M);
  ibz_sqrt_floor(s[0], M);
  while (ibz_cmp(y, s[0]) > 0) {  // vartime: public M
    ibz_mod(s[1], x, y);
    ibz_swap(x, y);
    ibz_swap(y, s[1]);
  }
  ibz_mul(s[1], y, y);
  ibz_sub(s[1], M, s[1]);
  ibz_copy(x, y);
  return ibz_sqrt(y, s[1]);
}

}  // namespace

bool quat_represent_integer(quat_elem_t& gamma, int& tries, const ibz_t& N, std::uint64_t seed,
                            int max_tries) {
  if (max_tries < 1) return false;
  ibz_scratch<10> z;
  ibz_t &bound = z[0], &four_n = z[1], &r = z[2], &c = z[3], &d = z[4], &t = z[5], &m = z[6],
        &a = z[7], &b = z[8], &rc = z[9];
  ibz_set(t, static_cast<std::int64_t>(QUAT_REPRESENT_INTEGER_MIN_FACTOR));
  ibz_mul(t, t, CHARACTERISTIC);
  // vartime: public N. A multiple of p divides every M.
  if (ibz_cmp(N, t) < 0 || ibz_bitsize(N) > 4000 || ibz_divides(N, CHARACTERISTIC)) return false;

  // bound = floor((4N - 1)/p): the pairs with c^2 + d^2 <= bound are those with M > 0.
  ibz_mul_2exp(four_n, N, 2);
  ibz_sub(t, four_n, ibz_const_one);
  ibz_div(bound, r, t, CHARACTERISTIC);
  ibz_sqrt_floor(rc, bound);
  splitmix64_t g{seed};
  for (int n = 1; n <= max_tries; n++) {
    draw_signed(c, rc, t, g);
    ibz_mul(m, c, c);
    ibz_sub(r, bound, m);
    ibz_sqrt_floor(r, r);
    // d of the parity opposite to c, |d| <= Rd.
    const bool c_odd = !ibz_is_even(c);
    if (c_odd) {  // d = 2u, |u| <= floor(Rd/2)
      ibz_div_2exp(r, r, 1);
      draw_signed(d, r, t, g);
      ibz_mul_2exp(d, d, 1);
    } else {
      if (ibz_is_zero(r)) continue;  // vartime: no odd d fits; the try is spent
      // d = 2u - (2h + 1) with u uniform in [0, 2h + 1], h = floor((Rd - 1)/2).
      ibz_sub(r, r, ibz_const_one);
      ibz_div_2exp(r, r, 1);
      ibz_mul_2exp(t, r, 1);
      ibz_add(t, t, ibz_const_one);
      draw_below_or_equal(d, t, g);
      ibz_mul_2exp(d, d, 1);
      ibz_sub(d, d, t);
    }
    // M = 4N - p (c^2 + d^2).
    ibz_mul(t, d, d);
    ibz_add(t, t, m);
    ibz_mul(t, t, CHARACTERISTIC);
    ibz_sub(m, four_n, t);
    // vartime: public N and seed. The sieve takes M of two limbs or more (above its primes).
    if (mpz_size(m) >= 2 && has_small_factor(m)) continue;
    if (ibz_probab_prime(m, 24) == 0) continue;
    if (!cornacchia_sum_of_squares(a, b, m)) continue;
    if (ibz_is_even(a) != ibz_is_even(d)) ibz_swap(a, b);
    if (!quat_elem_set(gamma, ibz_const_two, a, b, c, d)) return false;
    tries = n;
    return true;
  }
  return false;
}

}  // namespace iso254
