#include "bench/dlog_bench_pari.hpp"

#include <pari/pari.h>

#include <cstdio>
#include <string>

namespace iso254_bench {

namespace {

bool g_ready = false;
GEN g_curve[2], g_R[2], g_P[2], g_order[2];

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

bool pari_elllog_setup(int slot, const std::uint64_t x_re[4], const std::uint64_t x_im[4], long l, long e,
                       const std::uint64_t a[4]) {
  if (!g_ready) {
    pari_init(256000000, 0);
    g_ready = true;
  }
  const std::string prog =
      "my(p = 2^126 * 3^78 * 13 - 1, w = ffgen(Mod(1, p) * 'w^2 + Mod(1, p), 'w), "
      "E = ellinit([0, 0, 0, 1, 0], w), x = " + hex256(x_re) + " * w^0 + " + hex256(x_im) +
      " * w, y = ellordinate(E, x), N = " + std::to_string(l) + "^" + std::to_string(e) +
      "); if (#y == 0, 0, my(P = [x, y[1]]); if (ellorder(E, P, [N, factor(N)]) != N, 0, "
      "[E, P, ellmul(E, P, " + hex256(a) + "), [N, factor(N)]]))";
  GEN r = gp_read_str(prog.c_str());
  if (typ(r) != t_VEC) return false;
  g_curve[slot] = gclone(gel(r, 1));
  g_P[slot] = gclone(gel(r, 2));
  g_R[slot] = gclone(gel(r, 3));
  g_order[slot] = gclone(gel(r, 4));
  return true;
}

void pari_elllog_run(int slot, std::uint64_t a[4]) {
  pari_sp av = avma;
  GEN k = elllog(g_curve[slot], g_R[slot], g_P[slot], g_order[slot]);
  to_words(k, a);
  set_avma(av);
}

}  // namespace iso254_bench
