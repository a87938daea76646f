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
// Costs (hundredths of one fp2_mul), measured by bench_isogeny in one run (medians of 5
// repetitions, AMD EPYC, BMI2 core): the multiplication timed directly (BM_chain_mul: two xDBLv2,
// or xTPL), the evaluation of one point by one step as the time difference of the full chains
// pushing 8 and 0 points over 8 x the step count (BM_chain_points), each over the time of fp2_mul.
// Degree 4: multiplication 10.70, evaluation 8.28 (ratio 1.29); degree 3: 10.82 and 4.61 (2.35).
// The machine was shared (load about 19 on 15 cores) and other runs gave ratios from 1.29 to 1.94
// and from 1.45 to 2.40. The strategies depend on the ratio alone and the optimum is flat: at the
// far ends of those ranges these trees cost 1.8 % and 2.0 % more than the trees of the true ratio.

// The traversal keeps a stack of points with their heights (multiplications left to their leaf):
// descend from the top until it is a leaf, take the step with it as kernel, push the points below
// it through the step (every height drops by one), pop it. Its sequence of operations depends on
// m (and the root flag below) only.
#pragma once

#include <cstdint>

#include "ec/shared/optimal_strategy.hpp"

namespace iso254::isogeny_detail {

inline constexpr long CHAIN4_MUL = 1070, CHAIN4_EVAL = 828;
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

// The lanes route: the multiplications stay scalar, a point's evaluation is an eighth of a block's.
inline constexpr long CHAIN4_LANES_BLOCK = 1300, CHAIN3_LANES_BLOCK = 800;
inline constexpr long CHAIN4_LANES_EVAL = CHAIN4_LANES_BLOCK / 8, CHAIN3_LANES_EVAL = CHAIN3_LANES_BLOCK / 8;
inline constexpr auto CHAIN4_LANES_STRATEGY = chain_optimal<CHAIN4_MAX_LEAVES>(CHAIN4_MUL, CHAIN4_LANES_EVAL);
inline constexpr auto CHAIN3_LANES_STRATEGY = chain_optimal<CHAIN3_MAX_LEAVES>(CHAIN3_MUL, CHAIN3_LANES_EVAL);

// The fewest points a last, partial block takes in lanes: fewer cost less one by one.
constexpr int lanes_min_tail(long scalar_eval, long block) {
  int r = 1;
  while (r < 8 && r * scalar_eval < block) r++;
  return r;
}
inline constexpr int CHAIN4_LANES_MIN_TAIL = lanes_min_tail(CHAIN4_EVAL, CHAIN4_LANES_BLOCK);
inline constexpr int CHAIN3_LANES_MIN_TAIL = lanes_min_tail(CHAIN3_EVAL, CHAIN3_LANES_BLOCK);

// The strategy of a route.
constexpr const chain_strategy_t<CHAIN4_MAX_LEAVES>& chain4_strategy(bool lanes) {
  return lanes ? CHAIN4_LANES_STRATEGY : CHAIN4_STRATEGY;
}
constexpr const chain_strategy_t<CHAIN3_MAX_LEAVES>& chain3_strategy(bool lanes) {
  return lanes ? CHAIN3_LANES_STRATEGY : CHAIN3_STRATEGY;
}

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
