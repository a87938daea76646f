#include "bench/isogeny_bench_pari.hpp"

#include "bench/pari_support.hpp"

namespace iso254_bench {

namespace {

long g_vx, g_vy;
GEN g_curve, g_kernel[2], g_point[2];

}  // namespace

bool pari_isogeny_setup(int slot, const std::uint64_t k_re[4], const std::uint64_t k_im[4],
                        const std::uint64_t q_re[4], const std::uint64_t q_im[4]) {
  g_curve = pari_e0();
  g_vx = fetch_user_var("x");
  g_vy = fetch_user_var("y");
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
  ff_to_words(ell_get_j(E2), j_re, j_im);
  set_avma(av);
}

}  // namespace iso254_bench
