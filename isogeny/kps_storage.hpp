// isogeny/kps_storage.hpp (internal, not installed): the layout of the isogeny context
// (isogeny_ctx_t, opaque in <iso254/isogeny/context.hpp>), which the kernel, codomain and
// evaluation steps (kps, xisog, xeval) share, and the helpers they use on it.
//
// Representation
//   A kernel step (kps_4, kps_t, kps_s and their sized forms) overwrites the parts it uses; the
//   codomain and evaluation steps read them. Degree 2 and 4 use K as a flat array of fp2_t slots
//   (slot 2k is K[k].x, slot 2k + 1 is K[k].z; see kps_slot). Vélu sets hold the Edwards pairs
//   (X - Z : X + Z) of P, 2P, ..., dP in K (d = (l - 1)/2). Square-root Vélu sets hold
//   J[j] = (2j + 1)P, XZJ4[j] = -4 X_j Z_j, the linear leaves I (stored flat as (-X, Z)) of the
//   giant-step points [2 sJ (2k + 1)]P with their product tree ptree_hI and the reciprocal
//   (R0, A0) of its reversed root, and the points K[k] = [2(k + 1)]P. A zero-filled context is a
//   fresh one (kind none, no tree).
//
// Sizes
//   The capacities follow the tables sizeI, sizeJ, sizeK (isogeny/kps.hpp) and the sized square-root and
//   Vélu entry points (kps_s_sized, kps_t_sized), whose limits are named here; static assertions
//   check that the capacities cover every table entry and the degrees below the method threshold.
//
// Kind
//   live names the kind of kernel data the last kernel step (or the degree-2 and degree-4 codomain
//   steps, which leave their own evaluation constants) wrote; ell is its degree for the odd kinds.
//   Every step records it (one byte); the codomain and evaluation steps check it in the checked
//   mode (ISO254_VERIFY). What each kind holds:
//     deg2           slots 0, 1 (xisog_2)
//     deg4           slots 0, 2, 4 (kps_4) or 0 .. 4 (xisog_4)
//     deg4_singular  slots 0 .. 2 (xisog_4_singular)
//     velu           K[0 .. d-1], ell
//     sqrt_velu      J, XZJ4, I, ptree_hI, (R0, A0), K, the sizes, ell
//
// Memory
//   Only ptree_hI (built by kps_s) and, during one call, ptree_EJ own heap arrays. hI_leaves is the
//   leaf count of a live ptree_hI (0 when none is live); kps_clear releases it, and a new square-
//   root kernel step releases a tree it finds still live, so none can leak.
//
// Concurrency
//   One thread at a time per context; the per-thread default context is in context.cpp.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/context.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/verify.hpp>

