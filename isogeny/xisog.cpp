// Isogeny codomains: degrees 2 and 4, Vélu and square-root Vélu.
#include <iso254/isogeny/xisog.hpp>

#include <iso254/ec/torsion_constants.hpp>
#include "isogeny/step_formulas.hpp"
#include "isogeny/kps_storage.hpp"
#include "isogeny/velu_lanes.hpp"
#include <iso254/poly/poly-mul.hpp>

namespace iso254 {

namespace {

// u = a24^l, w = (a24 - c24)^l, left to right over the bits below the top one (bits = bit
// length of l). Branches on the public degree only.
void edwards_powers(fp2_t& u, fp2_t& w, std::uint64_t l, int bits, const ec_curve_a24_t& E) {
  // Example: l = 13 = 1101b with bits = 4 takes the exponent through 1, 3, 6, 13. The start value
  // stands for the top bit, so bits must be exact: l = 5 with bits = 4 would give exponent 13. E
  // is read throughout, so u and w must not alias it.
  fp2_t e;
  fp2_sub(e, E.x, E.z);
  fp2_copy(u, E.x);
  fp2_copy(w, e);
  for (int b = bits - 2; b >= 0; b--) {
    fp2_sqr(u, u);
    fp2_sqr(w, w);
    if ((l >> b) & 1) {  // vartime: public degree
      fp2_mul(u, u, E.x);
      fp2_mul(w, w, e);
    }
  }
}

// Computes a24' = a24^l pp^8 and a24' - c24' = (a24 - c24)^l pm^8, with pm and pp the products of
// the stored K[k].x and K[k].z, then recovers c24' by subtraction. As in velu_eval, K[0] is read
// unconditionally, so l must be at least 3.
void velu_codomain(const isogeny_ctx_t& ctx, ec_curve_a24_t& B, std::uint64_t l, int bits,
                   const ec_curve_a24_t& E) {
  const ec_point_t* K = ctx.K;
  const int d = static_cast<int>((l - 1) / 2);
  fp2_t pm, pp, u, w;
  fp2_copy(pm, K[0].x);
  fp2_copy(pp, K[0].z);
  for (int k = 1; k < d; k++) {
    fp2_mul(pm, pm, K[k].x);
    fp2_mul(pp, pp, K[k].z);
  }
  edwards_powers(u, w, l, bits, E);
  // Three squarings raise both products to the eighth power.
  for (int r = 0; r < 3; r++) {
    fp2_sqr(pm, pm);
    fp2_sqr(pp, pp);
  }
  fp2_mul(B.x, u, pp);
  fp2_mul(B.z, w, pm);
  fp2_sub(B.z, B.x, B.z);
}

// Resultant of hI with the product of the quadratics EJ[0 .. sJ-1] (palindromic), or 1 when the
// set has no baby and giant steps.
void ej_resultant(isogeny_ctx_t& ctx, fp2_t& out, const fp2_t* EJ) {
  if (ctx.sI == 0 || ctx.sJ == 0) {  // vartime: sizes
    fp_mont_setone(out.re);
    fp_set(out.im, 0);
    return;
  }
  product_tree_selfreciprocal_LENFeq3(ctx.ptree_EJ, ctx.deg_ptree_EJ, 0, EJ, ctx.sJ);
  kps_resultant_hI(ctx, out, ctx.ptree_EJ[0], 2 * ctx.sJ + 1);
  // Clearing the tree here lets sqrt_codomain call this twice in a row, for EJ_0 and then EJ_1, on
  // the same tree storage.
  clear_tree(ctx.ptree_EJ, 0, ctx.sJ);
}

// The quadratics EJ_0 and EJ_1 of baby step j (isogeny/velu_lanes.hpp gives the formulas).
void codomain_quadratics(isogeny_ctx_t& ctx, int j, const fp2_t& c24, const fp2_t& t) {
  fp2_t u, v, r;
  // Up to a common factor 4, e0 and e1 are what eval_quadratic yields at the points (1 : 1) and
  // (-1 : 1). For J_j = (2 : 1), c24 = 1 and t = 0, XZJ4 = -8 gives u = 1 and v = 1 + 8 = 9, hence
  // e0 = (1, -18, 1) and e1 = (9, 2, 9).
  fp2_sub(u, ctx.J[j].x, ctx.J[j].z);
  fp2_sqr(u, u);               // (X_j - Z_j)^2
  fp2_sub(v, u, ctx.XZJ4[j]);  // (X_j + Z_j)^2
  fp2_t* e0 = ctx.EJ_0 + 3 * j;
  fp2_t* e1 = ctx.EJ_1 + 3 * j;
  fp2_mul(e1[0], v, c24);
  fp2_mul(e0[0], u, c24);
  // Each middle coefficient starts from twice the outer coefficient of the other quadratic, so
  // e0[0] and e1[0] must both be ready first.
  fp2_add(e0[1], e1[0], e1[0]);
  fp2_add(e1[1], e0[0], e0[0]);
  fp2_mul(r, ctx.XZJ4[j], t);
  fp2_sub(e0[1], r, e0[1]);
  // Equal outer coefficients are what permits the self-reciprocal product tree in ej_resultant.
  fp2_copy(e0[2], e0[0]);
  fp2_sub(e1[1], e1[1], r);
  fp2_copy(e1[2], e1[0]);
}

// Same codomain as velu_codomain, with the kernel products split into resultants (P0, P1) and the
// products over the remaining sK points (M0, M1). It overwrites EJ_0, EJ_1 and the tree, which
// sqrt_eval reuses as work space, but leaves J, K and XZJ4 for later evaluations.
void sqrt_codomain(isogeny_ctx_t& ctx, ec_curve_a24_t& B, const ec_curve_a24_t& E) {
  const int sJ = ctx.sJ, sK = ctx.sK;
  const fp2_t& c24 = E.z;

  fp2_t t;
  kps_four_a(t, E);

  // The quadratics of the baby steps, which only a set with giant steps holds and uses.
  const int baby = ctx.sI > 0 ? sJ : 0;
  const isogeny_detail::velu_lanes_kernels* lanes = isogeny_detail::velu_lanes();
  const int in_lanes = lanes != nullptr ? isogeny_detail::velu_lanes_count(baby) : 0;
  if (in_lanes > 0)  // vartime: sizes, route
    lanes->codomain_quadratics(ctx.EJ_0, ctx.EJ_1, ctx.J, ctx.XZJ4, in_lanes, c24, t);
  for (int j = in_lanes; j < baby; j++) codomain_quadratics(ctx, j, c24, t);

  fp2_t P0, P1;
  ej_resultant(ctx, P0, ctx.EJ_0);
  ej_resultant(ctx, P1, ctx.EJ_1);

  fp2_t m[KPS_K_CAPACITY], pl[KPS_K_CAPACITY];
  for (int k = 0; k < sK; k++) {
    // This set holds plain (X : Z) coordinates, so Z - X and Z + X are formed here. The sign of
    // the difference does not matter, as the product ends up in an eighth power.
    fp2_sub(m[k], ctx.K[k].z, ctx.K[k].x);
    fp2_add(pl[k], ctx.K[k].z, ctx.K[k].x);
  }
  fp2_t M0, M1;
  product(M0, m, sK);
  product(M1, pl, sK);

  fp2_t u, w, z0, z1;
  edwards_powers(u, w, ctx.ell, ctx.ell_bits, E);
  fp2_mul(z0, M1, P1);
  fp2_mul(z1, M0, P0);
  for (int r = 0; r < 3; r++) {
    fp2_sqr(z0, z0);
    fp2_sqr(z1, z1);
  }
  fp2_mul(u, u, z0);
  fp2_mul(w, w, z1);
  // B becomes (4 u : 4 (u - w)). The common factor 4 leaves the ratio a24 : c24 unchanged.
  fp2_sub(B.z, u, w);
  fp2_add(B.z, B.z, B.z);
  fp2_add(B.z, B.z, B.z);
  fp2_add(B.x, u, u);
  fp2_add(B.x, B.x, B.x);
}

}  // namespace

void xisog_2(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P) {
  isogeny_detail::codomain_2(B, kps_slot(ctx, 0), kps_slot(ctx, 1), P);
  // The slots are shared by the degree 2, degree 4 and singular formulas. live records which of
  // them the slots now fit, and xeval_2 checks it, so this call ends the use of an earlier set.
  ctx.live = isogeny_kind_t::deg2;
}

void xisog_2(ec_curve_a24_t& B, ec_point_t P) { xisog_2(isogeny_ctx_default(), B, P); }

void xisog_4(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P) {
  // The slots serve first as scratch for the codomain, B = (Z^4 - X^4 : Z^4), and then receive the
  // evaluation constants. For P = (2 : 1), slots 2 and 3 are 5 and -3, so B = (-15 : 1).
  fp2_sqr(kps_slot(ctx, 0), P.x);
  fp2_sqr(kps_slot(ctx, 1), P.z);
  fp2_add(kps_slot(ctx, 2), kps_slot(ctx, 1), kps_slot(ctx, 0));
  fp2_sub(kps_slot(ctx, 3), kps_slot(ctx, 1), kps_slot(ctx, 0));
  fp2_mul(B.x, kps_slot(ctx, 2), kps_slot(ctx, 3));
  fp2_sqr(B.z, kps_slot(ctx, 1));
  fp2_add(kps_slot(ctx, 4), P.x, P.z);
  // Slot 2 may be overwritten with X - Z once B.x is done, and slot 0 with 4 Z^2 once slots 2 and
  // 3 have used X^2. For P = (2 : 1), xeval_4 then finds 4, 1 and 3 in slots 0, 2 and 4.
  fp2_sub(kps_slot(ctx, 2), P.x, P.z);
  fp2_add(kps_slot(ctx, 0), kps_slot(ctx, 1), kps_slot(ctx, 1));
  fp2_add(kps_slot(ctx, 0), kps_slot(ctx, 0), kps_slot(ctx, 0));
  ctx.live = isogeny_kind_t::deg4;
}

void xisog_4(ec_curve_a24_t& B, ec_point_t P) { xisog_4(isogeny_ctx_default(), B, P); }

void xisog_4_singular(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_point_t P, ec_curve_a24_t E) {
  fp2_copy(kps_slot(ctx, 1), E.z);
  // The test compares raw coordinates, and a point other than (1 : 1) takes the second branch
  // unchecked. With E = (6 : 4), the first branch stores slots 6, 4, 2 and gives B = (4 : -2); the
  // second stores 2, 4, 6 and gives B = (4 : 6). Slots 0 and 2 thus trade places, which
  // xeval_4_singular mirrors in its own branch.
  if (fp2_is_equal(P.x, P.z)) {  // vartime: public kernel point, (1 : 1) or (-1 : 1)
    fp2_copy(kps_slot(ctx, 0), E.x);
    fp2_sub(kps_slot(ctx, 2), E.x, E.z);
    fp2_neg(B.z, kps_slot(ctx, 2));
    fp2_copy(B.x, kps_slot(ctx, 1));
  } else {
    fp2_copy(kps_slot(ctx, 2), E.x);
    fp2_sub(kps_slot(ctx, 0), E.x, E.z);
    fp2_copy(B.z, E.x);
    fp2_copy(B.x, kps_slot(ctx, 1));
  }
  ctx.live = isogeny_kind_t::deg4_singular;
}

void xisog_4_singular(ec_curve_a24_t& B, ec_point_t P, ec_curve_a24_t E) {
  xisog_4_singular(isogeny_ctx_default(), B, P, E);
}

void xisog_t(isogeny_ctx_t& ctx, ec_curve_a24_t& B, int i, ec_curve_a24_t E) {
  KPS_VERIFY_PRIME_INDEX("xisog_t", i);
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::velu, TORSION_ODD_PRIMES[i]),
                      "xisog_t does not follow kps_t of its degree");
  // The bit length comes from a table under the same index as the prime; the two must agree,
  // because edwards_powers needs the exact length.
  velu_codomain(ctx, B, TORSION_ODD_PRIMES[i], static_cast<int>(p_plus_minus_bitlength[i]), E);
}

