#include "reference/dlog_ref.hpp"

#include <iso254/gf/fp2.hpp>

namespace iso254::test {

namespace {

constexpr int kTrits = 39;

// [u]X + [v]Y by additions, u and v in {0, 1, 2}.
jac_point_t combination(int u, int v, const jac_point_t& X, const jac_point_t& Y, const fp2_t& A) {
  jac_point_t S;
  jac_init(S);
  for (int j = 0; j < u; ++j) ADD(S, S, X, A);
  for (int j = 0; j < v; ++j) ADD(S, S, Y, A);
  return S;
}

// The trit (u, v) of the point X of order 1 or 3: X = [u]T + [v]U; false if X is neither O nor
// one of the eight non-zero combinations.
bool trit_of(int& u, int& v, const jac_point_t& X, const jac_point_t& T, const jac_point_t& U,
             const fp2_t& A) {
  u = v = 0;
  if (fp2_is_zero(X.z)) return true;
  for (u = 0; u < 3; ++u) {
    for (v = 0; v < 3; ++v) {
      if ((u | v) != 0 && is_jac_equal(X, combination(u, v, T, U, A))) return true;
    }
  }
  return false;
}

}  // namespace

bool dlog_3_step_literal(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                         const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  da = db = 0;
  std::uint64_t a = 0, b = 0, pow = 1;
  jac_point_t D;  // [a]T_P[38] + [b]T_Q[38]
  jac_init(D);
  for (int i = 0; i < kTrits; ++i, pow *= 3) {
    jac_point_t X, minus_d = D;
    fp2_neg(minus_d.y, D.y);
    ADD(X, R, minus_d, A);
    for (int k = i; k < kTrits - 1; ++k) TPL(X, X, A);
    int u, v;
    if (!trit_of(u, v, X, T_P[0], T_Q[0], A)) return false;
    a += static_cast<std::uint64_t>(u) * pow;
    b += static_cast<std::uint64_t>(v) * pow;
    // [3^i]T_P[38] = T_P[38 - i].
    ADD(D, D, combination(u, v, T_P[kTrits - 1 - i], T_Q[kTrits - 1 - i], A), A);
  }
  da = a;
  db = b;
  return true;
}

}  // namespace iso254::test
