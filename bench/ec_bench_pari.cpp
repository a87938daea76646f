#include "bench/ec_bench_pari.hpp"

#include <pari/pari.h>

#include <cstdio>
#include <string>

namespace iso254_bench {

namespace {

GEN g_curve, g_point, g_scalar;

std::string hex256(const std::uint64_t w[4]) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "0x%016llx%016llx%016llx%016llx", (unsigned long long)w[3],
                (unsigned long long)w[2], (unsigned long long)w[1], (unsigned long long)w[0]);
  return buf;
}

void to_words(GEN n, std::uint64_t w[4]) {
  pari_sp av = avma;
  for (int i = 0; i < 4; i++) {
    w[i] = static_cast<std::uint64_t>(itou(modii(n, int2n(64))));
    n = shifti(n, -64);
  }
  set_avma(av);
}

}  // namespace

bool pari_ellmul_setup(const std::uint64_t x_re[4], const std::uint64_t x_im[4],
                       const std::uint64_t k[4]) {
  pari_init(64000000, 0);
  const std::string prog =
      "my(p = 2^126 * 3^78 * 13 - 1, w = ffgen(Mod(1, p) * 'w^2 + Mod(1, p), 'w), "
      "E = ellinit([0, 0, 0, 1, 0], w), x = " + hex256(x_re) + " * w^0 + " + hex256(x_im) +
      " * w, y = ellordinate(E, x)); if (#y == 0, 0, [E, [x, y[1]]])";
  GEN r = gp_read_str(prog.c_str());
  if (typ(r) != t_VEC) return false;
  g_curve = gclone(gel(r, 1));
  g_point = gclone(gel(r, 2));
  g_scalar = gclone(gp_read_str(hex256(k).c_str()));
  return true;
}

void pari_ellmul_run(std::uint64_t x_re[4], std::uint64_t x_im[4]) {
  pari_sp av = avma;
  GEN R = ellmul(g_curve, g_point, g_scalar);
  if (lg(R) < 3) {  // the point at infinity
    for (int i = 0; i < 4; i++) x_re[i] = x_im[i] = 0;
  } else {
    GEN x = gel(R, 1);
    GEN pol = FF_to_FpXQ(x);
    to_words(lg(pol) > 2 ? gel(pol, 2) : gen_0, x_re);
    to_words(lg(pol) > 3 ? gel(pol, 3) : gen_0, x_im);
  }
  set_avma(av);
}

}  // namespace iso254_bench
