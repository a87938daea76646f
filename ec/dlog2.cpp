// Discrete logarithm in the 2^126-torsion: four chunks of 32, 31, 32 and 31 bits, each solved bit by
// bit against points of order 2.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using dlog_detail::jac_sub_vartime;

namespace {

constexpr int kF = 126;              // 2-power torsion exponent
constexpr int kE1 = kF / 2;          // 63: high half
constexpr int kE2 = (kF - kE1) / 2;  // 31
constexpr int kN0 = kF - kE1 - kE2;  // 32
constexpr int kWindow = kN0 / 2;     // 16
constexpr int kMaxChunk = 64;

static_assert(kE1 == 63 && kE2 == 31 && kN0 == 32 && kWindow == 16);

void dbl_times(jac_point_t& Q, const jac_point_t& P, int times, const fp2_t& A) {
  Q = P;
  for (int i = 0; i < times; ++i) DBL(Q, Q, A);
}

}  // namespace

void ec_dlog_2_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, int n, int c,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const jac_point_t* T_PQ,
                    const fp2_t& A) {
  const jac_point_t* const tables[3] = {T_P, T_Q, T_PQ};
  // The comparison targets T_P[0], T_Q[0], T_PQ[0] (points of order 2), in affine form.
  const jac_point_t* const targets[3] = {&T_P[0], &T_Q[0], &T_PQ[0]};
  dlog_detail::affine_targets_t tg;
  dlog_detail::affine_targets_vartime(tg, targets, 3);
  const std::uint64_t add_a[3] = {1, 0, 1}, add_b[3] = {0, 1, 1};
  std::uint64_t ra = 0, rb = 0;

  const jac_point_t P0 = T_P[n - 1], Q0 = T_Q[n - 1], Rc = R;
  jac_point_t RT[kMaxChunk], Z[kMaxChunk];
  RT[n - 1] = Rc;
  for (int i = n - 2; i >= 0; --i) DBL(RT[i], RT[i + 1], A);
  jac_point_t S0;
  ADD(S0, P0, Q0, A);
  const jac_point_t* const bases[3] = {&P0, &Q0, &S0};

  // Bit 0.
  int m = dlog_detail::match_target_vartime(tg, RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m];
    rb += add_b[m];
    Z[0] = *bases[m];
    for (int j = 2; j < c; ++j) Z[j] = tables[m][j];
    jac_sub_vartime(RT[0], RT[1], tables[m][1], A);
  } else {
    jac_init(Z[0]);
    for (int j = 2; j < c; ++j) jac_init(Z[j]);
    RT[0] = RT[1];
  }

  // Phase 1: the accumulators Z[j] = [2^(n-1-j)]Z[0] keep each step at a few additions.
  for (int i = 1; i <= c - 2; ++i) {
    jac_point_t tmp;
    jac_sub_vartime(tmp, RT[i + 1], Z[i + 1], A);
    m = dlog_detail::match_target_vartime(tg, RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ADD(Z[0], Z[0], tables[m][n - 1 - i], A);
      for (int j = i + 2; j < c; ++j) ADD(Z[j], Z[j], tables[m][j - i], A);
      jac_sub_vartime(RT[0], tmp, tables[m][1], A);
    } else {
      RT[0] = tmp;
    }
  }

  // Phase 2: recompute the comparison point from R by doublings. The doublings of t = R - Z[0] are
  // kept: while no digit changes Z[0], the next comparison point is one of them.
  jac_point_t chain[kMaxChunk];
  int chain_len = -1;  // chain[k] = [2^k]t for k = 0..chain_len
  for (int i = c - 1; i <= n - 2; ++i) {
    m = dlog_detail::match_target_vartime(tg, RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ADD(Z[0], Z[0], tables[m][n - 1 - i], A);
    }
    const int need = n - 2 - i;
    if (m >= 0 || chain_len < need) {  // vartime: digit of a public logarithm
      jac_sub_vartime(chain[0], Rc, Z[0], A);
      for (int k = 1; k <= need; ++k) DBL(chain[k], chain[k - 1], A);
      chain_len = need;
    }
    RT[0] = chain[need];
  }

  // Bit n - 1.
  m = dlog_detail::match_target_vartime(tg, RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m] << (n - 1);
    rb += add_b[m] << (n - 1);
  }
  da = ra;
  db = rb;
}

