// isogeny/chain_strategy.hpp (internal, not installed): the optimal strategies of the isogeny
// chains (isogeny/chain.hpp) and the traversal that follows them.
//
// A chain of m steps of degree l (4 or 3) with kernel <R>, R of order l^m, needs at step j the
// kernel point [l^(m - 1 - j)] of the image of R after j steps. A strategy is a binary tree over
// the m kernel points: at a node of n leaves the point is multiplied by l^(n - i) to head the left
// subtree of i leaves, and then goes itself through those i steps (i evaluations) to head the right
// subtree of n - i leaves. With mul the cost of one multiplication by l and eval that of one point
// evaluation, the cheapest tree (ec/shared/optimal_strategy.hpp) costs C(1) = 0,
// C(n) = min_i C(i) + C(n - i) + (n - i) mul + i eval, and split[n] is the smallest minimising i.
//
// Prices (hundredths of one fp2_mul), measured by bench_isogeny on an AMD EPYC Zen 5 (family 26
// model 2, BMI2 core, avx512ifma; medians of 5 repetitions, pinned, on a shared machine; fp2_mul
// 24.0 ns): the multiplication timed directly (BM_chain_mul: two xDBLv2, or xTPL), the evaluation
// of eight points by the scalar formulas and by one block in lanes (BM_chain_eval_x8_*):
//   degree 4: multiplication 1170, evaluation 781 a point (ratio 1.50), a block of eight 1290
//   (161 a point: 4.9 times cheaper at the margin);
//   degree 3: multiplication 1167, evaluation 567 (ratio 2.06), a block 980 (122 a point).
// A step evaluates its stack points and the pushed ones together, a block of eight at a time on the
// lanes route, so its price there goes by blocks, not points, and a linear model over points does
// not describe it. The tables were chosen from the chains' times instead (BM_chain_ratio: the
// 2^126 and 3^78 chains with three points, on both routes, along the optimal trees of ratios 1.29
// to 4.00; medians of 7). Degree 4, ratios 1.29, 1.50, 1.75, 2.00, 2.35, 2.75, 3.25, 4.00: scalar
// route 134, 134, 134, 134, 136, 136, 139, 142 us; lanes route 85.6, 82.4, 81.7, 81.1, 79.1, 79.0,
// 77.9, 80.2 us. Degree 3: scalar 145-146 us up to 2.75, 147 at 3.25; lanes 101 us at 1.29, 97.7
// at 2.00, 94.5 at 2.35, 92.2 at 3.25. One table per degree serves both routes, so that the routes
// give the same records bit for bit (a strategy fixes the projective representatives of the
// results), at the scalar route's best, which those without the instructions run: degree 4 at
// ratio 2.00 (1.29 before; the lanes route 4 % above its best), degree 3 at 2.35 (unchanged; the
// lanes route 2.5 % above its best).

// The traversal keeps a stack of points with their heights (multiplications left to their leaf):
// descend from the top until it is a leaf, take the step with it as kernel, push the points below
// it through the step (every height drops by one), pop it. Its sequence of operations depends on
// m (and the root flag below) only.
#pragma once

#include <cstdint>

#include "ec/shared/optimal_strategy.hpp"

namespace iso254::isogeny_detail {

// The prices the tables are built from: the measured multiplications, the evaluations at the ratio
// chosen above.
inline constexpr long CHAIN4_MUL = 1170, CHAIN4_EVAL = 585;
inline constexpr long CHAIN3_MUL = 1082, CHAIN3_EVAL = 461;

inline constexpr int CHAIN4_MAX_LEAVES = 63;  // 2^126: 63 steps of degree 4
inline constexpr int CHAIN3_MAX_LEAVES = 78;  // 3^78
inline constexpr int CHAIN_MAX_LEAVES = 78;
// Stack depth: heights strictly decrease up the stack, plus the root of an odd 2-power chain.
inline constexpr int CHAIN_STACK = CHAIN_MAX_LEAVES + 2;

template <int N>
using chain_strategy_t = ec_detail::optimal_strategy_t<N>;

template <int N>
constexpr chain_strategy_t<N> chain_optimal(long mul, long eval) {
  return ec_detail::optimal_strategy<N>(mul, eval);
}

inline constexpr auto CHAIN4_STRATEGY = chain_optimal<CHAIN4_MAX_LEAVES>(CHAIN4_MUL, CHAIN4_EVAL);
inline constexpr auto CHAIN3_STRATEGY = chain_optimal<CHAIN3_MAX_LEAVES>(CHAIN3_MUL, CHAIN3_EVAL);

// The fewest points a last, partial block takes in lanes (fewer cost less one by one), from the
// measured prices above: 2 for both degrees.
constexpr int lanes_min_tail(long scalar_eval, long block) {
  int r = 1;
  while (r < 8 && r * scalar_eval < block) r++;
  return r;
}
inline constexpr int CHAIN4_LANES_MIN_TAIL = lanes_min_tail(781, 1290);
inline constexpr int CHAIN3_LANES_MIN_TAIL = lanes_min_tail(567, 980);

// chain_walk: the traversal of split over `leaves` steps. Steps provides
//   mul(dst, src, times, extra): point dst = [l^times] point src, times >= 0, after one doubling
//                                first when extra (the odd root below);
//   step(j, k):                  step j with kernel point k, pushing the points 0 .. k - 1.
// The root is point 0 with height leaves - 1. odd_root: the root is a point of order 2 l^leaves
// (an odd 2-power chain): every descent from it doubles once more, the root itself is never a
// kernel and ends, pushed through every step, as a point of order 2 on the last codomain.
template <class Steps>
void chain_walk(Steps& s, const std::uint8_t* split, int leaves, bool odd_root) {
  int h[CHAIN_STACK];
  int top = 0;
  h[0] = leaves - 1;
  for (int j = 0; j < leaves; j++) {
    while (h[top] > 0 || (odd_root && top == 0)) {
      const int i = h[top] > 0 ? split[h[top] + 1] : 1;
      s.mul(top + 1, top, h[top] + 1 - i, odd_root && top == 0);
      h[top + 1] = i - 1;
      top++;
    }
    s.step(j, top);
    for (int k = 0; k < top; k++) h[k]--;
    top--;
  }
}

// Operation counts of a traversal: multiplications by l, extra doublings, evaluations of strategy
// points, steps.
struct chain_counts_t {
  long muls = 0, doublings = 0, evals = 0, steps = 0;
  void mul(int, int, int times, bool extra) {
    muls += times;
    doublings += extra ? 1 : 0;
  }
  void step(int, int pushed) {
    evals += pushed;
    steps++;
  }
};

inline chain_counts_t chain_count(const std::uint8_t* split, int leaves, bool odd_root) {
  chain_counts_t c;
  chain_walk(c, split, leaves, odd_root);
  return c;
}

}  // namespace iso254::isogeny_detail
