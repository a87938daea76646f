#include "bench/isogeny_bench_pari.hpp"

#include <pari/pari.h>

#include <cstdio>
#include <string>

namespace iso254_bench {

namespace {

bool g_ready = false;
long g_vx, g_vy;
GEN g_curve, g_kernel[2], g_point[2];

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

std::string point_expr(const std::uint64_t re[4], const std::uint64_t im[4]) {
  return "my(x = " + hex256(re) + " * w^0 + " + hex256(im) + " * w, y = ellordinate(E, x)); " +
         "if (#y == 0, 0, [x, y[1]])";
}

}  // namespace

bool pari_isogeny_setup(int slot, const std::uint64_t k_re[4], const std::uint64_t k_im[4],
                        const std::uint64_t q_re[4], const std::uint64_t q_im[4]) {
  if (!g_ready) {
    pari_init(256000000, 0);
    g_curve = gclone(gp_read_str(
        "p = 2^126 * 3^78 * 13 - 1; w = ffgen(Mod(1, p) * 'w^2 + Mod(1, p), 'w); "
        "E = ellinit([0, 0, 0, 1, 0], w)"));
    g_vx = fetch_user_var("x");
    g_vy = fetch_user_var("y");
    g_ready = true;
  }
  GEN K = gp_read_str(point_expr(k_re, k_im).c_str());
  GEN Q = gp_read_str(point_expr(q_re, q_im).c_str());
  if (typ(K) != t_VEC || typ(Q) != t_VEC) return false;
  g_kernel[slot] = gclone(K);
  g_point[slot] = gclone(Q);
  return true;
}

void pari_isogeny_run(int slot) {
  pari_sp av = avma;
  GEN iso = ellisogeny(g_curve, g_kernel[slot], 0, g_vx, g_vy);  // [codomain, rational maps]
  GEN image = ellisogenyapply(gel(iso, 2), g_point[slot]);
  (void)image;
  set_avma(av);
}

void pari_isogeny_j(int slot, std::uint64_t j_re[4], std::uint64_t j_im[4]) {
  pari_sp av = avma;
  GEN iso = ellisogeny(g_curve, g_kernel[slot], 1, g_vx, g_vy);  // the codomain only
  GEN E2 = ellinit(iso, NULL, DEFAULTPREC);
  GEN pol = FF_to_FpXQ(ell_get_j(E2));
  to_words(lg(pol) > 2 ? gel(pol, 2) : gen_0, j_re);
  to_words(lg(pol) > 3 ? gel(pol, 3) : gen_0, j_im);
  set_avma(av);
}

}  // namespace iso254_bench
