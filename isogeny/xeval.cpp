// Isogeny evaluation: degrees 2 and 4, Vélu and square-root Vélu.
#include <iso254/isogeny/xeval.hpp>

#include <iso254/ec/torsion_constants.hpp>
#include "isogeny/step_formulas.hpp"
#include "isogeny/kps_storage.hpp"
#include "isogeny/velu_lanes.hpp"
#include <iso254/poly/poly-mul.hpp>

namespace iso254 {

namespace {

// Multiplies the CrissCross pairs of the (l - 1) / 2 stored kernel points into S and D and returns
// (X S^2 : Z D^2). K[0] is read before the loop, so l must be odd and at least 3; l = 7 gives d =
// 3 and uses K[0], K[1], K[2]. The coordinates of K[k] go in as stored, while eval_linear first
// forms their sum and difference, so the kernel sets of the two methods are not interchangeable.
void velu_eval(const isogeny_ctx_t& ctx, ec_point_t& out, std::uint64_t l, const ec_point_t& Q) {
  const ec_point_t* K = ctx.K;
  const int d = static_cast<int>((l - 1) / 2);
  fp2_t tp, tm, S, D;
  fp2_add(tp, Q.x, Q.z);
  fp2_sub(tm, Q.x, Q.z);
  CrissCross(S, D, K[0].z, K[0].x, tp, tm);
  for (int k = 1; k < d; k++) {
    fp2_t s, e;
    CrissCross(s, e, K[k].z, K[k].x, tp, tm);
    fp2_mul(S, s, S);
    fp2_mul(D, e, D);
  }
  fp2_sqr(S, S);
  fp2_sqr(D, D);
  fp2_mul(out.x, Q.x, S);
  fp2_mul(out.z, Q.z, D);
}

// The value of an empty resultant. The real part needs the Montgomery form of 1; zero is its own
// Montgomery form, so the imaginary part needs no conversion.
void set_one(fp2_t& a) {
  fp_mont_setone(a.re);
  fp_set(a.im, 0);
}

// The quadratic of baby step J_j = (X_j : Z_j) at the point of e (isogeny/velu_lanes.hpp gives
// the formulas), x4 = XZJ4[j].
void eval_quadratic(fp2_t* e0, const ec_point_t& Jj, const fp2_t& x4, const isogeny_detail::velu_eval_point& e) {
  fp2_t jp, jm, m1, m2, g, h;
  fp2_add(jp, Jj.x, Jj.z);
  fp2_sub(jm, Jj.x, Jj.z);
  // With Q = (X : Z), two products give both cross terms: m1 - m2 = 2 (X Z_j - Z X_j) and m1 + m2
  // = 2 (X X_j - Z Z_j). For Q = (3 : 1) and J_j = (2 : 1), m1 = 2 * 3 = 6 and m2 = 4 * 1 = 4,
  // giving 2 and 10; with c24 = 1 the outer coefficients become e0[2] = 4 and e0[0] = 100.
  fp2_mul(m1, e.qm, jp);
  fp2_mul(m2, e.qp, jm);
  fp2_sub(e0[2], m1, m2);
  fp2_sqr(e0[2], e0[2]);
  fp2_mul(e0[2], e0[2], e.c24);
  fp2_add(e0[0], m1, m2);
  fp2_sqr(e0[0], e0[0]);
  fp2_mul(e0[0], e0[0], e.c24);
  // x4 holds -4 X_j Z_j, so adding it to 2 (X_j + Z_j)^2 removes the cross term: for (2 : 1), 18 -
  // 8 = 10 = 2 (4 + 1).
  fp2_sqr(g, jp);
  fp2_add(g, g, g);
  fp2_add(g, g, x4);  // 2 (X_j^2 + Z_j^2)
  fp2_mul(g, g, e.u);
  fp2_mul(h, e.v, x4);
  fp2_sub(g, h, g);
  fp2_mul(h, e.w, x4);
  fp2_add(e0[1], g, h);
  fp2_add(e0[1], e0[1], e0[1]);
}

// The linear factors of K_k at the point of e.
void eval_linear(fp2_t& dk, fp2_t& sk, const ec_point_t& Kk, const isogeny_detail::velu_eval_point& e) {
  fp2_t kp, km, m1, m2;
  fp2_add(kp, Kk.x, Kk.z);
  fp2_sub(km, Kk.x, Kk.z);
  fp2_mul(m1, e.qm, kp);
  fp2_mul(m2, e.qp, km);
  // Both values carry a factor 2, which enters M0 and M1 equally often (sK times) and so cancels
  // in the projective result.
  fp2_sub(dk, m1, m2);
  fp2_add(sk, m1, m2);
}

// Covers the kernel in two parts: the baby and giant steps through the resultants P0 and P1, the
// sK remaining points through the plain products M0 and M1. E must be the curve of the kernel
// step, because its coefficients enter the quadratics, and sK must not exceed KPS_K_CAPACITY.
void sqrt_eval(isogeny_ctx_t& ctx, ec_point_t& out, const ec_point_t& Q, const ec_curve_a24_t& E) {
  const int sJ = ctx.sJ, sK = ctx.sK;
  const fp2_t& c24 = E.z;

  fp2_t t;
  kps_four_a(t, E);

  isogeny_detail::velu_eval_point e;
  fp2_t x2, z2;
  e.c24 = c24;
  fp2_add(e.qp, Q.x, Q.z);
  fp2_sub(e.qm, Q.x, Q.z);
  fp2_mul(e.w, Q.x, Q.z);
  fp2_sqr(x2, Q.x);
  fp2_sqr(z2, Q.z);
  fp2_add(e.v, x2, z2);
  fp2_mul(e.v, e.v, c24);  // c24 (X^2 + Z^2)
  // e.w passes through X Z, 2 X Z and 2 t X Z; e.u has to be taken at the middle stage, before t
  // is multiplied in.
  fp2_add(e.w, e.w, e.w);
  fp2_mul(e.u, e.w, c24);  // 2 c24 X Z
  fp2_mul(e.w, e.w, t);    // 2 t X Z
  const isogeny_detail::velu_lanes_kernels* lanes = isogeny_detail::velu_lanes();

  fp2_t P0, P1;
  if (ctx.sI > 0 && sJ > 0) {  // vartime: sizes
    const int in_lanes = lanes != nullptr ? isogeny_detail::velu_lanes_count(sJ) : 0;
    if (in_lanes > 0)  // vartime: sizes, route
      lanes->eval_quadratics(ctx.EJ_0, ctx.J, ctx.XZJ4, in_lanes, e);
    // The scalar loop resumes at the index where the lanes stopped, so the two routes together
    // fill 3 sJ coefficients without a gap.
    for (int j = in_lanes; j < sJ; j++) eval_quadratic(ctx.EJ_0 + 3 * j, ctx.J[j], ctx.XZJ4[j], e);
    product_tree_LENFeq3(ctx.ptree_EJ, ctx.deg_ptree_EJ, 0, ctx.EJ_0, sJ);
    fp2_t* root = ctx.ptree_EJ[0];
    kps_resultant_hI(ctx, P0, root, 2 * sJ + 1);
    // Reversing the root exchanges the roles of x - x(kP) and x x(kP) - 1 in every factor.
    for (int j = 0; j < sJ; j++) {
      // The reversal of a product is the product of the reversed factors, so one tree serves both
      // resultants. The swap is in place, hence P0 is taken first. The root has 2 sJ + 1
      // coefficients: sJ = 3 exchanges 0 with 6, 1 with 5 and 2 with 4, and leaves 3.
      fp2_t tmp = root[j];
      root[j] = root[2 * sJ - j];
      root[2 * sJ - j] = tmp;
    }
    kps_resultant_hI(ctx, P1, root, 2 * sJ + 1);
    // root points into this tree, so the tree has to last until the second resultant is done.
    clear_tree(ctx.ptree_EJ, 0, sJ);
  } else {
    set_one(P0);
    set_one(P1);
  }

  fp2_t dk[KPS_K_CAPACITY], sk[KPS_K_CAPACITY];
  const int k_in_lanes = lanes != nullptr ? isogeny_detail::velu_lanes_count(sK) : 0;
  if (k_in_lanes > 0)  // vartime: sizes, route
    lanes->eval_linears(dk, sk, ctx.K, k_in_lanes, e);
  for (int k = k_in_lanes; k < sK; k++) eval_linear(dk[k], sk[k], ctx.K[k], e);
  fp2_t M0, M1, o;
  product(M0, dk, sK);
  product(M1, sk, sK);

  // The numerator takes the X X_k - Z Z_k side (M1, P1) and the denominator the X Z_k - Z X_k side
  // (M0, P0). A kernel point therefore makes out.z zero.
  fp2_mul(o, M1, P1);
  fp2_sqr(o, o);
  fp2_mul(out.x, o, Q.x);
  fp2_mul(o, M0, P0);
  fp2_sqr(o, o);
  fp2_mul(out.z, o, Q.z);
}

}  // namespace

void xeval_2(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::deg2), "xeval_2 does not follow xisog_2");
  const fp2_t s0 = kps_slot(ctx, 0), s1 = kps_slot(ctx, 1);
  for (int m = 0; m < n; m++) isogeny_detail::eval_2(out[m], s0, s1, in[m]);
}

