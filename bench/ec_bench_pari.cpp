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
  if (lg(R) < 3) {  // the point at infinity
    for (int i = 0; i < 4; i++) x_re[i] = x_im[i] = 0;
  } else {
    ff_to_words(gel(R, 1), x_re, x_im);
  }
  set_avma(av);
}

namespace {

GEN g_basis_curve;
GEN g_basis_fn;  // the GP closure (E, l, e) -> [P, Q]

}  // namespace

void pari_basis_setup(const std::uint64_t a_re[4], const std::uint64_t a_im[4]) {
  pari_e0();  // starts PARI and defines p and w
  g_basis_curve = gclone(gp_read_str(("ellinit([0, " + fp2_expr(a_re, a_im) + ", 0, 1, 0], w)").c_str()));
  g_basis_fn = gclone(gp_read_str(
      "(E, l, e) -> my(N = l^e, fa = [N, factor(N)], c = (p + 1) / N, P, Q);"
      "until(ellorder(E, P, fa) == N, P = ellmul(E, random(E), c));"
      "until(ellorder(E, Q, fa) == N && ellweilpairing(E, P, Q, N)^(N / l) != 1,"
      "      Q = ellmul(E, random(E), c));"
      "[P, Q]"));
}

bool pari_basis_run(long l) {
  pari_sp av = avma;
  GEN r = closure_callgenvec(g_basis_fn, mkvec3(g_basis_curve, stoi(l), stoi(l == 2 ? 126 : 78)));
  const bool ok = typ(r) == t_VEC && lg(r) == 3;
  set_avma(av);
  return ok;
}

}  // namespace iso254_bench