void ec_dlog_2(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  for (int i = 0; i < 4; ++i) a[i] = b[i] = 0;

  dlog_detail::lifted_t L;
  dlog_detail::lift_basis_vartime(L, B, R, E);
  const fp2_t& A = L.A;

  // T_X[k] = [2^(125-k)]X for X = P, Q, P + Q.
  jac_point_t TP[kF], TQ[kF], TPQ[kF];
  TP[kF - 1] = L.P;
  TQ[kF - 1] = L.Q;
  ADD(TPQ[kF - 1], L.P, L.Q, A);
  for (int k = kF - 2; k >= 0; --k) {
    DBL(TP[k], TP[k + 1], A);
    DBL(TQ[k], TQ[k + 1], A);
    DBL(TPQ[k], TPQ[k + 1], A);
  }

  // Chunk 0 (bits 0..31).
  jac_point_t V;
  std::uint64_t d0a, d0b, d1a, d1b, d2a, d2b, d3a, d3b;
  dbl_times(V, L.R, kE1 + kE2, A);
  ec_dlog_2_step(d0a, d0b, V, kN0, kWindow, TP, TQ, TPQ, A);

  // Chunk 1 (bits 32..62): [2^63](R - [d0]) lies in the span of [2^95]P, [2^95]Q.
  jac_point_t R2;
  dbl_times(R2, L.R, kE1, A);
  DBLMUL(V, TP[kF - 1 - kE1], d0a, TQ[kF - 1 - kE1], d0b, A);
  jac_sub_vartime(V, R2, V, A);
  ec_dlog_2_step(d1a, d1b, V, kE2, kWindow, TP, TQ, TPQ, A);

  // Low halves lo = d0 + d1 * 2^32.
  std::uint64_t lo_a[4], lo_b[4], two32[4] = {1, 0, 0, 0};
  mp_shiftl(two32, kN0, 4);
  const std::uint64_t d1a_w[2] = {d1a, 0}, d1b_w[2] = {d1b, 0};
  mp_mul2(lo_a, two32, d1a_w);
  mp_mul2(lo_b, two32, d1b_w);
  const std::uint64_t d0a_w[4] = {d0a, 0, 0, 0}, d0b_w[4] = {d0b, 0, 0, 0};
  dlog_detail::mp_add4(lo_a, lo_a, d0a_w);
  dlog_detail::mp_add4(lo_b, lo_b, d0b_w);

  // W = R - [lo_a]P - [lo_b]Q = [2^63]([hi_a]P + [hi_b]Q).
  jac_point_t W;
  DBLMUL2(W, L.P, lo_a, L.Q, lo_b, A);
  jac_sub_vartime(W, L.R, W, A);

  // Chunk 2 (bits 63..94).
  dbl_times(V, W, kE2, A);
  ec_dlog_2_step(d2a, d2b, V, kN0, kWindow, TP, TQ, TPQ, A);

  // Chunk 3 (bits 95..125).
  DBLMUL(V, TP[kF - 1 - kE1], d2a, TQ[kF - 1 - kE1], d2b, A);
  jac_sub_vartime(V, W, V, A);
  ec_dlog_2_step(d3a, d3b, V, kE2, kWindow, TP, TQ, TPQ, A);

  // High halves hi = (d2 + d3 * 2^32) * 2^63.
  std::uint64_t hi_a[4] = {d3a, 0, 0, 0}, hi_b[4] = {d3b, 0, 0, 0};
  mp_shiftl(hi_a, kN0, 4);
  mp_shiftl(hi_b, kN0, 4);
  const std::uint64_t d2a_w[4] = {d2a, 0, 0, 0}, d2b_w[4] = {d2b, 0, 0, 0};
  dlog_detail::mp_add4(hi_a, hi_a, d2a_w);
  dlog_detail::mp_add4(hi_b, hi_b, d2b_w);
  mp_shiftl(hi_a, kE1, 4);
  mp_shiftl(hi_b, kE1, 4);

  dlog_detail::mp_add4(a, lo_a, hi_a);
  dlog_detail::mp_add4(b, lo_b, hi_b);

  // Canonical form: of +-(a, b) mod 2^126 keep a <= 2^125, and b <= 2^125 when a is its own
  // negative (0 or 2^125).
  const bool a_le = dlog_detail::mp_cmp4_vartime(a, TWOpFm1) <= 0;
  const bool b_le = dlog_detail::mp_cmp4_vartime(b, TWOpFm1) <= 0;
  const bool a_self_neg = dlog_detail::mp_is_zero4(a) || dlog_detail::mp_cmp4_vartime(a, TWOpFm1) == 0;
  if (a_le && (b_le || !a_self_neg)) return;  // vartime: public scalars
  std::uint64_t t[4] = {TWOpFm1[0], TWOpFm1[1], TWOpFm1[2], TWOpFm1[3]};
  mp_shiftl(t, 1, 4);  // 2^126
  if (!dlog_detail::mp_is_zero4(a)) dlog_detail::mp_sub4(a, t, a);
  if (!dlog_detail::mp_is_zero4(b)) dlog_detail::mp_sub4(b, t, b);
}

}  // namespace iso254
