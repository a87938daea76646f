#include "bench/ec_bench_pari.hpp"

#include "bench/pari_support.hpp"

#include <string>

namespace iso254_bench {

namespace {

GEN g_curve, g_point, g_scalar;

// A pair of points for the pairings: P, Q, n and (p^2 - 1)/n.
struct PairingSlot {
  GEN P, Q, n, reduction;
};
PairingSlot g_pairs[2];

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

bool pari_pairing_setup(int slot, const std::uint64_t (*xs)[4], int l, int e) {
  g_curve = pari_e0();
  gp_read_str("pairing_point(x) = my(y = ellordinate(E, x)); if (#y == 0, 0, [x, y[1]])");
  const std::string points = "my(P = pairing_point(" + fp2_expr(xs[0], xs[1]) +
                             "), Q = pairing_point(" + fp2_expr(xs[2], xs[3]) + "), d = " +
                             fp2_expr(xs[4], xs[5]) + "); if (P === 0 || Q === 0, 0, " +
                             "if (ellsub(E, P, Q)[1] == d, [P, Q], [P, ellneg(E, Q)]))";
  GEN PQ = gp_read_str(points.c_str());
  if (typ(PQ) != t_VEC) return false;
  PairingSlot& s = g_pairs[slot];
  s.P = gclone(gel(PQ, 1));
  s.Q = gclone(gel(PQ, 2));
  s.n = gclone(powuu(static_cast<ulong>(l), static_cast<ulong>(e)));
  s.reduction = gclone(gp_read_str(("(p^2 - 1) / " + std::to_string(l) + "^" + std::to_string(e)).c_str()));
  return true;
}

void pari_weil_run(int slot, std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  const PairingSlot& s = g_pairs[slot];
  ff_to_words(ellweilpairing(g_curve, s.P, s.Q, s.n), re, im);
  set_avma(av);
}

void pari_tate_reduced_run(int slot, std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  const PairingSlot& s = g_pairs[slot];
  ff_to_words(powgi(elltatepairing(g_curve, s.P, s.Q, s.n), s.reduction), re, im);
  set_avma(av);
}

}  // namespace iso254_bench
