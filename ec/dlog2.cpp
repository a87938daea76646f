// The chunk solver of the 2-power logarithm: a chunk of up to 64 bits, solved bit by bit against
// points of order 2.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include "ec/jacobian_sw.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using ec_detail::sw_affine_t;
using ec_detail::sw_curve_t;

namespace {

constexpr int kMaxChunk = 64;

// The operations of a chunk solve on the short-Weierstrass form, with affine tables T[m] (m = 0, 1,
// 2 for P, Q, P + Q): mixed additions, doubling chains in modified Jacobian coordinates, and
// comparison targets T[m][0] that are already affine.
class sw_step_ops {
 public:
  sw_step_ops(const sw_affine_t* const T[3], const sw_curve_t& c) : T_{T[0], T[1], T[2]}, c_(c) {
    tg_.count = 3;
    for (int m = 0; m < 3; ++m) {
      tg_.x[m] = T[m][0].x;
      tg_.y[m] = T[m][0].y;
    }
  }
  int match(const jac_point_t& C) const { return ec_detail::match_target_vartime(tg_, C); }
  void dbl_chain(jac_point_t* out, std::ptrdiff_t stride, const jac_point_t& P, int count) const {
    ec_detail::sw_dbl_chain(out, stride, P, count, c_);
  }
  void set_entry(jac_point_t& R, int m, int k) const { ec_detail::sw_set_affine(R, T_[m][k]); }
  void add_entry(jac_point_t& R, const jac_point_t& P, int m, int k) const {
    ec_detail::sw_madd(R, P, T_[m][k], c_);
  }
  void sub_entry(jac_point_t& R, const jac_point_t& P, int m, int k) const {
    ec_detail::sw_msub(R, P, T_[m][k], c_);
  }
  void sub(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q) const {
    ec_detail::sw_sub(R, P, Q, c_);
  }

 private:
  const sw_affine_t* T_[3];
  const sw_curve_t& c_;
  ec_detail::affine_targets_t tg_;
};

// True iff T and U are two distinct points of order 2 (finite, y = 0): the 2^(n-1) multiples of
// two points of order 2^n that generate the 2^n-torsion (independent points of full order).
bool distinct_order_2(const sw_affine_t& T, const sw_affine_t& U) {
  return !T.inf && !U.inf && fp2_is_zero(T.y) && fp2_is_zero(U.y) && !fp2_is_equal(T.x, U.x);
}

// The windowed bit-by-bit solve of one chunk (ec_dlog_2_step). False, with da = db = 0, if a
// comparison point is neither a target nor infinity: R is not in the 2^n-torsion.
bool dlog_2_step_on(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, int n, int c,
                    const sw_step_ops& ops) {
  const std::uint64_t add_a[3] = {1, 0, 1}, add_b[3] = {0, 1, 1};
  std::uint64_t ra = 0, rb = 0;
  bool in_span = true;
  auto compare = [&ops, &in_span](const jac_point_t& C) {
    const int m = ops.match(C);
    if (m < 0) in_span &= fp2_is_zero(C.z);  // vartime: public point data
    return m;
  };

  const jac_point_t Rc = R;
  jac_point_t RT[kMaxChunk], Z[kMaxChunk];
  RT[n - 1] = Rc;
  ops.dbl_chain(&RT[n - 2], -1, Rc, n - 1);  // RT[i] = [2^(n-1-i)]R

  // Bit 0.
  int m = compare(RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m];
    rb += add_b[m];
    ops.set_entry(Z[0], m, n - 1);
    for (int j = 2; j < c; ++j) ops.set_entry(Z[j], m, j);
    ops.sub_entry(RT[0], RT[1], m, 1);
  } else {
    jac_init(Z[0]);
    for (int j = 2; j < c; ++j) jac_init(Z[j]);
    RT[0] = RT[1];
  }

  // Phase 1: the accumulators Z[j] = [2^(n-1-j)]Z[0] keep each step at a few additions.
  for (int i = 1; i <= c - 2; ++i) {
    jac_point_t tmp;
    ops.sub(tmp, RT[i + 1], Z[i + 1]);
    m = compare(RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ops.add_entry(Z[0], Z[0], m, n - 1 - i);
      for (int j = i + 2; j < c; ++j) ops.add_entry(Z[j], Z[j], m, j - i);
      ops.sub_entry(RT[0], tmp, m, 1);
    } else {
      RT[0] = tmp;
    }
  }

  // Phase 2: recompute the comparison point from R by doublings. The doublings of t = R - Z[0] are
  // kept: while no digit changes Z[0], the next comparison point is one of them.
  jac_point_t chain[kMaxChunk];
  int chain_len = -1;  // chain[k] = [2^k]t for k = 0..chain_len
  for (int i = c - 1; i <= n - 2; ++i) {
    m = compare(RT[0]);
    if (m >= 0) {  // vartime: digit of a public logarithm
      ra += add_a[m] << i;
      rb += add_b[m] << i;
      ops.add_entry(Z[0], Z[0], m, n - 1 - i);
    }
    const int need = n - 2 - i;
    if (m >= 0 || chain_len < need) {  // vartime: digit of a public logarithm
      ops.sub(chain[0], Rc, Z[0]);
      ops.dbl_chain(&chain[1], 1, chain[0], need);
      chain_len = need;
    }
    RT[0] = chain[need];
  }

  // Bit n - 1.
  m = compare(RT[0]);
  if (m >= 0) {  // vartime: digit of a public logarithm
    ra += add_a[m] << (n - 1);
    rb += add_b[m] << (n - 1);
  }
  da = in_span ? ra : 0;
  db = in_span ? rb : 0;
  return in_span;
}

}  // namespace

bool ec_dlog_2_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R, int n, int c,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const jac_point_t* T_PQ,
                    const fp2_t& A) {
  da = db = 0;
  if (n < 2 || n > kMaxChunk || c < 2 || c > n) return false;  // vartime: public lengths
  // The tables in affine form (one batched inversion), then shifted to the short-Weierstrass form.
  const sw_curve_t sc = ec_detail::make_sw_curve(A);
  const jac_point_t* const in[3] = {T_P, T_Q, T_PQ};
  const jac_point_t* ptrs[3 * kMaxChunk];
  for (int m = 0; m < 3; ++m) {
    for (int k = 0; k < n; ++k) ptrs[m * n + k] = &in[m][k];
  }
  sw_affine_t T[3 * kMaxChunk];
  fp2_t scratch[2 * 3 * kMaxChunk];
  ec_detail::sw_to_affine(T, ptrs, static_cast<std::size_t>(3 * n), scratch);
  for (int k = 0; k < 3 * n; ++k) fp2_add(T[k].x, T[k].x, sc.A3);
  if (!distinct_order_2(T[0], T[n])) return false;  // vartime: public tables
  jac_point_t Rs;
  ec_detail::sw_from_montgomery(Rs, R, sc);
  const sw_affine_t* const tables[3] = {T, T + n, T + 2 * n};
  return dlog_2_step_on(da, db, Rs, n, c, sw_step_ops(tables, sc));
}

}  // namespace iso254
