// poly/poly-mul-long.cpp: products of long polynomials over GF(p^2) by number-theoretic
// transforms over nine word primes and the Chinese remainder theorem.
//
// The coefficients are taken as integers: re and im of each fp2_t are the integers below p that
// hold their Montgomery forms. The exact integer products x = sum re*re' - im*im' (the real part,
// i^2 = -1) and sum re*im' + im*re' (the imaginary part) satisfy |x| < 2 min(lenf, leng) p^2, so
// they follow from their residues modulo the nine primes q_i (product Q > 2^557, more than twice
// that bound for lengths up to 2^26). Modulo each prime, the four input polynomials (re and im of
// f and g) are transformed, multiplied pointwise as complex numbers, and the two products
// transformed back. The centred x is then sum y_i Q/q_i - round(sum y_i / q_i) Q with
// y_i = x (Q/q_i)^-1 mod q_i, formed directly modulo p. Since x is a sum of products of
// Montgomery forms, x = (sum a*b) R^2 mod p (R = 2^256), one Montgomery reduction of x gives the
// Montgomery form of the coefficient: no conversion of the inputs.
//
// Constant time: the arithmetic modulo q_i selects with masks, the rounding is a conversion of a
// double, and the lengths fix every loop and address. GMP computes the reconstruction constants
// once, from public data.
#include <gmp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "poly/poly_mul_long.hpp"

namespace iso254::poly_detail {

namespace {

std::uint64_t* alloc_limbs(std::size_t n) {
  auto* p = static_cast<std::uint64_t*>(std::calloc(n, sizeof(std::uint64_t)));
  if (p == nullptr) {
    std::fprintf(stderr, "iso254: out of memory: long polynomial product (%zu words)\n", n);
    std::exit(EXIT_FAILURE);
  }
  return p;
}

// Runs fn(t) on a heap array t of len coefficients.
template <class Fn>
void with_product(int len, Fn fn) {
  auto* t = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(len) * sizeof(fp2_t)));
  if (t == nullptr) {
    std::fprintf(stderr, "iso254: out of memory: long polynomial product (%d coefficients)\n", len);
    std::exit(EXIT_FAILURE);
  }
  fn(t);
  std::free(t);
}

// ---------------------------------------------------------------------------------------------
// Number-theoretic transforms over nine word primes.

using u64 = std::uint64_t;
using gf_detail::u128;

// Nine primes q = c * 2^26 + 1 below 2^62 and a generator of each multiplicative group. Their
// product Q exceeds 2^557, room for the centred coefficients |x| < 2 min(lenf, leng) p^2 < 2^534
// of products up to length 2^26.
struct WordPrime {
  u64 q, generator;
};
constexpr WordPrime kPrimes[] = {
    {0x3fffffffcc000001ULL, 5},  {0x3fffffff34000001ULL, 3}, {0x3ffffffe08000001ULL, 6},
    {0x3ffffffd78000001ULL, 3},  {0x3ffffffd74000001ULL, 5}, {0x3ffffffd5c000001ULL, 22},
    {0x3ffffffd14000001ULL, 5},  {0x3ffffffca8000001ULL, 13}, {0x3ffffffc78000001ULL, 11}};
constexpr int kPrimeCount = 9;
static_assert(POLY_MUL_LONG_MAX == 1 << 26, "the primes are 1 mod 2^26");

// Plain modular arithmetic for the public constants (variable time is fine there).
u64 mulmod_public(u64 a, u64 b, u64 q) { return static_cast<u64>(static_cast<u128>(a) * b % q); }
u64 powmod_public(u64 a, u64 e, u64 q) {
  u64 r = 1;
  for (; e != 0; e >>= 1, a = mulmod_public(a, a, q))
    if (e & 1) r = mulmod_public(r, a, q);
  return r;
}

// Arithmetic mod q < 2^62 without branches on the values: Montgomery products with 2^64.
struct Mod {
  u64 q, qinv, r2;  // qinv = -q^-1 mod 2^64, r2 = 2^128 mod q
  explicit Mod(u64 q_) : q(q_) {
    u64 x = q;
    for (int i = 0; i < 6; i++) x *= 2 - q * x;
    qinv = 0 - x;
    const u64 r = static_cast<u64>((static_cast<u128>(1) << 64) % q);
    r2 = mulmod_public(r, r, q);
  }
  u64 below_q(u64 r) const {  // r < 2q
    const u64 d = r - q;
    return d + (q & (0 - (d >> 63)));
  }
  u64 add(u64 a, u64 b) const { return below_q(a + b); }
  u64 sub(u64 a, u64 b) const {
    const u64 d = a - b;
    return d + (q & (0 - (d >> 63)));
  }
  // a * b / 2^64 mod q, for a * b < 2^64 q.
  u64 mul(u64 a, u64 b) const {
    const u128 t = static_cast<u128>(a) * b;
    const u64 m = static_cast<u64>(t) * qinv;
    return below_q(static_cast<u64>((t + static_cast<u128>(m) * q) >> 64));
  }
  u64 to_mont(u64 a) const { return mul(a, r2); }  // a * 2^64 mod q
};

