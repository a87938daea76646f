/*
 * Parses GP expressions once into heap clones held in file-level globals, with separate slots for
 * single isogenies and for chains, so the run functions only read them. A setup call that returns
 * true must come before the run and j functions of the same slot. Those functions recompute the
 * isogeny on each call and then restore avma, which keeps the PARI stack from growing over
 * repeated iterations.
 */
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
  // The expression evaluates to the integer 0 instead of [x, y] when x has no ordinate; returning
  // here leaves the slot's earlier clones in place.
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
  // With flag 1 ellisogeny returns bare curve coefficients, so ellinit has to run before the
  // j-invariant can be read.
  GEN E2 = ellinit(iso, NULL, DEFAULTPREC);
  ff_to_words(ell_get_j(E2), j_re, j_im);
  set_avma(av);
}

namespace {

GEN g_chain_fn, g_chain_args[2];

GEN chain_result(int slot) { return closure_callgenvec(g_chain_fn, g_chain_args[slot]); }

}  // namespace

bool pari_chain_setup(int slot, const std::uint64_t x[4][2][4], int l, int e) {
  pari_e0();
  // Compiled once and shared by both slots. For T of order l^e with e = 3, the multipliers are
  // l^2, l and 1, because each step takes one factor l off the order of T.
  if (g_chain_fn == nullptr)
    g_chain_fn = gclone(gp_read_str(
        "(C, T, P, l, e) -> for (n = 0, e - 1, my(r = ellisogeny(C, ellmul(C, T, l^(e - 1 - n))));"
        " C = ellinit(r[1], w); T = ellisogenyapply(r[2], T);"
        " P = vector(#P, m, ellisogenyapply(r[2], P[m]))); [C, T, P]"));
  GEN pts[4];
  for (int m = 0; m < 4; m++) {
    pts[m] = gp_read_str(point_expr(x[m][0], x[m][1]).c_str());
    if (typ(pts[m]) != t_VEC) return false;
  }
  g_chain_args[slot] = gclone(mkvecn(5, pari_e0(), pts[0], mkvec3(pts[1], pts[2], pts[3]), stoi(l), stoi(e)));
  return true;
}

void pari_chain_run(int slot) {
  pari_sp av = avma;
  (void)chain_result(slot);
  set_avma(av);
}

void pari_chain_j(int slot, std::uint64_t j_re[4], std::uint64_t j_im[4]) {
  pari_sp av = avma;
  ff_to_words(ell_get_j(gel(chain_result(slot), 1)), j_re, j_im);
  set_avma(av);
}

}  // namespace iso254_bench
