// reference/poly_ref.hpp: deterministic random polynomials and the schoolbook and Horner
// references that the product tests and the polynomial fuzz target compare against. The references use only fp2_mul and
// fp2_add, nothing from the polynomial layer.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <iso254/gf/fp2.hpp>

namespace iso254::polytest {

using Poly = std::vector<fp2_t>;

// Random field elements from a seeded 64-bit generator (any 256-bit pattern, reduced by tomont).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : gen_(seed) {}
  fp2_t elem() {
    fp2_t raw;
    for (int k = 0; k < 4; k++) raw.re.limb[k] = gen_();
    for (int k = 0; k < 4; k++) raw.im.limb[k] = gen_();
    fp2_t a;
    fp2_tomont(a, raw);
    return a;
  }
  Poly poly(int len) {
    Poly f(static_cast<std::size_t>(len > 0 ? len : 0));
    for (auto& c : f) c = elem();
    return f;
  }
  // A palindrome: f[i] = f[len-1-i].
  Poly palindrome(int len) {
    Poly f = poly(len);
    for (int i = 0; i < len / 2; i++) f[static_cast<std::size_t>(len - 1 - i)] = f[static_cast<std::size_t>(i)];
    return f;
  }
  std::uint64_t word() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

inline fp2_t zero_elem() {
  fp2_t z;
  fp2_set(z, 0);
  return z;
}

// Schoolbook product of f[0 .. lenf-1] and g[0 .. leng-1]: lenf + leng - 1 coefficients
// (empty when that is not positive).
inline Poly schoolbook(const fp2_t* f, int lenf, const fp2_t* g, int leng) {
  if (lenf <= 0 || leng <= 0) {
    const int L = (lenf > 0 ? lenf : 0) + (leng > 0 ? leng : 0) - 1;
    return Poly(static_cast<std::size_t>(L > 0 ? L : 0), zero_elem());
  }
  Poly h(static_cast<std::size_t>(lenf + leng - 1), zero_elem());
  for (int i = 0; i < lenf; i++)
    for (int j = 0; j < leng; j++) {
      fp2_t t;
      fp2_mul(t, f[i], g[j]);
      fp2_add(h[static_cast<std::size_t>(i + j)], h[static_cast<std::size_t>(i + j)], t);
    }
  return h;
}
inline Poly schoolbook(const Poly& f, const Poly& g) {
  return schoolbook(f.data(), static_cast<int>(f.size()), g.data(), static_cast<int>(g.size()));
}

// Horner evaluation f(x).
inline fp2_t eval(const fp2_t* f, int len, const fp2_t& x) {
  fp2_t acc = zero_elem();
  for (int i = len - 1; i >= 0; i--) {
    fp2_mul(acc, acc, x);
    fp2_add(acc, acc, f[i]);
  }
  return acc;
}

// Index of the first coefficient where h[0 .. n-1] differs from want[0 .. n-1] (coefficients of
// want beyond its size count as zero), or -1.
inline int first_diff(const fp2_t* h, const Poly& want, int n) {
  const fp2_t z = zero_elem();
  for (int i = 0; i < n; i++) {
    const fp2_t& w = static_cast<std::size_t>(i) < want.size() ? want[static_cast<std::size_t>(i)] : z;
    if (!fp2_is_equal(h[i], w)) return i;
  }
  return -1;
}

// A recognisable element that no product here produces by chance, to detect writes past the end.
inline fp2_t canary() {
  fp2_t c;
  for (int k = 0; k < 4; k++) {
    c.re.limb[k] = 0x0123456789abcdefULL + static_cast<std::uint64_t>(k);
    c.im.limb[k] = 0x0fedcba987654321ULL + static_cast<std::uint64_t>(k);
  }
  c.re.limb[3] = c.im.limb[3] = 1;  // keep it below p
  return c;
}
inline bool is_canary(const fp2_t& a) {
  const fp2_t c = canary();
  for (int k = 0; k < 4; k++)
    if (a.re.limb[k] != c.re.limb[k] || a.im.limb[k] != c.im.limb[k]) return false;
  return true;
}

}  // namespace iso254::polytest
