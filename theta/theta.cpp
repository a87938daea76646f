// Level-2 theta coordinates in dimensions one and two, and the splitting of product structures
// (iso254/theta/theta.hpp).
#include <iso254/theta/theta.hpp>

#include "gf/shared/ct.hpp"
#include "theta/theta_ops.hpp"

namespace iso254 {

using gf_detail::fp2_select;
using gf_detail::fp2_zero_mask;

namespace theta_detail {

std::uint64_t any_zero_mask(const theta_point_t& t) {
  return fp2_zero_mask(t.c[0]) | fp2_zero_mask(t.c[1]) | fp2_zero_mask(t.c[2]) |
         fp2_zero_mask(t.c[3]);
}

namespace {

// All ones if a = 0.
std::uint64_t fp_zero_mask(const fp_t& a) { return gf_detail::words_zero_mask(a.limb, 4); }

// r = t^((p+1)/4), c = t^((p-3)/4) and the mask of r^2 = t with t != 0 (t a non-zero square:
// then c = 1/r).
std::uint64_t fp_sqrt_candidate(fp_t& r, fp_t& c, const fp_t& t) {
  fp_exp3div4(c, t);
  fp_mul(r, t, c);
  fp_t r2;
  fp_sqr(r2, r);
  fp_sub(r2, r2, t);
  return fp_zero_mask(r2) & ~fp_zero_mask(t);
}

}  // namespace

void fp2_sqrt_ct(fp2_t& r, const fp2_t& a) {
  // half = (p + 1)/2, into Montgomery form.
  fp_t q1, half;
  std::uint64_t carry = 1;
  for (int k = 0; k < 4; k++) {
    q1.limb[k] = p.limb[k] + carry;
    carry = q1.limb[k] < carry;
  }
  for (int k = 0; k < 4; k++) half.limb[k] = (q1.limb[k] >> 1) | (k < 3 ? q1.limb[k + 1] << 63 : 0);
  fp_tomont(half, half);

  fp_t n, t, s, c;
  fp_sqr(n, a.re);
  fp_sqr(t, a.im);
  fp_add(n, n, t);
  fp_exp3div4(c, n);
  fp_mul(s, n, c);  // sqrt of the norm
  fp_t t1, t2, r1, r2, c1, c2;
  fp_add(t1, a.re, s);
  fp_mul(t1, t1, half);
  fp_sub(t2, a.re, s);
  fp_mul(t2, t2, half);
  const std::uint64_t ok1 = fp_sqrt_candidate(r1, c1, t1);
  const std::uint64_t ok2 = fp_sqrt_candidate(r2, c2, t2) & ~ok1;
  // x0 + i a1 / (2 x0) from the square t1 or t2; else (a real non-square, or 0) i sqrt(-a0).
  fp_t x0, cx, y0, m, rm, cm;
  gf_detail::fp_select(x0, r2, r1, ok1);
  gf_detail::fp_select(cx, c2, c1, ok1);
  fp_mul(y0, a.im, cx);
  fp_mul(y0, y0, half);
  fp_neg(m, a.re);
  fp_sqrt_candidate(rm, cm, m);
  const std::uint64_t fallback = ~(ok1 | ok2);
  fp_t zero{};
  gf_detail::fp_select(r.re, x0, zero, fallback);
  gf_detail::fp_select(r.im, y0, rm, fallback);
}

}  // namespace theta_detail

namespace {

// x = X / Z (0 for Z = 0: the caller's mask catches it).
void affine_x(fp2_t& x, const ec_point_t& P) {
  fp2_t zi = P.z;
  fp2_inv(zi);
  fp2_mul(x, P.x, zi);
}

}  // namespace

bool theta_structure_1_from_4_torsion(theta_structure_1_t& S, const ec_basis_t& B) {
  // x(U + [2]V) = x((U - V) + (-V)), the difference (U - V) - (-V) being U.
  ec_point_t UW;
  ec_add(UW, B.PQ, B.Q, B.P);
  std::uint64_t bad = fp2_zero_mask(B.P.z) | fp2_zero_mask(B.Q.z) | fp2_zero_mask(UW.z) |
                      fp2_zero_mask(B.P.x);
  fp2_t u, up, v, vu, vup, uup;
  affine_x(u, B.P);
  affine_x(up, UW);
  affine_x(v, B.Q);
  fp2_sub(vu, v, u);
  fp2_sub(vup, v, up);
  fp2_sub(uup, u, up);
  bad |= fp2_zero_mask(vu) | fp2_zero_mask(vup) | fp2_zero_mask(uup);
  fp2_inv(vu);
  theta_structure_1_t r;
  fp2_mul(r.a0, vup, vu);  // lambda
  fp2_mul(r.b0, r.a0, u);
  fp2_set_one(r.a1);
  r.b1 = up;
  const fp2_t zero{};
  fp2_select(S.a0, r.a0, zero, bad);
  fp2_select(S.b0, r.b0, zero, bad);
  fp2_select(S.a1, r.a1, zero, bad);
  fp2_select(S.b1, r.b1, zero, bad);
  return bad == 0;
}

void theta_1_from_x(fp2_t th[2], const theta_structure_1_t& S, const ec_point_t& P) {
  fp2_t t0, t1, u;
  fp2_mul(t0, S.a0, P.x);
  fp2_mul(u, S.b0, P.z);
  fp2_sub(t0, t0, u);
  fp2_mul(t1, S.a1, P.x);
  fp2_mul(u, S.b1, P.z);
  fp2_sub(th[1], t1, u);
  th[0] = t0;
}

void theta_product_point(theta_point_t& T, const theta_structure_1_t& S1,
                         const theta_structure_1_t& S2, const ec_pair_t& P) {
  fp2_t a[2], b[2];
  theta_1_from_x(a, S1, P.P1);
  theta_1_from_x(b, S2, P.P2);
  fp2_mul(T.c[0], a[0], b[0]);
  fp2_mul(T.c[1], a[1], b[0]);
  fp2_mul(T.c[2], a[0], b[1]);
  fp2_mul(T.c[3], a[1], b[1]);
}

void theta_1_to_montgomery(ec_curve_t& E, const fp2_t null[2]) {
  fp2_t a4, b4;
  fp2_sqr(a4, null[0]);
  fp2_sqr(a4, a4);
  fp2_sqr(b4, null[1]);
  fp2_sqr(b4, b4);
  fp2_t s;
  fp2_add(s, a4, b4);
  fp2_add(s, s, s);
  fp2_neg(E.A, s);
  fp2_sub(E.C, a4, b4);
}

void theta_1_point_to_x(ec_point_t& P, const fp2_t null[2], const fp2_t th[2]) {
  fp2_t u, w;
  fp2_mul(u, null[0], th[1]);
  fp2_mul(w, null[1], th[0]);
  fp2_add(P.x, u, w);
  fp2_sub(P.z, u, w);
}

// The even characteristics (chi, i) in the order of theta_vanishing_even_constant_vartime.
namespace {

constexpr int EVEN_CHI[10] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
constexpr int EVEN_I[10] = {0, 1, 2, 3, 0, 2, 0, 1, 0, 3};

// The generators of the changes of coordinates that the splitting uses, each the inverse of a
// symplectic action: Hadamard on both indices, Hadamard on the first, the inverses of
// diag(i^{i1}) and diag(i^{i2}), and diag((-1)^{i1 i2}).
enum class gen : std::uint8_t { H, H1, D1INV, D2INV, C };

// For each vanishing constant, the generators to apply in this order (found by a search over the
// words in these generators, tools/oracle/theta_splitting.gp; the 11,11 case needs none).
struct split_word_t {
  int len;
  gen g[4];
};
constexpr split_word_t SPLIT_WORDS[10] = {
    {4, {gen::D2INV, gen::D1INV, gen::H, gen::C}},  // (0,0)
    {4, {gen::D2INV, gen::H1, gen::H, gen::C}},     // (0,1)
    {3, {gen::D1INV, gen::H1, gen::C}},             // (0,2)
    {1, {gen::C}},                                  // (0,3)
    {3, {gen::D2INV, gen::H, gen::C}},              // (1,0)
    {2, {gen::H1, gen::C}},                         // (1,2)
    {3, {gen::D1INV, gen::H, gen::C}},              // (2,0)
    {3, {gen::H1, gen::H, gen::C}},                 // (2,1)
    {2, {gen::H, gen::C}},                          // (3,0)
    {0, {}},                                        // (3,3)
};

void apply_gen(theta_point_t& T, gen g) {
  switch (g) {  // the word is public (the codomain's vanishing constant)
    case gen::H:
      theta_detail::hadamard(T, T);
      break;
    case gen::H1: {
      theta_point_t r;
      fp2_add(r.c[0], T.c[0], T.c[1]);
      fp2_sub(r.c[1], T.c[0], T.c[1]);
      fp2_add(r.c[2], T.c[2], T.c[3]);
      fp2_sub(r.c[3], T.c[2], T.c[3]);
      T = r;
      break;
    }
    case gen::D1INV:
    case gen::D2INV: {
      fp2_t minus_i;
      fp2_set_small(minus_i, 0, 1);
      fp2_neg(minus_i, minus_i);
      const int bit = g == gen::D1INV ? 1 : 2;
      for (int k = 0; k < 4; k++)
        if (k & bit) fp2_mul(T.c[k], T.c[k], minus_i);
      break;
    }
    case gen::C:
      fp2_neg(T.c[3], T.c[3]);
      break;
  }
}

}  // namespace

namespace {

// U_{chi,i}(t) for the even characteristic e.
void even_constant(fp2_t& sum, const theta_point_t& t, int e) {
  sum = fp2_t{};
  fp2_t term;
  for (int s = 0; s < 4; s++) {
    fp2_mul(term, t.c[s], t.c[s ^ EVEN_I[e]]);
    if (__builtin_popcount(static_cast<unsigned>(EVEN_CHI[e] & s)) & 1)  // public pattern
      fp2_sub(sum, sum, term);
    else
      fp2_add(sum, sum, term);
  }
}

}  // namespace

int theta_vanishing_even_constant_vartime(const theta_point_t& t) {
  for (int e = 0; e < 10; e++) {
    fp2_t sum;
    even_constant(sum, t, e);
    if (fp2_is_zero(sum)) return e;  // vartime: public null
  }
  return -1;
}

std::uint64_t theta_detail::vanishing_even_constant(int& index, const theta_point_t& t) {
  std::uint64_t found = 0;
  std::uint64_t idx = 0;
  for (int e = 0; e < 10; e++) {
    fp2_t sum;
    even_constant(sum, t, e);
    const std::uint64_t first = fp2_zero_mask(sum) & ~found;
    idx |= first & static_cast<std::uint64_t>(e);
    found |= first;
  }
  index = static_cast<int>(gf_detail::value_barrier(idx));
  return found;
}

void theta_split_coordinates(theta_point_t& T, const theta_point_t& in, int index) {
  theta_point_t out = in;
  for (int e = 0; e < 10; e++) {  // every word, the one of index kept: constant time in index
    theta_point_t w = in;
    for (int k = 0; k < SPLIT_WORDS[e].len; k++) apply_gen(w, SPLIT_WORDS[e].g[k]);
    const std::uint64_t take =
        gf_detail::ct_mask(1 ^ ((static_cast<std::uint64_t>(index ^ e) | (0 - static_cast<std::uint64_t>(index ^ e))) >> 63));
    for (int c = 0; c < 4; c++) fp2_select(out.c[c], out.c[c], w.c[c], take);
  }
  T = out;
}

void theta_product_split_curves(ec_curve_t& E1, ec_curve_t& E2, const theta_point_t& null) {
  const fp2_t n1[2] = {null.c[0], null.c[1]};
  const fp2_t n2[2] = {null.c[0], null.c[2]};
  theta_1_to_montgomery(E1, n1);
  theta_1_to_montgomery(E2, n2);
}

void theta_product_split_point(ec_pair_t& P, const theta_point_t& null, const theta_point_t& T) {
  const fp2_t n1[2] = {null.c[0], null.c[1]};
  const fp2_t n2[2] = {null.c[0], null.c[2]};
  const std::uint64_t z1 = fp2_zero_mask(T.c[0]) & fp2_zero_mask(T.c[1]);
  const std::uint64_t z2 = fp2_zero_mask(T.c[0]) & fp2_zero_mask(T.c[2]);
  fp2_t t1[2], t2[2];
  fp2_select(t1[0], T.c[0], T.c[2], z1);
  fp2_select(t1[1], T.c[1], T.c[3], z1);
  fp2_select(t2[0], T.c[0], T.c[1], z2);
  fp2_select(t2[1], T.c[2], T.c[3], z2);
  theta_1_point_to_x(P.P1, n1, t1);
  theta_1_point_to_x(P.P2, n2, t2);
}

}  // namespace iso254
