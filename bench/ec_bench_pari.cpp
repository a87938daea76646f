/*
 * Runs elliptic curve operations over F_p^2 through PARI/GP for benchmarking: scalar
 * multiplication, torsion bases, pairings, endomorphism images and kernels, and changes of
 * Montgomery model. Each setup function turns 64-bit words into GP text, has PARI parse it, and
 * stores operands and compiled closures in file-level globals. The matching run function computes
 * from those globals, so its setup must come first. Every run restores PARI's stack pointer before
 * returning, so repeated runs do not use up the stack.
 */
#include "bench/ec_bench_pari.hpp"

#include "bench/pari_support.hpp"

#include <initializer_list>
#include <string>

namespace iso254_bench {

namespace {

// The point and scalar are heap clones, so they outlive the stack resets in the run functions. The
// pairing functions use g_curve too.
GEN g_curve, g_point, g_scalar;

// A pair of points for the pairings: P, Q, n and (p^2 - 1)/n.
struct PairingSlot {
  // The exponent `reduction` is used only by the Tate pairing.
  GEN P, Q, n, reduction;
};
PairingSlot g_pairs[2];

}  // namespace

bool pari_ellmul_setup(const std::uint64_t x_re[4], const std::uint64_t x_im[4],
                       const std::uint64_t k[4]) {
  g_curve = pari_e0();
  GEN P = gp_read_str(point_expr(x_re, x_im).c_str());
  // Parsing to anything but a vector means there is no usable point, and the old g_point and
  // g_scalar then stay in place.
  if (typ(P) != t_VEC) return false;
  g_point = gclone(P);
  g_scalar = gclone(gp_read_str(hex256(k).c_str()));
  return true;
}

void pari_ellmul_run(std::uint64_t x_re[4], std::uint64_t x_im[4]) {
  pari_sp av = avma;
  GEN R = ellmul(g_curve, g_point, g_scalar);
  // PARI writes infinity as the one-entry vector [0]. Since lg counts the header word, that has lg
  // 2, while an affine [x, y] has lg 3.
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
  // GP's until runs its body before testing, so P and Q are set before ellorder sees them.
  // Multiplying by c = (p + 1) / N clears the cofactor, and the loop retries until the order is
  // exactly N. Q must also pair with P to a value of full order N, which makes the two
  // independent: for N = 2^126, a pairing value of order 2^125 becomes 1 when raised to N / l =
  // 2^125, and Q is drawn again.
  g_basis_fn = gclone(gp_read_str(
      "(E, l, e) -> my(N = l^e, fa = [N, factor(N)], c = (p + 1) / N, P, Q);"
      "until(ellorder(E, P, fa) == N, P = ellmul(E, random(E), c));"
      "until(ellorder(E, Q, fa) == N && ellweilpairing(E, P, Q, N)^(N / l) != 1,"
      "      Q = ellmul(E, random(E), c));"
      "[P, Q]"));
}

bool pari_basis_run(long l) {
  pari_sp av = avma;
  // The torsion order is 2^126 for l = 2 and l^78 for any other l, which suits l = 3.
  GEN r = closure_callgenvec(g_basis_fn, mkvec3(g_basis_curve, stoi(l), stoi(l == 2 ? 126 : 78)));
  const bool ok = typ(r) == t_VEC && lg(r) == 3;
  set_avma(av);
  return ok;
}

// xs holds six field halves, real then imaginary: the x of P, of Q and of their difference. The
// slot must be 0 or 1. A false return leaves the slot as it was.
bool pari_pairing_setup(int slot, const std::uint64_t (*xs)[4], int l, int e) {
  g_curve = pari_e0();
  gp_read_str("pairing_point(x) = my(y = ellordinate(E, x)); if (#y == 0, 0, [x, y[1]])");
  // An x-coordinate fixes a point only up to sign, so Q is negated when x(P - Q) differs from d.
  // The negated pair is not tested again, so d has to be the x of P - Q or of P + Q.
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
  // In GP, ^ binds tighter than /, so l = 2, e = 126 gives (p^2 - 1) / (2^126). The division must
  // be exact because powgi takes an integer exponent.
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
  // The raw Tate value is defined only up to n-th powers; this exponentiation makes it a unique
  // n-th root of unity. The Weil value needs no such step.
  ff_to_words(powgi(elltatepairing(g_curve, s.P, s.Q, s.n), s.reduction), re, im);
  set_avma(av);
}

namespace {

GEN g_endo_args, g_endo_image_fn, g_endo_kernel_fn;

// The concatenation of the pieces, appended one by one (GCC 12 misreads chained std::string sums
// as overlapping copies).
std::string cat(std::initializer_list<std::string> pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

std::string matrix_expr(const std::uint64_t m[2][2][4]) {
  return cat({"[", hex256(m[0][0]), ", ", hex256(m[0][1]), "; ", hex256(m[1][0]), ", ", hex256(m[1][1]), "]"});
}

GEN read(const std::string& expr) { return gp_read_str(expr.c_str()); }

}  // namespace

void pari_endo_setup(const std::uint64_t x[3][2][4], const std::uint64_t G[3][2][2][4],
                     const std::uint64_t coords[4][4]) {
  pari_e0();
  // (E, B, G, c): the matrix M of alpha from its O0 coordinates, as the combination of the
  // generators' matrices modulo 2^126.
  const std::string matrix =
      "(E, B, G, c) -> my(N = 2^126, M = Mod(c[1] * matid(2) + c[2] * G[1] + c[3] * G[2] + c[4] * G[3], N));";
  // Columns of m hold the images of P, Q and P - Q in the basis. For m = [1, 2; 3, 4] they are P +
  // 3Q, 2P + 4Q and -P - Q.
  g_endo_image_fn = gclone(read(cat(
      {matrix, "my(m = lift(M), P = B[1], Q = B[2], f = (u, v) -> elladd(E, ellmul(E, P, u), ellmul(E, Q, v)));",
       "[f(m[1, 1], m[2, 1]), f(m[1, 2], m[2, 2]), f(m[1, 1] - m[1, 2], m[2, 1] - m[2, 2])]"})));
  // Picks a kernel vector with an odd entry, hence of full order 2^126, and divides by that entry,
  // which keeps the subgroup but saves one multiplication: (3, 6) becomes P + 2Q. The kernel must
  // contain such a vector, or the index [1] fails.
  g_endo_kernel_fn = gclone(read(cat(
      {matrix, "my(Z = matkermod(lift(M), N), v = select(z -> z[1] % 2 || z[2] % 2, Vec(Z))[1], P = B[1], Q = B[2]);",
       "if (v[1] % 2, elladd(E, P, ellmul(E, Q, lift(Mod(v[2], N) / v[1]))),",
       "              elladd(E, Q, ellmul(E, P, lift(Mod(v[1], N) / v[2]))))"})));
  // Both x-coordinates must lie on the curve, since ellordinate's first root is taken without a
  // check. The sign of Q is matched to x[3] as in the pairing setup.
  GEN basis = read(cat({"my(E = ellinit([0, 0, 0, 1, 0], w), x = [", fp2_expr(x[0][0], x[0][1]), ", ",
                        fp2_expr(x[1][0], x[1][1]), ", ", fp2_expr(x[2][0], x[2][1]),
                        "], P = [x[1], ellordinate(E, x[1])[1]], Q = [x[2], ellordinate(E, x[2])[1]]);",
                        "if (ellsub(E, P, Q)[1] != x[3], Q = ellneg(E, Q)); [P, Q]"}));
  GEN gens = mkvec3(read(matrix_expr(G[0])), read(matrix_expr(G[1])), read(matrix_expr(G[2])));
  GEN c = cgetg(5, t_VEC);
  // PARI vectors count from 1, with the header word at index 0, hence length 5 for four
  // coordinates.
  for (int i = 0; i < 4; i++) gel(c, i + 1) = read(hex256(coords[i]));
  g_endo_args = gclone(mkvec4(pari_e0(), basis, gens, c));
}

void pari_endo_image_run(std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  GEN r = closure_callgenvec(g_endo_image_fn, g_endo_args);
  ff_to_words(gel(gel(r, 1), 1), re, im);
  set_avma(av);
}

void pari_endo_kernel_run(std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  GEN K = closure_callgenvec(g_endo_kernel_fn, g_endo_args);
  ff_to_words(gel(K, 1), re, im);
  set_avma(av);
}

namespace {

GEN g_models_args, g_canonical_fn, g_isomorphism_fn;

}  // namespace

void pari_models_setup(const std::uint64_t a_re[4], const std::uint64_t a_im[4],
                       const std::uint64_t a2_re[4], const std::uint64_t a2_im[4]) {
  pari_e0();
  // (E, A2) -> the models [A', e, s] of E, ordered by the (re, im) integers of A', e, s.
  const std::string models =
      "(E, A2) -> my(key = t -> [polcoef(t.pol, 0), polcoef(t.pol, 1)], L = List(),"
      "   F = factor('x^3 + E.a2 * 'x^2 + E.a4 * 'x + E.a6)[, 1]);"
      "foreach(F, g, if (poldegree(g) == 1, my(e = -polcoef(g, 0) / polcoef(g, 1), b = 3 * e^2 + 2 * E.a2 * e + E.a4, t);"
      "  if (issquare(b), t = sqrt(b); foreach([t, -t], s, if (issquare(s),"
      "    my(C = ellchangecurve(E, [sqrt(s), e, 0, 0])); listput(L, [C.a2, e, s]))))));"
      "L = vecsort(Vec(L), (u, v) -> lex(concat([key(u[1]), key(u[2]), key(u[3])]), concat([key(v[1]), key(v[2]), key(v[3])])));";
  g_canonical_fn = gclone(read(cat({models, "L[1]"})));
  // Several models can share A' = A2; the sort makes the choice the one with the least e, then s.
  // The integer 0 signals that none matches.
  g_isomorphism_fn = gclone(read(cat({models, "L = select(m -> m[1] == A2, L); if (#L, L[1], 0)"})));
  GEN E = read(cat({"ellinit([0, ", fp2_expr(a_re, a_im), ", 0, 1, 0], w)"}));
  g_models_args = gclone(mkvec2(E, read(fp2_expr(a2_re, a2_im))));
}

void pari_canonical_run(std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  GEN m = closure_callgenvec(g_canonical_fn, g_models_args);
  ff_to_words(gel(m, 1), re, im);
  set_avma(av);
}

bool pari_isomorphism_run(std::uint64_t re[4], std::uint64_t im[4]) {
  pari_sp av = avma;
  GEN m = closure_callgenvec(g_isomorphism_fn, g_models_args);
  const bool found = typ(m) == t_VEC;
  // Returns the shift e, not A'. When no model matches, re and im are left untouched.
  if (found) ff_to_words(gel(m, 2), re, im);
  set_avma(av);
  return found;
}

}  // namespace iso254_bench
