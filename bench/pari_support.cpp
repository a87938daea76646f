/*
 * Carries values into PARI as GP source text and back out as machine words. The text for points
 * refers to w and E, so pari_e0() must have run before it is parsed.
 */
#include "bench/pari_support.hpp"

#include <cstdio>

namespace iso254_bench {

GEN pari_e0() {
  static GEN curve = nullptr;
  if (curve == nullptr) {
    pari_init(256000000, 0);
    curve = gclone(gp_read_str(
        "p = 2^126 * 3^78 * 13 - 1; w = ffgen(Mod(1, p) * 'w^2 + Mod(1, p), 'w); "
        "E = ellinit([0, 0, 0, 1, 0], w)"));
  }
  return curve;
}

std::string hex256(const std::uint64_t w[4]) {
  // The text takes 2 + 64 characters and a terminator, 67 bytes.
  char buf[80];
  std::snprintf(buf, sizeof buf, "0x%016llx%016llx%016llx%016llx", (unsigned long long)w[3],
                (unsigned long long)w[2], (unsigned long long)w[1], (unsigned long long)w[0]);
  return buf;
}

std::string fp2_expr(const std::uint64_t re[4], const std::uint64_t im[4]) {
  return hex256(re) + " * w^0 + " + hex256(im) + " * w";
}

std::string point_expr(const std::uint64_t re[4], const std::uint64_t im[4]) {
  return "my(x = " + fp2_expr(re, im) + ", y = ellordinate(E, x)); if (#y == 0, 0, [x, y[1]])";
}

void to_words(GEN n, std::uint64_t w[4]) {
  pari_sp av = avma;
  for (int i = 0; i < 4; i++) {
    // For n = 2^64 + 5 the words come out as 5, 1, 0, 0.
    w[i] = static_cast<std::uint64_t>(itou(modii(n, int2n(64))));
    n = shifti(n, -64);
  }
  set_avma(av);
}

void ff_to_words(GEN x, std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  GEN pol = FF_to_FpXQ(x);
  // Coefficients of a t_POL start at index 2 and leading zeros are dropped: zero has lg 2 and a
  // constant lg 3, so an absent part is written as 0.
  to_words(lg(pol) > 2 ? gel(pol, 2) : gen_0, re);
  to_words(lg(pol) > 3 ? gel(pol, 3) : gen_0, im);
  set_avma(av);
}

}  // namespace iso254_bench