// The constants of the reconstruction, once per process: C_i = (Q / q_i) mod p, D = p - (Q mod p)
// (plain integers), and per prime the inverse of Q / q_i mod q_i and 1 / q_i as a double.
struct CrtConstants {
  std::uint64_t c[kPrimeCount][4];
  std::uint64_t d[4];
  u64 inv[kPrimeCount];
  double recip[kPrimeCount];
  CrtConstants() {
    mpz_t Q, P, t;
    mpz_inits(Q, P, t, nullptr);
    mpz_set_ui(Q, 1);
    for (const WordPrime& w : kPrimes) mpz_mul_ui(Q, Q, w.q);
    mpz_import(P, 4, -1, sizeof(std::uint64_t), 0, 0, p.limb);
    for (int i = 0; i < kPrimeCount; i++) {
      const u64 q = kPrimes[i].q;
      mpz_divexact_ui(t, Q, q);
      inv[i] = powmod_public(mpz_fdiv_ui(t, q), q - 2, q);
      mpz_mod(t, t, P);
      export4(c[i], t);
      recip[i] = 1.0 / static_cast<double>(q);
    }
    mpz_mod(t, Q, P);
    mpz_sub(t, P, t);
    export4(d, t);
    mpz_clears(Q, P, t, nullptr);
  }
  static void export4(std::uint64_t out[4], const mpz_t v) {
    for (int k = 0; k < 4; k++) out[k] = 0;
    mpz_export(out, nullptr, -1, sizeof(std::uint64_t), 0, 0, v);
  }
};

// y < 2^62 as a double, through the signed conversion: the unsigned one branches on the top bit.
double to_double(u64 y) { return static_cast<double>(static_cast<std::int64_t>(y)); }

// acc[0..4] += y * c (c four words).
void mul_add(std::uint64_t acc[5], u64 y, const std::uint64_t c[4]) {
  u128 carry = 0;
  for (int k = 0; k < 4; k++) {
    carry += static_cast<u128>(y) * c[k] + acc[k];
    acc[k] = static_cast<u64>(carry);
    carry >>= 64;
  }
  acc[4] += static_cast<u64>(carry);
}

// The roots of one transform: w^j * 2^64 mod q for j < n/2, w of order n (w^-1 for the inverse).
void roots(u64* out, const Mod& m, u64 generator, int log_n, bool inverse) {
  const int n = 1 << log_n;
  u64 w = powmod_public(generator, (m.q - 1) >> log_n, m.q);
  if (inverse) w = powmod_public(w, m.q - 2, m.q);
  const u64 wm = m.to_mont(w);
  out[0] = m.to_mont(1);
  for (int j = 1; j < n / 2; j++) out[j] = m.mul(out[j - 1], wm);
}

// In place, natural order in, bit-reversed out (decimation in frequency).
void forward(u64* a, int n, const u64* w, const Mod& m) {
  for (int h = n / 2, step = 1; h >= 1; h /= 2, step *= 2)
    for (int s = 0; s < n; s += 2 * h)
      for (int j = 0; j < h; j++) {
        const u64 u = a[s + j], v = a[s + j + h];
        a[s + j] = m.add(u, v);
        a[s + j + h] = m.mul(m.sub(u, v), w[j * step]);
      }
}

// In place, bit-reversed in, natural order out (decimation in time), with the inverse roots:
// n times the inverse transform.
void inverse(u64* a, int n, const u64* w, const Mod& m) {
  for (int h = 1, step = n / 2; h < n; h *= 2, step /= 2)
    for (int s = 0; s < n; s += 2 * h)
      for (int j = 0; j < h; j++) {
        const u64 u = a[s + j], v = m.mul(a[s + j + h], w[j * step]);
        a[s + j] = m.add(u, v);
        a[s + j + h] = m.sub(u, v);
      }
}

// x mod q for x below 2^256: sum of x_k 2^(64k), each word through a Montgomery product.
struct WordReducer {
  u64 e[4];
  explicit WordReducer(const Mod& m) {
    u64 pw = 1;
    for (int k = 0; k < 4; k++) {
      e[k] = m.to_mont(pw);
      pw = mulmod_public(pw, static_cast<u64>((static_cast<u128>(1) << 64) % m.q), m.q);
    }
  }
  u64 operator()(const std::uint64_t x[4], const Mod& m) const {
    u64 s = m.add(m.mul(x[0], e[0]), m.mul(x[1], e[1]));
    return m.add(s, m.add(m.mul(x[2], e[2]), m.mul(x[3], e[3])));
  }
};

}  // namespace

