// test_intbig reps bits: checks the big-integer layer with explicit comparisons. Silent unless a
// check fails, apart from the four lines of the digit-conversion test at the end. Exit status 0
// when every check passes, 255 at the first failure, 1 on a missing or malformed argument (the
// usage line, on standard output); a run whose standard output cannot be written fails, with 1 if
// it would have passed (programs/output.hpp).
//
// reps is the number of repetitions of each randomised test (0 or more; 0 runs only the fixed
// checks), bits the size of the random numbers from which primes are searched (2 to 65536). From
// 2 bits on, a search that starts at 0 or 1 meets the even prime 2 first and moves on to the odd
// primes; below 2 bits every start is 0 or 1, and the CRT test could never draw two distinct
// primes, so those sizes are refused. The prime searches use GMP's Mersenne-Twister generator
// seeded with 1, so they repeat from run to run; the interval samplers draw from the system
// random source.
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <iso254/intbig/intbig.hpp>
#include <iso254/intbig/randombytes_system.hpp>
#include "programs/arguments.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

// Scoped integer, rational and generator state: whatever a failing check has allocated is released
// on the way out.
struct Z {
  ibz_t v;
  Z() { ibz_init(v); }
  ~Z() { ibz_finalize(v); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
};

struct Q {
  ibq_t v;
  Q() { ibq_init(v); }
  ~Q() { ibq_finalize(v); }
  Q(const Q&) = delete;
  Q& operator=(const Q&) = delete;
};

struct MtState {
  gmp_randstate_t s;
  MtState() {
    gmp_randinit_mt(s);
    gmp_randseed_ui(s, 1);
  }
  ~MtState() { gmp_randclear(s); }
  MtState(const MtState&) = delete;
  MtState& operator=(const MtState&) = delete;
};

// The sizes the prime searches can use (see the file comment).
constexpr std::int32_t kMinBits = 2;
constexpr std::int32_t kMaxBits = 65536;

// A signed word from the system source other than -2^63, whose magnitude has no signed form.
bool random_word(std::int64_t& w) {
  do {
    unsigned char bytes[8];
    if (randombytes(bytes, sizeof bytes) != 0) return false;
    std::memcpy(&w, bytes, sizeof w);
  } while (w == INT64_MIN);
  return true;
}

// |w| in unsigned arithmetic, so that no negation can overflow.
std::uint64_t magnitude(std::int64_t w) {
  const std::uint64_t u = static_cast<std::uint64_t>(w);
  return w < 0 ? 0 - u : u;
}

// lo <= x <= hi
bool in_range(const ibz_t& x, const ibz_t& lo, const ibz_t& hi) {
  return ibz_cmp(x, lo) >= 0 && ibz_cmp(x, hi) <= 0;
}

// a uniform in [0, m) and not 0 modulo p (a root of 0 does not exist to be found).
void draw_unit(ibz_t& a, gmp_randstate_t state, const ibz_t& m, const ibz_t& p) {
  do {
    mpz_urandomm(a, state, m);
  } while (ibz_divides(a, p));
}

int test_ibz_sqrt_mod_p_2p(int reps, int bits) {
  MtState state;
  Z c, p3, p5, p1, p3x2, p5x2, p1x2, a, s, r, neg;
  for (int rep = 0; rep < reps; ++rep) {
    // One prime of each class 3 (mod 4), 5 (mod 8) and 1 (mod 8), the next ones after a random
    // start.
    mpz_urandomb(c.v, state.s, static_cast<mp_bitcnt_t>(bits));
    bool have3 = false, have5 = false, have1 = false;
    while (!(have3 && have5 && have1)) {
      mpz_nextprime(c.v, c.v);
      if (ibz_mod_ui(c.v, 4) == 3) {
        ibz_copy(p3.v, c.v);
        have3 = true;
      } else if (ibz_mod_ui(c.v, 8) == 5) {
        ibz_copy(p5.v, c.v);
        have5 = true;
      } else if (ibz_mod_ui(c.v, 8) == 1) {
        ibz_copy(p1.v, c.v);
        have1 = true;
      }  // else the even prime 2, from a start of 0 or 1: the odd primes come next
    }
    ibz_mul_2exp(p3x2.v, p3.v, 1);
    ibz_mul_2exp(p5x2.v, p5.v, 1);
    ibz_mul_2exp(p1x2.v, p1.v, 1);

    const Z* const primes[3] = {&p3, &p5, &p1};
    const Z* const doubles[3] = {&p3x2, &p5x2, &p1x2};
    for (const Z* p : primes) {
      draw_unit(a.v, state.s, p->v, p->v);
      ibz_mul(s.v, a.v, a.v);
      ibz_mod(s.v, s.v, p->v);
      const int ok = ibz_sqrt_mod_p(r.v, s.v, p->v);
      ibz_sub(neg.v, p->v, a.v);
      if (!ok || (ibz_cmp(r.v, a.v) != 0 && ibz_cmp(r.v, neg.v) != 0)) {
        std::printf("Test sqrt_mod_p failed\n");
        gmp_printf("%Zx\n%Zx\n", r.v, a.v);
        return -1;
      }
    }
    for (int i = 0; i < 3; ++i) {
      const ibz_t& p = primes[i]->v;
      const ibz_t& p2 = doubles[i]->v;
      draw_unit(a.v, state.s, p2, p);
      ibz_mul(s.v, a.v, a.v);
      ibz_mod(s.v, s.v, p2);
      const int ok = ibz_sqrt_mod_2p(r.v, s.v, p);
      ibz_sub(neg.v, p2, a.v);
      if (!ok || (ibz_cmp(r.v, a.v) != 0 && ibz_cmp(r.v, neg.v) != 0)) {
        std::printf("Test sqrt_mod_2p failed\n");
        gmp_printf("prime = %Zx\nprime_x2 = %Zx\nsqrt = %Zx\na = %Zx\na^2=%Zx\np - a = %Zx\n", p,
                   p2, r.v, a.v, s.v, neg.v);
        return -1;
      }
    }
  }
  return 0;
}

int test_ibz_to_digits() {
  Z x1, x2, z0, c1, c2, c0;
  if (!ibz_set_from_str(x1.v, "12345678", 16) || !ibz_set_from_str(x2.v, "10000000000000002", 16))
    return -1;
  const std::size_t n1 = (ibz_bitsize(x1.v) + 63) / 64;
  const std::size_t n2 = (ibz_bitsize(x2.v) + 63) / 64;
  std::vector<std::uint64_t> d1(n1), d2(n2);
  std::uint64_t d0[1];
  ibz_to_digits(d1.data(), x1.v);
  ibz_to_digits(d2.data(), x2.v);
  ibz_to_digits(d0, z0.v);
  ibz_copy_digits(c1.v, d1.data(), static_cast<int>(n1));
  ibz_copy_digits(c2.v, d2.data(), static_cast<int>(n2));
  ibz_copy_digits(c0.v, d0, 1);
  if (ibz_cmp(c1.v, x1.v) != 0 || ibz_cmp(c2.v, x2.v) != 0 || ibz_cmp(c0.v, z0.v) != 0) return -1;

  const std::uint64_t cof_digits[5] = {0, 0x74f9dace0d9ec800, 0x63a25b437f655001, 0x19, 0};
  Z cof, cof2;
  ibz_copy_digits(cof.v, cof_digits, 5);
  gmp_printf("cof: %Zx\n", cof.v);
  std::uint64_t cof_out[5] = {0, 0, 0, 0, 0};
  ibz_to_digits(cof_out, cof.v);
  ibz_copy_digits(cof2.v, cof_out, 5);
  gmp_printf("cof2: %Zx\n", cof2.v);
  if (ibz_cmp(cof.v, cof2.v) != 0) return -1;

  Z strval, strval_check;
  if (!ibz_set_from_str(strval.v, "1617406613339667622221321", 10)) return -1;
  std::uint64_t str_out[2] = {0, 0};
  ibz_to_digits(str_out, strval.v);
  ibz_copy_digits(strval_check.v, str_out, 2);
  gmp_printf("strval:       %Zd\nstrval_check: %Zd\n", strval.v, strval_check.v);
  return ibz_cmp(strval.v, strval_check.v) == 0 ? 0 : -1;
}

int test_rationals() {
  Z x, y, z;
  Q q;
  // 123 / -123 = -1: an integer, but not one.
  ibz_set(x.v, 123);
  ibz_set(y.v, -123);
  if (ibq_set(q.v, x.v, y.v) != 1 || ibq_is_one(q.v) != 0 || ibq_is_ibz(q.v) != 1 ||
      ibq_to_ibz(z.v, q.v) != 1 || ibz_is_one(z.v) != 0)
    return -1;
  // 123 / 123 = 1.
  ibz_set(y.v, 123);
  if (ibq_set(q.v, x.v, y.v) != 1 || ibq_is_one(q.v) != 1 || ibq_is_ibz(q.v) != 1 ||
      ibq_to_ibz(z.v, q.v) != 1 || ibz_is_one(z.v) != 1)
    return -1;
  // 0 / 123 = 0.
  ibz_set(x.v, 0);
  if (ibq_set(q.v, x.v, y.v) != 1 || ibq_is_zero(q.v) != 1 || ibq_is_ibz(q.v) != 1 || ibq_to_ibz(z.v, q.v) != 1 ||
      ibz_is_zero(z.v) != 1)
    return -1;
  return 0;
}

int test_crt(int reps, int bits) {
  MtState state;
  Z p1, p2, a, b, m, c, t;
  for (int rep = 0; rep < reps; ++rep) {
    mpz_urandomb(p1.v, state.s, static_cast<mp_bitcnt_t>(bits));
    mpz_nextprime(p1.v, p1.v);
    mpz_urandomm(a.v, state.s, p1.v);
    // Equal moduli are not coprime: draw the second prime again. For bits >= 2 a different prime
    // comes up with probability at least 1/2 per draw; the bound only guards against a hang.
    int attempts = 0;
    do {
      if (++attempts > 1000) return -1;
      mpz_urandomb(p2.v, state.s, static_cast<mp_bitcnt_t>(bits));
      mpz_nextprime(p2.v, p2.v);
    } while (ibz_cmp(p2.v, p1.v) == 0);
    mpz_urandomm(b.v, state.s, p2.v);

    ibz_mul(m.v, p1.v, p2.v);
    ibz_crt(c.v, a.v, b.v, p1.v, p2.v);
    ibz_mod(t.v, c.v, p1.v);
    if (ibz_cmp(t.v, a.v) != 0) return -1;
    ibz_mod(t.v, c.v, p2.v);
    if (ibz_cmp(t.v, b.v) != 0) return -1;
    ibz_mod(t.v, c.v, m.v);
    if (ibz_cmp(t.v, c.v) != 0) return -1;
  }
  return 0;
}

int test_constants() {
  Z sum;
  ibz_add(sum.v, ibz_const_zero, ibz_const_one);
  ibz_add(sum.v, sum.v, ibz_const_two);
  return ibz_cmp(sum.v, ibz_const_three) == 0 ? 0 : -1;
}

int test_rand_interval(int reps) {
  Z lo, hi, r;
  if (!ibz_set_from_str(lo.v, "ffa", 16) ||
      !ibz_set_from_str(hi.v, "eeadbeefdeadbeefdeadbeefdeadbeefdeadbeefdeadbeef", 16))
    return -1;
  for (int rep = 0; rep < reps; ++rep) {
    if (ibz_rand_interval(r.v, lo.v, hi.v) != 1) return -1;
    if (!in_range(r.v, lo.v, hi.v)) {
      gmp_printf("rand: %Zx\n", r.v);
      return -1;
    }
  }
  return 0;
}

int test_rand_interval_i(int reps) {
  Z lo, hi, r;
  for (int rep = 0; rep < reps; ++rep) {
    std::int64_t w1, w2;
    if (!random_word(w1) || !random_word(w2)) return -1;
    // Magnitudes below 2^63 (the word -2^63 is never drawn), so both fit a signed word.
    std::int64_t a = static_cast<std::int64_t>(magnitude(w1));
    std::int64_t b = static_cast<std::int64_t>(magnitude(w2));
    if (a > b) std::swap(a, b);
    ibz_set(lo.v, a);
    ibz_set(hi.v, b);
    if (ibz_rand_interval_i(r.v, a, b) != 1) return -1;
    if (!in_range(r.v, lo.v, hi.v)) {
      gmp_printf("rand: %Zx\n", r.v);
      return -1;
    }
  }
  return 0;
}

int test_rand_interval_minm_m(int reps) {
  Z lo, hi, r;
  for (int rep = 0; rep < reps; ++rep) {
    std::int64_t w;
    if (!random_word(w)) return -1;
    // |w| < 2^63, so m < 2^62 and 2m fits a signed word.
    const std::int64_t m = static_cast<std::int64_t>(magnitude(w) >> 1);
    ibz_set(lo.v, -m);
    ibz_set(hi.v, m);
    if (ibz_rand_interval_minm_m(r.v, m) != 1) return -1;
    if (!in_range(r.v, lo.v, hi.v)) {
      gmp_printf("rand: %Zx\n", r.v);
      return -1;
    }
  }
  return 0;
}

int test_copy_digits() {
  const std::uint64_t one[1] = {0x12345678};
  const std::uint64_t two[2] = {2, 1};
  Z x, y;
  ibz_copy_digits(x.v, one, 1);
  ibz_copy_digits(y.v, two, 2);
  char text_x[64], text_y[64];
  gmp_snprintf(text_x, sizeof text_x, "%Zx", x.v);
  gmp_snprintf(text_y, sizeof text_y, "%Zx", y.v);
  if (std::strncmp(text_x, "12345678", 8) != 0) return -1;
  if (std::strncmp(text_y, "10000000000000002", 17) != 0) return -1;
  return 0;
}

int run(int argc, char** argv) {
  std::int32_t reps = 0, bits = 0;
  if (argc < 3 || !parse_count(argv[1], 0, INT32_MAX, reps) || !parse_count(argv[2], kMinBits, kMaxBits, bits)) {
    std::printf(
        "Please enter an integer argument for the number of repetitions, and one for the "
        "prime size in bits.\n");
    return 1;
  }
  if (test_rationals() != 0) return -1;
  if (test_ibz_sqrt_mod_p_2p(reps, bits) != 0) return -1;
  if (test_crt(reps, bits) != 0) return -1;
  if (test_constants() != 0) return -1;
  if (test_rand_interval(reps) != 0) return -1;
  if (test_rand_interval_i(reps) != 0) return -1;
  if (test_rand_interval_minm_m(reps) != 0) return -1;
  if (test_copy_digits() != 0) return -1;
  return test_ibz_to_digits();
}

}  // namespace

int main(int argc, char** argv) { return finish_output(run(argc, argv)); }
