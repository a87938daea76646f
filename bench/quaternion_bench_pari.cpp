/*
 * Keeps PARI's inputs in globals and runs its Hermite form, lattice product, ideal norm and LLL on
 * them. pari_quat_setup must succeed first, since the other functions read those globals
 * unchecked. Each run restores PARI's stack pointer on exit, so repeated iterations do not fill
 * the stack.
 */
#include "bench/quaternion_bench_pari.hpp"

#include <pari/pari.h>

namespace iso254_bench {

namespace {

GEN g_alg, g_lat_I, g_lat_K, g_lat_O0, g_gens, g_gram, g_to_basis;
bool g_started = false;

// The clone lives on PARI's heap, so the set_avma calls below leave it valid.
GEN read_clone(const std::string& text) { return gclone(gp_read_str(text.c_str())); }

}  // namespace

bool pari_quat_setup(const std::string& I, const std::string& K, const std::string& M) {
  if (!g_started) {
    pari_init(256000000, 0);
    paristack_setsize(256000000, 2000000000);
    g_started = true;
  }
  // Evaluating this text also assigns p, QA, QI and QJ in GP, which the later strings use.
  g_alg = read_clone(
      "p = 2^126 * 3^78 * 13 - 1; QA = alginit(nfinit(y), [-1, -p]); QL = algsplittingfield(QA);"
      "QI = algalgtobasis(QA, [Mod(x, QL.pol), 0]~); QJ = algalgtobasis(QA, [0, 1]~); QA");
  // PARI's basis form of 1, i, j, k: the columns of g_to_basis.
  g_to_basis = read_clone("Mat([algalgtobasis(QA, [1, 0]~), QI, QJ, algmul(QA, QI, QJ)])");
  const std::string QM = "Mat([algalgtobasis(QA, [1, 0]~), QI, QJ, algmul(QA, QI, QJ)])";
  g_lat_I = read_clone("alglathnf(QA, " + QM + " * (" + I + "))");
  g_lat_K = read_clone("alglathnf(QA, " + QM + " * (" + K + "))");
  // The columns are 1, i, (i + j)/2 and (1 + k)/2.
  g_lat_O0 = read_clone("alglathnf(QA, " + QM + " * ([2,0,0,1;0,2,1,0;0,0,1,0;0,0,0,1]/2))");
  g_gens = read_clone(M);
  // Scaling by d makes the Gram matrix integral; the common factor d^2 does not affect the
  // reduction.
  g_gram = read_clone("my(B = " + I + ", d = denominator(B)); (d * B)~ * matdiagonal([1, 1, p, p]) * (d * B)");
  return typ(g_gens) == t_MAT && typ(g_gram) == t_MAT;
}

void pari_quat_hnf_run() {
  pari_sp av = avma;
  (void)ZM_hnf(g_gens);
  set_avma(av);
}

void pari_quat_lattice_mul_run() {
  pari_sp av = avma;
  (void)alglatmul(g_alg, g_lat_I, g_lat_K);
  set_avma(av);
}

void pari_quat_ideal_norm_run() {
  pari_sp av = avma;
  GEN index = alglatindex(g_alg, g_lat_O0, g_lat_I);  // covolume(I) / covolume(O0) as a rational
  // An ideal of norm n has index n^2 in O0.
  GEN root;
  (void)gissquareall(index, &root);
  set_avma(av);
}

void pari_quat_lll_run() {
  pari_sp av = avma;
  (void)lllgram(g_gram);
  set_avma(av);
}

bool pari_quat_product_is(const std::string& ours) {
  pari_sp av = avma;
  GEN lat = alglatmul(g_alg, g_lat_I, g_lat_K);
  // [M, t]: the lattice t M on PARI's basis; back to 1, i, j, k and into Hermite form.
  GEN B = gmul(gmul(RgM_inv(g_to_basis), gel(lat, 1)), gel(lat, 2));
  // ZM_hnf needs integer entries, so d is cleared first and divided out afterwards.
  GEN d = Q_denom(B);
  GEN H = gdiv(ZM_hnf(gmul(B, d)), d);
  // Entrywise comparison, so ours must already be in Hermite form.
  const bool same = gequal(H, gp_read_str(ours.c_str()));
  set_avma(av);
  return same;
}

}  // namespace iso254_bench