void poly_mul_long(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  static const CrtConstants crt;
  const int len = lenf + leng - 1;
  int log_n = 0;
  while ((1 << log_n) < len) ++log_n;
  const int n = 1 << log_n;
  const bool square = f == g && lenf == leng;
  const auto N = static_cast<std::size_t>(n), L = static_cast<std::size_t>(len);
  // Four transforms, a root table, and per output coefficient two accumulators and two sums.
  u64* buf = alloc_limbs(5 * N + 10 * L);
  u64 *fr = buf, *fi = fr + N, *gr = fi + N, *gi = gr + N, *w = gi + N, *acc = w + N;
  auto* t = static_cast<double*>(static_cast<void*>(alloc_limbs(2 * L)));  // all bits 0: 0.0
  if (square) {
    gr = fr;
    gi = fi;
  }
  for (int i = 0; i < kPrimeCount; i++) {
    const Mod m(kPrimes[i].q);
    const WordReducer reduce(m);
    // Transforms of re and im of a polynomial of len coefficients, zero-padded to n.
    auto transform = [&](u64* re, u64* im, const fp2_t* a, int len_a) {
      for (int k = 0; k < len_a; k++) {
        re[k] = reduce(a[k].re.limb, m);
        im[k] = reduce(a[k].im.limb, m);
      }
      for (std::size_t k = static_cast<std::size_t>(len_a); k < N; k++) re[k] = im[k] = 0;
      forward(re, n, w, m);
      forward(im, n, w, m);
    };
    roots(w, m, kPrimes[i].generator, log_n, false);
    transform(fr, fi, f, lenf);
    if (!square) transform(gr, gi, g, leng);
    for (std::size_t k = 0; k < N; k++) {  // (fr + i fi)(gr + i gi), times 2^-64
      const u64 re = m.sub(m.mul(fr[k], gr[k]), m.mul(fi[k], gi[k]));
      fi[k] = m.add(m.mul(fr[k], gi[k]), m.mul(fi[k], gr[k]));
      fr[k] = re;
    }
    roots(w, m, kPrimes[i].generator, log_n, true);
    inverse(fr, n, w, m);
    inverse(fi, n, w, m);
    // The inverse transforms hold n 2^-64 x; y = x (Q/q_i)^-1 mod q_i is one Montgomery product
    // by 2^128 n^-1 (Q/q_i)^-1.
    const u64 scale = mulmod_public(mulmod_public(m.r2, powmod_public(N, m.q - 2, m.q), m.q),
                                    crt.inv[i], m.q);
    for (std::size_t k = 0; k < L; k++) {
      const u64 yr = m.mul(fr[k], scale), yi = m.mul(fi[k], scale);
      mul_add(acc + 10 * k, yr, crt.c[i]);
      mul_add(acc + 10 * k + 5, yi, crt.c[i]);
      t[2 * k] += to_double(yr) * crt.recip[i];
      t[2 * k + 1] += to_double(yi) * crt.recip[i];
    }
  }
  // x = sum y_i Q/q_i - round(t) Q, the centred value; mod p: + round(t) (p - Q mod p), with
  // round(t) in [0, 9] converted through the signed type (no branch). Then one Montgomery
  // reduction gives the Montgomery form (the sums are below 2^66 p).
  for (std::size_t k = 0; k < L; k++) {
    fp_t* out[2] = {&h[k].re, &h[k].im};
    for (int c = 0; c < 2; c++) {
      std::uint64_t* a = acc + 10 * k + 5 * static_cast<std::size_t>(c);
      mul_add(a, static_cast<u64>(static_cast<std::int64_t>(t[2 * k + c] + 0.5)), crt.d);
      const std::uint64_t wide[8] = {a[0], a[1], a[2], a[3], a[4], 0, 0, 0};
      lumo_core::redc(out[c]->limb, wide);
    }
  }
  std::free(t);
  std::free(buf);
}

void poly_mul_low_long(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  if (lenf > n) lenf = n;
  if (leng > n) leng = n;
  const int len = lenf + leng - 1;
  with_product(len, [&](fp2_t* t) {
    poly_mul_long(t, f, lenf, g, leng);
    for (int i = 0; i < n; i++) {
      if (i < len) {
        h[i] = t[i];
      } else {
        fp2_set(h[i], 0);
      }
    }
  });
}

void poly_mul_middle_long(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf) {
  with_product(lenf + leng - 1, [&](fp2_t* t) {
    poly_mul_long(t, g, leng, f, lenf);
    for (int k = 0; k < leng; k++) h[k] = t[lenf - leng + k];
  });
}

}  // namespace iso254::poly_detail
