/*
 * Builds P, [a]P and the order through one GP program and keeps them per slot for elllog, so setup
 * must succeed before a slot is run.
 */
#include "bench/dlog_bench_pari.hpp"

#include "bench/pari_support.hpp"

namespace iso254_bench {

namespace {

GEN g_curve, g_R[2], g_P[2], g_order[2];

}  // namespace

bool pari_elllog_setup(int slot, const std::uint64_t x_re[4], const std::uint64_t x_im[4], long l, long e,
                       const std::uint64_t a[4]) {
  g_curve = pari_e0();
  const std::string prog =
      "my(x = " + fp2_expr(x_re, x_im) + ", y = ellordinate(E, x), N = " + std::to_string(l) + "^" +
      std::to_string(e) +
      "); if (#y == 0, 0, my(P = [x, y[1]]); if (ellorder(E, P, [N, factor(N)]) != N, 0, "
      "[P, ellmul(E, P, " + hex256(a) + "), [N, factor(N)]]))";
  GEN r = gp_read_str(prog.c_str());
  // The program yields the integer 0 when x has no ordinate or the order differs from N, hence the
  // type test.
  if (typ(r) != t_VEC) return false;
  g_P[slot] = gclone(gel(r, 1));
  g_R[slot] = gclone(gel(r, 2));
  g_order[slot] = gclone(gel(r, 3));
  return true;
}

void pari_elllog_run(int slot, std::uint64_t a[4]) {
  pari_sp av = avma;
  GEN k = elllog(g_curve, g_R[slot], g_P[slot], g_order[slot]);
  to_words(k, a);
  // Drops elllog's temporaries once the words are copied out; otherwise the PARI stack would grow
  // with every iteration.
  set_avma(av);
}

}  // namespace iso254_bench