void xisog_t(ec_curve_a24_t& B, int i, ec_curve_a24_t E) {
  xisog_t(isogeny_ctx_default(), B, i, E);
}

void xisog_t_sized(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_curve_a24_t E) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::velu),
                      "xisog_t_sized does not follow kps_t_sized or kps_t");
  // Degree and bit length are those recorded in the context, so no prime index is needed.
  velu_codomain(ctx, B, ctx.ell, ctx.ell_bits, E);
}

void xisog_t_sized(ec_curve_a24_t& B, ec_curve_a24_t E) {
  xisog_t_sized(isogeny_ctx_default(), B, E);
}

void xisog_s(isogeny_ctx_t& ctx, ec_curve_a24_t& B, int i, ec_curve_a24_t E) {
  KPS_VERIFY_PRIME_INDEX("xisog_s", i);
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::sqrt_velu, TORSION_ODD_PRIMES[i]),
                      "xisog_s does not follow kps_s of its degree (or kps_clear ended that set)");
  (void)i;  // degree and sizes are those the kernel step kps_s(i, ...) recorded
  sqrt_codomain(ctx, B, E);
}

void xisog_s(ec_curve_a24_t& B, int i, ec_curve_a24_t E) {
  // Kernel step, codomain and evaluation have to use the same context; this overload reads the set
  // held in the default one.
  xisog_s(isogeny_ctx_default(), B, i, E);
}

void xisog_s_sized(isogeny_ctx_t& ctx, ec_curve_a24_t& B, ec_curve_a24_t E) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::sqrt_velu),
                      "xisog_s_sized does not follow kps_s_sized or kps_s "
                      "(or kps_clear ended that set)");
  sqrt_codomain(ctx, B, E);
}

void xisog_s_sized(ec_curve_a24_t& B, ec_curve_a24_t E) {
  xisog_s_sized(isogeny_ctx_default(), B, E);
}

}  // namespace iso254