void xeval_2(ec_point_t* out, const ec_point_t* in, int n) {
  xeval_2(isogeny_ctx_default(), out, in, n);
}

void xeval_4(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::deg4),
                      "xeval_4 does not follow xisog_4 or kps_4");
  // After xisog_4 these slots hold 4 Z^2, X - Z and X + Z of the kernel point; slots 1 and 3 are
  // left over from the codomain and not needed here.
  const fp2_t s0 = kps_slot(ctx, 0), s2 = kps_slot(ctx, 2), s4 = kps_slot(ctx, 4);
  for (int m = 0; m < n; m++) isogeny_detail::eval_4(out[m], s0, s2, s4, in[m]);
}

void xeval_4(ec_point_t* out, const ec_point_t* in, int n) {
  xeval_4(isogeny_ctx_default(), out, in, n);
}

void xeval_4_singular(isogeny_ctx_t& ctx, ec_point_t* out, const ec_point_t* in, int n,
                      ec_point_t P) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::deg4_singular),
                      "xeval_4_singular does not follow xisog_4_singular");
  const fp2_t s0 = kps_slot(ctx, 0), s1 = kps_slot(ctx, 1), s2 = kps_slot(ctx, 2);
  for (int m = 0; m < n; m++) {
    // Working on a copy and writing R at the end lets out and in be the same array.
    const ec_point_t Q = in[m];
    ec_point_t R;
    fp2_t t0, t1, t2;
    fp2_add(t0, Q.x, Q.z);
    fp2_sqr(t0, t0);
    fp2_sub(t1, Q.x, Q.z);
    fp2_sqr(t1, t1);
    fp2_sub(R.z, t0, t1);
    // P must be the point given to xisog_4_singular, since that call stored slots 0 and 2 in the
    // order this branch expects. For Q = (3 : 1) the squares are 16 and 4: (1 : 1) gives t2 = 4,
    // t0 = 16, the other case the reverse.
    if (fp2_is_equal(P.x, P.z)) {  // vartime: public kernel point, (1 : 1) or (-1 : 1)
      t2 = t1;
    } else {
      t2 = t0;
      t0 = t1;
    }
    fp2_mul(R.x, R.z, s0);
    fp2_mul(R.z, R.z, s2);
    // R.z needs t2 unscaled, so this product comes before t2 is multiplied by s1.
    fp2_mul(R.z, R.z, t2);
    fp2_mul(t2, t2, s1);
    fp2_add(R.x, R.x, t2);
    fp2_mul(R.x, R.x, t0);
    out[m] = R;
  }
}