namespace iso254 {

namespace isogeny_detail {

constexpr int max3(const int (&t)[3]) {
  int m = t[0];
  for (int v : t) m = v > m ? v : m;
  return m;
}
constexpr int max_int(int a, int b) { return a > b ? a : b; }
// Node numbers a product tree over n leaves can reach: 2^(ceil(log2 n) + 1) - 1.
constexpr int tree_nodes(int n) {
  int c = 1;
  while (c < n) c *= 2;
  return 2 * c - 1;
}
constexpr bool tables_consistent() {
  for (int i = 0; i < 3; i++) {
    if (KPS_ODD_PRIMES[i] % 2 == 0 || sizeI[i] < 0 || sizeJ[i] < 0 || sizeK[i] < 0) return false;
    if ((KPS_ODD_PRIMES[i] - 1) / 2 !=
        static_cast<std::uint64_t>(2 * sizeI[i] * sizeJ[i] + sizeK[i]))
      return false;
  }
  return true;
}
constexpr int max_velu_d() {
  std::uint64_t d = 0;
  for (std::uint64_t l : KPS_ODD_PRIMES) d = (l - 1) / 2 > d ? (l - 1) / 2 : d;
  return static_cast<int>(d);
}

}  // namespace isogeny_detail

inline constexpr int KPS_I_CAPACITY = isogeny_detail::max_int(KPS_S_MAX_I, isogeny_detail::max3(sizeI));
// J and XZJ4 always get entries 0 and 1.
inline constexpr int KPS_J_CAPACITY =
    isogeny_detail::max_int(2, isogeny_detail::max_int(KPS_S_MAX_J, isogeny_detail::max3(sizeJ)));
// I leaves and leaves[] hold at least two entries (the giant-step points I0 and I1 are stored
// whatever sI is).
inline constexpr int KPS_LEAF_CAPACITY = isogeny_detail::max_int(2, KPS_I_CAPACITY);
// R0 has max(sI, 2 sJ - sI + 1) coefficients, at most max(sI, 2 sJ) since sI >= 1.
inline constexpr int KPS_R0_CAPACITY = isogeny_detail::max_int(KPS_I_CAPACITY, 2 * KPS_J_CAPACITY);
inline constexpr int KPS_HI_NODES = isogeny_detail::tree_nodes(KPS_I_CAPACITY);
inline constexpr int KPS_EJ_NODES = isogeny_detail::tree_nodes(KPS_J_CAPACITY);

static_assert(isogeny_detail::tables_consistent(), "(l - 1)/2 = 2 sI sJ + sK for every table entry");
static_assert(KPS_I_CAPACITY >= isogeny_detail::max3(sizeI), "I covers the tables");
static_assert(KPS_J_CAPACITY >= isogeny_detail::max3(sizeJ), "J covers the tables");
static_assert(KPS_K_CAPACITY >= isogeny_detail::max3(sizeK), "K covers the square-root tables");
static_assert(KPS_K_CAPACITY >= isogeny_detail::max_velu_d(), "K covers the Vélu sets of the tables");
static_assert(KPS_K_CAPACITY >= static_cast<int>((KPS_SQRT_THRESHOLD - 1) / 2),
              "K covers Vélu for every degree below the threshold");
static_assert(2 * KPS_K_CAPACITY >= 5, "K holds the five degree-4 slots");
static_assert(KPS_K_CAPACITY >= 2, "kps_t and kps_s always write K[0] and K[1]");

// ---------------------------------------------------------------------------------------------
// The context

struct isogeny_ctx_t {
  ec_point_t K[KPS_K_CAPACITY];
  fp2_t I[2 * KPS_LEAF_CAPACITY];  // leaf k: I[2k] = -X_k, I[2k + 1] = Z_k
  ec_point_t J[KPS_J_CAPACITY];
  fp2_t XZJ4[KPS_J_CAPACITY];
  int sI, sJ, sK;
  std::uint64_t ell;  // degree of the current odd kernel set
  int ell_bits;       // its bit length
  fp2_t* ptree_hI[KPS_HI_NODES];
  int deg_ptree_hI[KPS_HI_NODES];
  int hI_leaves;  // leaves of the live ptree_hI, 0 if none
  fp2_t R0[KPS_R0_CAPACITY];
  fp2_t A0;
  fp2_t* ptree_EJ[KPS_EJ_NODES];
  int deg_ptree_EJ[KPS_EJ_NODES];
  fp2_t EJ_0[3 * KPS_J_CAPACITY];
  fp2_t EJ_1[3 * KPS_J_CAPACITY];
  fp2_t leaves[KPS_LEAF_CAPACITY];
  isogeny_kind_t live;  // the kind of the data above (see the file comment)
};

// kps_resultant_hI: for the square-root set live in ctx (sI >= 1), out = c * prod_k g(x_k) over
// the roots x_k of hI (up to the leaves' leading coefficients), for g of leng <= 2 sJ + 1
// coefficients: g reduced modulo hI (poly_redc with (R0, A0)), turned into the root's scaled
// series by a middle product with R0, and evaluated down ptree_hI by the scaled remainder tree.
// The scalar c depends only on hI, (R0, A0) and leng, so it is the same for every g of the same
// length. Used by the codomain and evaluation steps.
void kps_resultant_hI(isogeny_ctx_t& ctx, fp2_t& out, const fp2_t* g, int leng);

// kps_release_tree: frees the live ptree_hI of ctx, if any (hI_leaves back to 0).
void kps_release_tree(isogeny_ctx_t& ctx);

// KPS_VERIFY_PRIME_INDEX("fn", i): in the checked mode, stops unless the prime index i given to
// the routine fn indexes the tables (0 <= i < 3).
#define KPS_VERIFY_PRIME_INDEX(fn, i) \
  ISO254_VERIFY_CHECK((i) >= 0 && (i) < 3, "prime index out of range (0 <= i < 3) in " fn)

// kps_live_is: data of this kind are live in ctx, and for degree != 0 of this degree.
inline bool kps_live_is(const isogeny_ctx_t& ctx, isogeny_kind_t kind, std::uint64_t degree = 0) {
  return ctx.live == kind && (degree == 0 || ctx.ell == degree);
}

// Slot k of K seen as a flat array of fp2_t: K[k/2].x for even k, K[k/2].z for odd k.
inline fp2_t& kps_slot(isogeny_ctx_t& ctx, int k) {
  return (k & 1) ? ctx.K[k >> 1].z : ctx.K[k >> 1].x;
}

// t = 2 (2 a24 - c24) for the A24 record (a24 : c24): 4A when c24 = 4C. Both square-root steps
// (codomain and evaluation) scale by it.
inline void kps_four_a(fp2_t& t, const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  t = E.A;
}

}  // namespace iso254
