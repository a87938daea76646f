// Montgomery models of a curve: the canonical one, isomorphisms between models, their action on
// points.
#include <iso254/ec/isomorphism.hpp>

#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>

namespace iso254 {

namespace {

// c = i a.
void fp2_mul_i(fp2_t& c, const fp2_t& a) {
  fp_t t;
  fp_neg(t, a.im);
  c.im = a.re;
  c.re = t;
}

// a * 3.
void fp2_triple(fp2_t& c, const fp2_t& a) {
  fp2_t t;
  fp2_add(t, a, a);
  fp2_add(c, t, a);
}

// True iff E = (A : C) is a Montgomery curve: C != 0 and A^2 != 4C^2. Variable time.
bool is_montgomery(const ec_curve_t& E) {
  fp2_t a2, c2;
  fp2_sqr(a2, E.A);
  fp2_sqr(c2, E.C);
  fp2_add(c2, c2, c2);
  fp2_add(c2, c2, c2);
  return !fp2_is_zero(E.C) && !fp2_is_equal(a2, c2);
}

// True iff a has a square root in GF(p^2), written to root. Variable time.
bool sqrt_if_square(fp2_t& root, const fp2_t& a) {
  fp2_t t = a, check;
  fp2_sqrt(t);
  fp2_sqr(check, t);
  if (!fp2_is_equal(check, a)) return false;  // vartime: public curves
  root = t;
  return true;
}

// A candidate map x -> (x - r)/s onto y^2 = x^3 + A x^2 + x. Its validity (s a square) is known
// for r = 0 and tested on demand otherwise.
struct candidate {
  fp2_t A, r, s;
  int valid;  // 1, 0, or -1 when not yet tested
};

// (r, s) before (r', s') in fp2_cmp's order, r first.
int cmp_map(const candidate& x, const candidate& y) {
  const int c = fp2_cmp(x.r, y.r);
  return c != 0 ? c : fp2_cmp(x.s, y.s);
}

bool is_valid(candidate& c) {
  if (c.valid < 0) c.valid = fp2_is_square(c.s) ? 1 : 0;  // vartime: public curves
  return c.valid == 1;
}

// The candidates (A, r, s) and (-A, r, -s).
int push_pair(candidate* out, const fp2_t& A, const fp2_t& r, const fp2_t& s, int valid) {
  out[0] = {A, r, s, valid};
  fp2_neg(out[1].A, A);
  out[1].r = r;
  fp2_neg(out[1].s, s);
  out[1].valid = valid;
  return 2;
}

// The first valid candidate in the order given by before(x, y), or nullptr. Tests validity only
// for the candidates ahead of the winner.
template <class Before>
const candidate* first_valid(candidate* c, int n, Before before) {
  bool used[6] = {};
  for (int round = 0; round < n; round++) {
    int best = -1;
    for (int k = 0; k < n; k++)
      if (!used[k] && (best < 0 || before(c[k], c[best]))) best = k;
    used[best] = true;
    if (is_valid(c[best])) return &c[best];
  }
  return nullptr;
}

void write_iso(ec_isom_t& iso, const candidate& c) {
  iso.r = c.r;
  iso.s = c.s;
}

}  // namespace

// With u = A^2 - 4C^2 = delta^2 and w = (delta - A)^2 - 4C^2 = t'^2: the roots r1, r2 =
// (-A +- delta)/(2C) of x^2 + (A/C) x + 1, with r1 r2 = 1; t = t'/(2C) is a root of r1^2 - 1 (which
// is w/(2C)^2), and s2 = i t r2 one of r2^2 - 1 = -(r1^2 - 1)/r1^2, so one square root serves both.
// One batched inversion gives 1/(2C) and 1/t'.
bool ec_curve_canonical_vartime(ec_curve_t& canonical, ec_isom_t& iso, const ec_curve_t& E) {
  if (!is_montgomery(E)) return false;  // vartime: public curve
  fp2_t u, c2, delta, w, tp;
  fp2_sqr(u, E.A);
  fp2_sqr(c2, E.C);
  fp2_add(c2, c2, c2);
  fp2_add(c2, c2, c2);  // 4C^2
  fp2_sub(u, u, c2);
  bool full = sqrt_if_square(delta, u);
  if (full) {  // vartime
    fp2_sub(w, delta, E.A);
    fp2_sqr(w, w);
    fp2_sub(w, w, c2);
    full = sqrt_if_square(tp, w);
  }
  fp2_t den[2], inv[2];
  fp2_add(den[0], E.C, E.C);
  den[1] = full ? tp : den[0];
  fp2_inv_batch(inv, den, 2);  // 1/(2C), 1/t'
  fp2_t a, one;
  fp2_add(a, E.A, E.A);
  fp2_mul(a, a, inv[0]);  // A/C
  fp2_set_one(one);

  candidate c[6];
  int n = push_pair(c, a, fp2_t{}, one, 1);  // r = 0: s = +-1, A' = +-A
  if (full) {  // vartime
    fp2_t r1, r2, t, s2, tinv, A1, A2;
    fp2_sub(r1, delta, E.A);
    fp2_mul(r1, r1, inv[0]);
    fp2_add(r2, delta, E.A);
    fp2_neg(r2, r2);
    fp2_mul(r2, r2, inv[0]);
    fp2_mul(t, tp, inv[0]);
    fp2_mul_i(s2, t);
    fp2_mul(s2, s2, r2);
    fp2_mul(tinv, den[0], inv[1]);  // 1/t = 2C/t'
    fp2_triple(A1, r1);
    fp2_add(A1, A1, a);
    fp2_mul(A1, A1, tinv);  // (3 r1 + A)/t
    fp2_triple(A2, r2);
    fp2_add(A2, A2, a);
    fp2_mul(A2, A2, tinv);
    fp2_mul(A2, A2, r1);
    fp2_mul_i(A2, A2);
    fp2_neg(A2, A2);  // (3 r2 + A)/s2, 1/s2 = -i r1 / t
    n += push_pair(c + n, A1, r1, t, -1);
    n += push_pair(c + n, A2, r2, s2, -1);
  }
  const candidate* best = first_valid(c, n, [](const candidate& x, const candidate& y) {
    const int k = fp2_cmp(x.A, y.A);
    return k < 0 || (k == 0 && cmp_map(x, y) < 0);
  });
  // r = 0 is always valid, so best is set.
  canonical.A = best->A;
  canonical.C = one;
  write_iso(iso, *best);
  return true;
}

// The maps x -> (x - r)/s from E1 onto E2: for r = 0, s = a2/a1 = +-1; for r a root of
// x^2 + a1 x + 1, s = (3r + a1)/a2 when it is a root of r^2 - 1, or, when a2 = 0 and 3r + a1 = 0,
// both roots of r^2 - 1. One batched inversion gives 1/(2 C1), 1/C2 and 1/A2.
bool ec_isomorphism_vartime(ec_isom_t& iso, const ec_curve_t& E1, const ec_curve_t& E2) {
  if (!is_montgomery(E1) || !is_montgomery(E2)) return false;  // vartime: public curves
  fp2_t den[3], inv[3], a1, a2, a2inv, half, one, m1;
  fp2_add(den[0], E1.C, E1.C);
  den[1] = E2.C;
  den[2] = E2.A;
  fp2_inv_batch(inv, den, 3);  // 1/(2 C1), 1/C2, 1/A2 (0 if A2 = 0)
  fp2_mul(half, E1.C, inv[0]);  // 1/2
  fp2_add(a1, E1.A, E1.A);
  fp2_mul(a1, a1, inv[0]);
  fp2_mul(a2, E2.A, inv[1]);
  fp2_mul(a2inv, E2.C, inv[2]);
  fp2_set_one(one);
  fp2_neg(m1, one);

  candidate c[6];
  int n = 0;
  fp2_t neg_a1;
  fp2_neg(neg_a1, a1);
  if (fp2_is_equal(a2, a1)) c[n++] = {a2, fp2_t{}, one, 1};  // vartime
  if (fp2_is_equal(a2, neg_a1)) c[n++] = {a2, fp2_t{}, m1, 1};  // vartime
  fp2_t u, delta;
  fp2_sqr(u, a1);
  fp2_t four;
  fp2_set_small(four, 4);
  fp2_sub(u, u, four);
  if (sqrt_if_square(delta, u)) {  // vartime
    fp2_t roots[2];
    fp2_add(roots[0], neg_a1, delta);
    fp2_sub(roots[1], neg_a1, delta);
    for (fp2_t& r : roots) {
      fp2_mul(r, r, half);
      fp2_t m, rr;
      fp2_triple(m, r);
      fp2_add(m, m, a1);  // 3r + a1
      fp2_sqr(rr, r);
      fp2_sub(rr, rr, one);  // r^2 - 1
      if (!fp2_is_zero(a2)) {  // vartime
        fp2_t s, ss;
        fp2_mul(s, m, a2inv);
        fp2_sqr(ss, s);
        if (fp2_is_equal(ss, rr)) c[n++] = {a2, r, s, -1};  // vartime
      } else if (fp2_is_zero(m)) {  // vartime
        fp2_t s;
        if (sqrt_if_square(s, rr)) n += push_pair(c + n, a2, r, s, -1);  // vartime; A' = 0 = -0
      }
    }
  }
  const candidate* best = first_valid(c, n, [](const candidate& x, const candidate& y) {
    return cmp_map(x, y) < 0;
  });
  if (best == nullptr) return false;  // vartime: no isomorphism
  write_iso(iso, *best);
  return true;
}

void ec_isom_invert(ec_isom_t& inv, const ec_isom_t& iso) {
  fp2_t sinv = iso.s, r;
  fp2_inv(sinv);
  fp2_mul(r, iso.r, sinv);
  fp2_neg(inv.r, r);
  inv.s = sinv;
}

void ec_isom_apply(ec_point_t& R, const ec_isom_t& iso, const ec_point_t& P) {
  fp2_t rz;
  fp2_mul(rz, iso.r, P.z);
  fp2_sub(R.x, P.x, rz);
  fp2_mul(R.z, iso.s, P.z);
}

void ec_isom_apply_basis(ec_basis_t& out, const ec_isom_t& iso, const ec_basis_t& B) {
  ec_isom_apply(out.P, iso, B.P);
  ec_isom_apply(out.Q, iso, B.Q);
  ec_isom_apply(out.PQ, iso, B.PQ);
}

}  // namespace iso254
