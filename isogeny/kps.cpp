// Kernel point sets: degree 4, Vélu and square-root Vélu.
#include <iso254/isogeny/kps.hpp>

#include <bit>

#include <iso254/ec/torsion_constants.hpp>
#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>
#include "isogeny/kps_storage.hpp"

namespace iso254 {

namespace {

// XZJ4 entry of a point: -4 X Z.
void minus_4xz(fp2_t& out, const ec_point_t& P) {
  fp2_t t;
  fp2_mul(t, P.x, P.z);
  fp2_add(t, t, t);
  fp2_add(t, t, t);
  fp2_neg(out, t);
}

// The linear leaf Z w - X of a point, stored as (-X, Z).
void store_leaf(isogeny_ctx_t& ctx, int k, const ec_point_t& P) {
  fp2_neg(ctx.I[2 * k], P.x);
  fp2_copy(ctx.I[2 * k + 1], P.z);
}

// Vélu set of degree l = 2d + 1 (caller checks d <= KPS_K_CAPACITY).
void velu_set(isogeny_ctx_t& ctx, std::uint64_t l, const ec_point_t& P, const ec_curve_a24_t& A24) {
  ec_point_t* K = ctx.K;
  const int d = static_cast<int>((l - 1) / 2);
  fp2_sub(K[0].x, P.x, P.z);
  fp2_add(K[0].z, P.x, P.z);
  ydbl(K[1], K[0], A24);
  if (l >= 7) {  // vartime: degree
    yadd(K[2], K[1], K[0], K[0]);
    for (int j = 3; j < d; j++) yadd(K[j], K[j - 1], K[0], K[j - 2]);
  }
  ctx.ell = l;
  ctx.ell_bits = static_cast<int>(std::bit_width(l));
  ctx.live = isogeny_kind_t::velu;
}

}  // namespace

void kps_release_tree(isogeny_ctx_t& ctx) {
  if (ctx.hI_leaves > 0) {  // vartime: storage bookkeeping, no data
    clear_tree(ctx.ptree_hI, 0, ctx.hI_leaves);
    ctx.hI_leaves = 0;
  }
}

void kps_4(isogeny_ctx_t& ctx, ec_point_t P) {
  fp2_sub(kps_slot(ctx, 2), P.x, P.z);
  fp2_add(kps_slot(ctx, 4), P.x, P.z);
  fp2_sqr(kps_slot(ctx, 0), P.z);
  fp2_add(kps_slot(ctx, 1), kps_slot(ctx, 0), kps_slot(ctx, 0));
  fp2_add(kps_slot(ctx, 0), kps_slot(ctx, 1), kps_slot(ctx, 1));
  ctx.live = isogeny_kind_t::deg4;
}

void kps_4(ec_point_t P) { kps_4(isogeny_ctx_default(), P); }

void eds2mont(ec_point_t& P) {
  fp2_t t;
  fp2_add(t, P.z, P.x);
  fp2_sub(P.z, P.z, P.x);
  fp2_copy(P.x, t);
}

void ydbl(ec_point_t& Q, const ec_point_t& P, const ec_curve_a24_t& A24) {
  fp2_t t0, t1, t2, t3;
  fp2_sqr(t0, P.x);
  fp2_sqr(t1, P.z);
  fp2_mul(t2, A24.z, t0);
  fp2_mul(t3, t2, t1);
  fp2_sub(t1, t1, t0);
  fp2_mul(t0, A24.x, t1);
  fp2_add(t2, t2, t0);
  fp2_mul(t2, t2, t1);
  fp2_sub(Q.x, t3, t2);
  fp2_add(Q.z, t3, t2);
}

void yadd(ec_point_t& R, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ) {
  fp2_t t0, t1, t2, t3, t4, t5;
  fp2_mul(t0, P.z, Q.x);
  fp2_mul(t1, P.x, Q.z);
  fp2_add(t2, t0, t1);
  fp2_sub(t3, t0, t1);
  fp2_sqr(t2, t2);
  fp2_sqr(t3, t3);
  fp2_add(t0, PQ.z, PQ.x);
  fp2_sub(t1, PQ.z, PQ.x);
  fp2_mul(t4, t1, t2);
  fp2_mul(t5, t0, t3);
  fp2_sub(R.x, t4, t5);
  fp2_add(R.z, t4, t5);
}

void kps_t(isogeny_ctx_t& ctx, int i, ec_point_t P, ec_curve_a24_t A24) {
  KPS_VERIFY_PRIME_INDEX("kps_t", i);
  velu_set(ctx, TORSION_ODD_PRIMES[i], P, A24);
}

void kps_t(int i, ec_point_t P, ec_curve_a24_t A24) { kps_t(isogeny_ctx_default(), i, P, A24); }

bool kps_t_sized(isogeny_ctx_t& ctx, std::uint64_t l, ec_point_t P, ec_curve_a24_t A24) {
  if (l < 3 || l % 2 == 0 || (l - 1) / 2 > static_cast<std::uint64_t>(KPS_K_CAPACITY)) return false;
  velu_set(ctx, l, P, A24);
  return true;
}

bool kps_t_sized(std::uint64_t l, ec_point_t P, ec_curve_a24_t A24) {
  return kps_t_sized(isogeny_ctx_default(), l, P, A24);
}

void kps_s(isogeny_ctx_t& ctx, int i, ec_point_t P, ec_curve_a24_t A24) {
  KPS_VERIFY_PRIME_INDEX("kps_s", i);
  const bool ok = kps_s_sized(ctx, TORSION_ODD_PRIMES[i], sizeI[i], sizeJ[i], sizeK[i], P, A24);
  (void)ok;  // the tables satisfy the size rule (checked at build time)
}

void kps_s(int i, ec_point_t P, ec_curve_a24_t A24) { kps_s(isogeny_ctx_default(), i, P, A24); }

bool kps_s_sized(isogeny_ctx_t& ctx, std::uint64_t l, int sI, int sJ, int sK, ec_point_t P,
                 ec_curve_a24_t A24) {
  if (l < 3 || l % 2 == 0 || sI < 0 || sJ < 0 || sK < 0 || sI > KPS_S_MAX_I ||
      sJ > KPS_S_MAX_J || sK > KPS_K_CAPACITY)
    return false;
  if ((l - 1) / 2 != 2 * static_cast<std::uint64_t>(sI) * static_cast<std::uint64_t>(sJ) +
                         static_cast<std::uint64_t>(sK))
    return false;

  kps_release_tree(ctx);
  ctx.sI = sI;
  ctx.sJ = sJ;
  ctx.sK = sK;
  ctx.ell = l;
  ctx.ell_bits = static_cast<int>(std::bit_width(l));
  ctx.live = isogeny_kind_t::sqrt_velu;

  // Baby steps J[j] = (2j + 1)P, past J[1] only for a set with giant steps: there 4 sI sJ < l, so
  // for P of order l no difference (2j - 3)P is O; without them sJ is free and one may be.
  ec_point_t P2, P4;
  copy_point(ctx.J[0], P);
  minus_4xz(ctx.XZJ4[0], ctx.J[0]);
  xDBLv2(P2, P, A24);
  ec_add(ctx.J[1], P2, ctx.J[0], ctx.J[0]);
  minus_4xz(ctx.XZJ4[1], ctx.J[1]);
  const int baby = sI > 0 ? sJ : 0;
  for (int j = 2; j < baby; j++) {
    ec_add(ctx.J[j], ctx.J[j - 1], P2, ctx.J[j - 2]);
    minus_4xz(ctx.XZJ4[j], ctx.J[j]);
  }
  xDBLv2(P4, P2, A24);

  if (sI > 0 && sJ > 0) {  // vartime: sizes
    // Giant steps [2 sJ (2k + 1)]P. I0 = J[ceil(sJ/2)] + J[floor(sJ/2) - 1], the difference being
    // 2P (sJ even) or 4P (sJ odd); for sJ = 1 the second point is -P, whose x is J[0].
    const std::uint64_t odd = 0 - static_cast<std::uint64_t>(sJ & 1);
    const int hi = (sJ + 1) / 2;
    const int lo = sJ / 2 - 1 < 0 ? 0 : sJ / 2 - 1;
    ec_point_t I0, I1, D, cur;
    swap_points(P2, P4, odd);
    ec_add(I0, ctx.J[hi], ctx.J[lo], P2);
    swap_points(P2, P4, odd);
    xDBLv2(D, I0, A24);      // [4 sJ]P
    ec_add(I1, D, I0, I0);   // [6 sJ]P
    store_leaf(ctx, 0, I0);
    store_leaf(ctx, 1, I1);
    copy_point(cur, I0);
    for (int k = 2; k < sI; k++) {
      ec_add(cur, I1, D, cur);  // the next odd multiple of I0
      store_leaf(ctx, k, cur);
      swap_points(I1, cur, ~static_cast<std::uint64_t>(0));
    }
  }

  // Even multiples K[k] = [2(k + 1)]P.
  copy_point(ctx.K[0], P2);
  copy_point(ctx.K[1], P4);
  for (int k = 2; k < sK; k++) ec_add(ctx.K[k], ctx.K[k - 1], P2, ctx.K[k - 2]);

  if (sI > 0 && sJ > 0) {  // vartime: sizes
    product_tree_LENFeq2(ctx.ptree_hI, ctx.deg_ptree_hI, 0, ctx.I, sI);
    ctx.hI_leaves = sI;
    fp2_t rev_hI[KPS_LEAF_CAPACITY + 1];
    const fp2_t* hI = ctx.ptree_hI[0];
    for (int j = 0; j <= sI; j++) fp2_copy(rev_hI[j], hI[sI - j]);
    const int n = sI > 2 * sJ - sI + 1 ? sI : 2 * sJ - sI + 1;
    reciprocal(ctx.R0, ctx.A0, rev_hI, sI + 1, n);
  }
  return true;
}

bool kps_s_sized(std::uint64_t l, int sI, int sJ, int sK, ec_point_t P, ec_curve_a24_t A24) {
  return kps_s_sized(isogeny_ctx_default(), l, sI, sJ, sK, P, A24);
}

void kps_resultant_hI(isogeny_ctx_t& ctx, fp2_t& out, const fp2_t* g, int leng) {
  const int sI = ctx.sI;
  fp2_t r[KPS_LEAF_CAPACITY], t[KPS_LEAF_CAPACITY];
  poly_redc(r, g, leng, ctx.ptree_hI[0], sI + 1, ctx.R0, ctx.A0);
  for (int j = 0; j < sI; j++) fp2_copy(t[j], r[sI - 1 - j]);
  poly_mul_middle(t, t, sI, ctx.R0, sI);  // rev(r) R0 mod x^sI
  for (int j = 0; j < sI; j++) fp2_copy(r[j], t[sI - 1 - j]);
  multieval_scaled(ctx.leaves, r, ctx.ptree_hI, ctx.deg_ptree_hI, 0, sI);
  product(out, ctx.leaves, sI);
}

void kps_clear(isogeny_ctx_t& ctx) {
  kps_release_tree(ctx);
  // A square-root set is over without its tree; the other kinds held nothing and stay readable.
  if (ctx.live == isogeny_kind_t::sqrt_velu) ctx.live = isogeny_kind_t::none;  // vartime: kind
}

void kps_clear(int i) {
  KPS_VERIFY_PRIME_INDEX("kps_clear", i);
  (void)i;  // whatever the prime: a live tree is released, nothing else is held
  kps_clear(isogeny_ctx_default());
}

}  // namespace iso254
