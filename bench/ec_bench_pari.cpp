/*
 * Parses the point and scalar once into clones that outlive stack resets, then multiplies them
 * with ellmul on each run.
 */
#include "bench/ec_bench_pari.hpp"

#include "bench/pari_support.hpp"

namespace iso254_bench {

namespace {

GEN g_curve, g_point, g_scalar;

}  // namespace

bool pari_ellmul_setup(const std::uint64_t x_re[4], const std::uint64_t x_im[4],
                       const std::uint64_t k[4]) {
  g_curve = pari_e0();
  GEN P = gp_read_str(point_expr(x_re, x_im).c_str());
  if (typ(P) != t_VEC) return false;
  g_point = gclone(P);
  g_scalar = gclone(gp_read_str(hex256(k).c_str()));
  return true;
}

void pari_ellmul_run(std::uint64_t x_re[4], std::uint64_t x_im[4]) {
  pari_sp av = avma;
  GEN R = ellmul(g_curve, g_point, g_scalar);
  // PARI writes infinity as [0], whose lg is 2 counting the codeword; an affine [x, y] has lg 3.
  if (lg(R) < 3) {  // the point at infinity
    for (int i = 0; i < 4; i++) x_re[i] = x_im[i] = 0;
  } else {
    ff_to_words(gel(R, 1), x_re, x_im);
  }
  set_avma(av);
}

}  // namespace iso254_bench
