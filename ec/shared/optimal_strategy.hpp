// ec/shared/optimal_strategy.hpp (internal; shared with the isogeny layer): optimal strategies over
// l-power towers, for the discrete logarithms (ec/dlog_internal.hpp) and the isogeny chains
// (isogeny/chain_strategy.hpp).
//
// Both walk a binary tree over n leaves, a leaf a point of order l: at a node of n leaves the point
// is multiplied by l^(n - i) to head the left subtree of i leaves and is then itself moved on by
// the i leaves of that subtree (an isogeny evaluation, or a digit subtraction) to head the right
// subtree of n - i leaves. With mul the cost of one multiplication by l and move that of one such
// move, the cheapest tree costs C(1) = 0, C(n) = min_i C(i) + C(n - i) + (n - i) mul + i move, and
// split[n] is the smallest minimising i.
#pragma once

#include <cstdint>

namespace iso254::ec_detail {

template <int N>
struct optimal_strategy_t {
  std::uint8_t split[N + 1];
  long cost[N + 1];  // C(n) of the optimal tree
};

template <int N>
constexpr optimal_strategy_t<N> optimal_strategy(long mul, long move) {
  optimal_strategy_t<N> s{};
  s.split[1] = 1;
  for (int n = 2; n <= N; n++) {
    s.cost[n] = -1;
    for (int i = 1; i < n; i++) {
      const long c = s.cost[i] + s.cost[n - i] + (n - i) * mul + i * move;
      if (s.cost[n] < 0 || c < s.cost[n]) {
        s.cost[n] = c;
        s.split[n] = static_cast<std::uint8_t>(i);
      }
    }
  }
  return s;
}

}  // namespace iso254::ec_detail
