// Pieces shared by the 2-power and 3-power discrete logarithms (not part of the public interface).
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/jacobian.hpp>

#include "ec/jacobian_sw.hpp"
#include "ec/shared/optimal_strategy.hpp"

namespace iso254::ec_detail {

// 1 if a > b, -1 if a < b, 0 if equal; four words compared from the top down.
int mp_cmp4_vartime(const std::uint64_t a[4], const std::uint64_t b[4]);

// c = a - b over four words (the borrow out of the top word dropped). c may be a or b.
void mp_sub4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]);

// True iff all four words are zero.
bool mp_is_zero4(const std::uint64_t a[4]);

// The canonical forms of ec_dlog_2 and ec_dlog_3 (dlog.hpp), in place: of the pairs +-(a, b) mod
// 2^126 (3^78), a and b given below the modulus, the one the routines return.
void canonical_pair_2(std::uint64_t a[4], std::uint64_t b[4]);
void canonical_pair_3(std::uint64_t a[4], std::uint64_t b[4]);

// Comparison targets in affine form: is_jac_equal(C, T_k) for finite T_k = (x_k, y_k, 1), decided as
// C.x = x_k C.z^2 and C.y = y_k C.z^3 (exactly is_jac_equal's relations with T_k scaled to Z = 1), with
// C.z^2 and C.z^3 shared by all targets. Up to eight targets, filled in by the chunk solvers.
struct affine_targets_t {
  fp2_t x[8], y[8];
  int count;
};
// Index of the first target equal to C, or -1.
int match_target_vartime(const affine_targets_t& t, const jac_point_t& C);

// The digits of a chunk by an optimal strategy. R has order l^n in the span of the chunk basis
// (P0, Q0); digit j (a pair (u, v) of l-adic digits) is read from [l^(n-1-j)]R_j, where R_j is R
// less the contribution [l^i](u_i P0 + v_i Q0) of every digit i < j found before. A stacked point
// of height h at digit j is [l^(n-1-j-h)]R_j: it heads the h + 1 leaves j..j+h, and once digit j
// is known, it stays one by subtracting [l^(n-1-h)](u P0 + v Q0), the combination at table index
// h (T_X[k] = [l^(n-1-k)]X0), before its height drops by one. This is the tree of the isogeny
// chains with the digit subtraction in place of the point evaluation: with mul the cost of one
// multiplication by l and sub the mean cost of the subtractions of one point (zero digits cost
// nothing), the tree of ec/shared/optimal_strategy.hpp with move = sub; the left subtree of i
// leaves is headed by [l^(n-i)] of the node.
inline constexpr int DLOG_MAX_LEAVES = 64;

using dlog_strategy_t = ec_detail::optimal_strategy_t<DLOG_MAX_LEAVES>;

constexpr dlog_strategy_t dlog_optimal_strategy(long mul, long sub) {
  return ec_detail::optimal_strategy<DLOG_MAX_LEAVES>(mul, sub);
}

// The traversal of s over n leaves (1 <= n <= N, the strategy's size). stack holds n points (jac_point_t
// in the library), stack[0] = R on entry (overwritten). Ops provides
//   mul(Q, P, times):  Q = [l^times]P, times >= 1 (Q is not P);
//   read(j, X):        digit j from the order-l point X; true iff it is non-zero;
//   sub_digit(X, h):   X = X - [l^(n-1-h)](u P0 + v Q0) for the digit (u, v) just read, 1 <= h < n.
// Heights strictly decrease up the stack, so it never holds more than n points.
template <class Ops, class Point, int N>
void dlog_walk_vartime(Ops& ops, Point* stack, const ec_detail::optimal_strategy_t<N>& s, int n) {
  int h[N];
  int top = 0;
  h[0] = n - 1;
  for (int j = 0; j < n; ++j) {
    while (h[top] > 0) {
      const int i = s.split[h[top] + 1];
      ops.mul(stack[top + 1], stack[top], h[top] + 1 - i);
      h[top + 1] = i - 1;
      ++top;
    }
    if (ops.read(j, stack[top])) {  // vartime: digit of a public logarithm
      for (int k = 0; k < top; ++k) ops.sub_digit(stack[k], h[k]);
    }
    for (int k = 0; k < top; ++k) --h[k];
    --top;
  }
}

}  // namespace iso254::ec_detail
