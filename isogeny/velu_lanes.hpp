// isogeny/velu_lanes.hpp (internal): the per-step factors of square-root Vélu, eight steps at a time
// in the vector lanes.
//
// The codomain and evaluation steps of a square-root set (isogeny/xisog.cpp, isogeny/xeval.cpp)
// build one quadratic per baby step J[j] and one linear factor per point K[k] before their
// products: the same formulas on every step, the curve and the evaluated point broadcast. The
// kernels (isogeny/velu_lanes_kernel.inc, over gf/shared/fp2_lanes_arith.inc) run one step per lane
// and give bit for bit the fully reduced coefficients of the scalar formulas, so the products, their
// trees and the results are those of the scalar route. Compiled twice, like gf's: on AVX-512 IFMA
// into the library (run where gf_detail::lanes_selected_route() is avx512ifma), and on the emulated
// lanes into the test-only library iso254::isogeny_emulated_lanes.
#pragma once

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::isogeny_detail {

// What the evaluation of a point (X : Z) broadcasts to its factors: qp = X + Z, qm = X - Z,
// c24, and v = c24 (X^2 + Z^2), u = 2 c24 X Z, w = 2 t X Z for t = kps_four_a of the curve.
struct velu_eval_point {
  fp2_t qp, qm, c24, u, v, w;
};

// Each kernel handles n >= 0 steps, blocks of eight with the last one padded (n is public). Every
// element fully reduced in and out; outputs do not overlap inputs. Constant time in the values;
// nothing allocates.
struct velu_lanes_kernels {
  const char* name;  // "avx512ifma" or "emulated"

  // The codomain's quadratics: for j < n, with (X_j : Z_j) = J[j] and x4 = XZJ4[j] = -4 X_j Z_j,
  // a = (X_j - Z_j)^2, b = a - x4, r = x4 t: e0[3j ..] = (c24 a, r - 2 c24 b, c24 a) and
  // e1[3j ..] = (c24 b, 2 c24 a - r, c24 b).
  void (*codomain_quadratics)(fp2_t* e0, fp2_t* e1, const ec_point_t* J, const fp2_t* XZJ4, int n,
                              const fp2_t& c24, const fp2_t& t);

  // The evaluation's quadratics at the point of e: for j < n, with jp = X_j + Z_j, jm = X_j - Z_j,
  // m1 = qm jp, m2 = qp jm: e0[3j ..] = (c24 (m1 + m2)^2, 2 ((v x4 - u (2 jp^2 + x4)) + w x4),
  // c24 (m1 - m2)^2).
  void (*eval_quadratics)(fp2_t* e0, const ec_point_t* J, const fp2_t* XZJ4, int n, const velu_eval_point& e);

  // The evaluation's linear factors: for k < n, with m1 = qm (X_k + Z_k), m2 = qp (X_k - Z_k) for
  // (X_k : Z_k) = K[k]: dk[k] = m1 - m2, sk[k] = m1 + m2.
  void (*eval_linears)(fp2_t* dk, fp2_t* sk, const ec_point_t* K, int n, const velu_eval_point& e);
};

// On the emulated lanes (iso254::isogeny_emulated_lanes only).
extern const velu_lanes_kernels velu_lanes_emulated;

#if defined(__x86_64__)
// On AVX-512 IFMA: call only where gf_detail::avx512ifma_kernels_run holds.
extern const velu_lanes_kernels velu_lanes_avx512ifma;
#endif

// The kernels the square-root steps take: those of the route this process runs (nullptr on the
// scalar route) until set_velu_lanes replaces them; set_velu_lanes returns the previous ones (for
// the tests and benchmarks that run both routes in one process; nullptr selects the scalar
// formulas). Thread-safe, but a change applies to every thread at once.
const velu_lanes_kernels* velu_lanes();
const velu_lanes_kernels* set_velu_lanes(const velu_lanes_kernels* lanes);

// How many of n steps go through the lanes: whole blocks, and a last partial block unless it
// holds at most two steps, which the scalar formulas take (as the products' queues keep a last
// group of at most two leaves scalar).
constexpr int velu_lanes_count(int n) { return n % 8 <= 2 ? n - n % 8 : n; }

}  // namespace iso254::isogeny_detail