void xeval_4_singular(ec_point_t* out, const ec_point_t* in, int n, ec_point_t P) {
  xeval_4_singular(isogeny_ctx_default(), out, in, n, P);
}

void xeval_t(isogeny_ctx_t& ctx, ec_point_t& out, int i, ec_point_t Q) {
  KPS_VERIFY_PRIME_INDEX("xeval_t", i);
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::velu, TORSION_ODD_PRIMES[i]),
                      "xeval_t does not follow kps_t of its degree");
  velu_eval(ctx, out, TORSION_ODD_PRIMES[i], Q);
}

void xeval_t(ec_point_t& out, int i, ec_point_t Q) { xeval_t(isogeny_ctx_default(), out, i, Q); }

void xeval_t_sized(isogeny_ctx_t& ctx, ec_point_t& out, ec_point_t Q) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::velu),
                      "xeval_t_sized does not follow kps_t_sized or kps_t");
  // The degree comes from the context, so this also serves a set made by kps_t.
  velu_eval(ctx, out, ctx.ell, Q);
}

void xeval_t_sized(ec_point_t& out, ec_point_t Q) { xeval_t_sized(isogeny_ctx_default(), out, Q); }

void xeval_s(isogeny_ctx_t& ctx, ec_point_t& out, int i, ec_point_t Q, ec_curve_a24_t E) {
  KPS_VERIFY_PRIME_INDEX("xeval_s", i);
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::sqrt_velu, TORSION_ODD_PRIMES[i]),
                      "xeval_s does not follow kps_s of its degree (or kps_clear ended that set)");
  (void)i;  // degree and sizes are those the kernel step kps_s(i, ...) recorded
  sqrt_eval(ctx, out, Q, E);
}

void xeval_s(ec_point_t& out, int i, ec_point_t Q, ec_curve_a24_t E) {
  xeval_s(isogeny_ctx_default(), out, i, Q, E);
}

void xeval_s_sized(isogeny_ctx_t& ctx, ec_point_t& out, ec_point_t Q, ec_curve_a24_t E) {
  ISO254_VERIFY_CHECK(kps_live_is(ctx, isogeny_kind_t::sqrt_velu),
                      "xeval_s_sized does not follow kps_s_sized or kps_s "
                      "(or kps_clear ended that set)");
  sqrt_eval(ctx, out, Q, E);
}

void xeval_s_sized(ec_point_t& out, ec_point_t Q, ec_curve_a24_t E) {
  xeval_s_sized(isogeny_ctx_default(), out, Q, E);
}

}  // namespace iso254
