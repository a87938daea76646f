// The (2,2)-isogeny chain in theta coordinates: gluing, generic steps along an optimal strategy,
// splitting (iso254/theta/chain.hpp).
#include <iso254/theta/chain.hpp>

#include <cstdint>

#include "ec/shared/optimal_strategy.hpp"
#include "ec/shared/xonly.hpp"
#include "gf/shared/ct.hpp"
#include "theta/chain_lanes.hpp"
#include "theta/theta_ops.hpp"

namespace iso254 {

namespace {

using gf_detail::fp2_select;
using gf_detail::fp2_zero_mask;
using namespace theta_detail;

// Strategy costs in hundredths of fp2_mul: a theta doubling of the kernel pair (16S + 16M + 2x 4M
// of constants) against pushing the pair through a step (8S + 8M); S counted as 0.8 M.
inline constexpr long THETA_DBL_COST = 3200;
inline constexpr long THETA_EVAL_COST = 1440;
inline constexpr int THETA_LEAVES = THETA_CHAIN_MAX_N - 1;
inline constexpr auto THETA_STRATEGY =
    ec_detail::optimal_strategy<THETA_LEAVES>(THETA_DBL_COST, THETA_EVAL_COST);

// u = H(S(M theta(P))), M the gluing's change of coordinates.
void gluing_u(theta_point_t& u, const theta_factor_t f[2], const ec_pair_t& P) {
  theta_point_t th, m;
  theta_product_point(th, f[0].S, f[1].S, P);
  fp2_sub(m.c[0], th.c[1], th.c[2]);
  fp2_sub(m.c[1], th.c[0], th.c[3]);
  fp2_add(m.c[2], th.c[1], th.c[2]);
  fp2_add(m.c[3], th.c[0], th.c[3]);
  hadamard_squares(u, m);
}

// The image of P by the gluing, from P and Pt = P + [2^n]T1 (chain.hpp). 11M + 8S + 2 products.
void gluing_eval(theta_point_t& out, const fp2_t g[3], const theta_factor_t f[2], const ec_pair_t& P,
                 const ec_pair_t& Pt) {
  theta_point_t a, b, v;
  gluing_u(a, f, P);
  gluing_u(b, f, Pt);
  for (int k = 0; k < 3; k++) {
    fp2_mul(a.c[k], a.c[k], g[k]);
    fp2_mul(b.c[k], b.c[k], g[k]);
  }
  fp2_mul(v.c[0], a.c[0], b.c[0]);
  fp2_mul(v.c[1], a.c[1], b.c[0]);
  fp2_mul(v.c[2], a.c[2], b.c[0]);
  fp2_mul(v.c[3], a.c[1], b.c[2]);
  hadamard(out, v);
}

// x(P + t) for a caller's point P of the factor, through affine lifts (a constant-time square
// root). P = O gives t.
void translate(ec_point_t& out, const theta_factor_t& f, const ec_point_t& P) {
  const std::uint64_t at_infinity = fp2_zero_mask(P.z);
  fp2_t x = P.z, y, t, num, den;
  fp2_inv(x);
  fp2_mul(x, x, P.x);
  fp2_add(t, x, f.A);  // y^2 = x (x (x + A) + 1)
  fp2_mul(t, t, x);
  fp2_set_one(y);
  fp2_add(t, t, y);
  fp2_mul(y, t, x);
  fp2_sqrt_ct(y, y);
  fp2_sub(num, y, f.ty);
  fp2_sub(den, x, f.tx);
  fp2_inv(den);
  fp2_mul(num, num, den);
  fp2_sqr(num, num);  // lambda^2 - A - x - x_t
  fp2_sub(num, num, f.A);
  fp2_sub(num, num, x);
  fp2_sub(num, num, f.tx);
  ec_point_t r;
  r.x = num;
  fp2_set_one(r.z);
  ec_detail::point_select(out, r, f.t, at_infinity);
}

// A surface with the constants of its doubling.
struct surface_t {
  theta_point_t null;
  theta_point_t dual;      // H(S(null))
  theta_point_t inv_dual;  // 1 / H(S(null))
  theta_point_t inv_null;  // 1 / null
};

void surface_prepare(surface_t& s) {
  hadamard_squares(s.dual, s.null);
  inverse4(s.inv_dual, s.dual);
  inverse4(s.inv_null, s.null);
}

// Q = [2]P = H(S(u) / H(S(null))) / null from u = H(S(P)). 4S + 8M + 8a.
void theta_double_from_u(theta_point_t& Q, const theta_point_t& hs, const surface_t& s) {
  theta_point_t u;
  for (int k = 0; k < 4; k++) fp2_sqr(u.c[k], hs.c[k]);
  scale(u, u, s.inv_dual);
  hadamard(u, u);
  scale(Q, u, s.inv_null);
}

// Q = [2]P. 8S + 8M + 16a.
void theta_double(theta_point_t& Q, const theta_point_t& P, const surface_t& s) {
  theta_point_t u;
  hadamard_squares(u, P);
  theta_double_from_u(Q, u, s);
}

// The constants of a generic step from H(S(.)) of the 8-torsion pair above its kernel (chain.hpp);
// bad |= all ones if one of the coordinates they divide by is zero.
void step_constants(theta_point_t& c, std::uint64_t& bad, const theta_point_t hs[2]) {
  const theta_point_t &x1 = hs[0], &x2 = hs[1];
  bad |= any_zero_mask(x1) | any_zero_mask(x2);
  fp2_t z2t2;
  fp2_mul(z2t2, x2.c[2], x2.c[3]);
  fp2_mul(c.c[0], x1.c[1], z2t2);
  fp2_mul(c.c[1], x1.c[0], z2t2);
  fp2_mul(c.c[2], x2.c[0], x1.c[1]);
  fp2_mul(c.c[2], c.c[2], x2.c[3]);
  fp2_mul(c.c[3], x1.c[0], x2.c[1]);
  fp2_mul(c.c[3], c.c[3], x2.c[2]);
}

// P = H(u * c) for u = H(S(P)). 4M + 8a.
void step_eval_from_u(theta_point_t& P, const theta_point_t& hs, const theta_point_t& c) {
  theta_point_t u;
  scale(u, hs, c);
  hadamard(P, u);
}

// P = H(H(S(P)) * c). 4S + 4M + 16a.
void step_eval(theta_point_t& P, const theta_point_t& c) {
  theta_point_t u;
  hadamard_squares(u, P);
  step_eval_from_u(P, u, c);
}

// The depth of the strategy's stack for a walk over `leaves` leaves (the traversal below).
constexpr int strategy_depth(int leaves) {
  int h[THETA_CHAIN_MAX_N] = {};
  int top = 0, depth = 1;
  h[0] = leaves - 1;
  for (int j = 0; j < leaves; j++) {
    while (h[top] > 0) {
      h[top + 1] = THETA_STRATEGY.split[h[top] + 1] - 1;
      top++;
      depth = top + 1 > depth ? top + 1 : depth;
    }
    for (int k = 0; k < top; k++) h[k]--;
    top--;
  }
  return depth;
}

constexpr int max_strategy_depth() {
  int d = 0;
  for (int leaves = 1; leaves <= THETA_LEAVES; leaves++)
    d = strategy_depth(leaves) > d ? strategy_depth(leaves) : d;
  return d;
}

inline constexpr int THETA_STACK = 16;
static_assert(max_strategy_depth() <= THETA_STACK, "the strategy's stack");

// The pair arithmetic of the walk on the scalar route: two theta_point_t.
struct scalar_pairs {
  struct pair {
    theta_point_t p[2];
  };
  using surface = surface_t;

  static void load(pair& x, const theta_point_t P[2]) { x = pair{{P[0], P[1]}}; }
  static void store(theta_point_t P[2], const pair& x) {
    P[0] = x.p[0];
    P[1] = x.p[1];
  }
  static void surface_init(surface& s, const theta_point_t& null) {
    s.null = null;
    surface_prepare(s);
  }
  static void null_of(theta_point_t& null, const surface& s) { null = s.null; }
  static void constants(pair& c, const theta_point_t& k) { c = pair{{k, k}}; }

  void hadamard_squares(pair& hs, const pair& x) const {
    for (int j = 0; j < 2; j++) theta_detail::hadamard_squares(hs.p[j], x.p[j]);
  }
  void double_from_hs(pair& y, const pair& hs, const surface& s, int times) const {
    for (int j = 0; j < 2; j++) theta_double_from_u(y.p[j], hs.p[j], s);
    for (int r = 1; r < times; r++)
      for (int j = 0; j < 2; j++) theta_double(y.p[j], y.p[j], s);
  }
  void eval_from_hs(pair& x, const pair& hs, const pair& c) const {
    for (int j = 0; j < 2; j++) step_eval_from_u(x.p[j], hs.p[j], c.p[0]);
  }
  void eval(pair& x, const pair& c) const {
    for (int j = 0; j < 2; j++) step_eval(x.p[j], c.p[0]);
  }
  void surface_step(surface& s, const pair& c, bool prepare) const {
    step_eval_from_u(s.null, s.dual, c.p[0]);
    if (prepare) surface_prepare(s);
  }
};

// The same on the vector lanes (theta/chain_lanes.hpp): the pair is one block of eight elements.
struct lane_pairs {
  using pair = theta_pair_lanes_t;
  using surface = theta_surface_lanes_t;
  const theta_lanes_kernels* k;

  void load(pair& x, const theta_point_t P[2]) const { k->load_pair(x, P); }
  void store(theta_point_t P[2], const pair& x) const { k->store_pair(P, x); }
  void surface_init(surface& s, const theta_point_t& null) const {
    const theta_point_t both[2] = {null, null};
    k->load_pair(s.null, both);
    k->surface_prepare(s);
  }
  void null_of(theta_point_t& null, const surface& s) const {
    theta_point_t both[2];
    k->store_pair(both, s.null);
    null = both[0];
  }
  void constants(pair& c, const theta_point_t& t) const {
    const theta_point_t both[2] = {t, t};
    k->load_pair(c, both);
  }
  void hadamard_squares(pair& hs, const pair& x) const { k->hadamard_squares(hs, x); }
  void double_from_hs(pair& y, const pair& hs, const surface& s, int times) const {
    k->double_from_hs(y, hs, s, times);
  }
  void eval_from_hs(pair& x, const pair& hs, const pair& c) const { k->eval_from_hs(x, hs, c); }
  void eval(pair& x, const pair& c) const { k->eval(x, c); }
  void surface_step(surface& s, const pair& c, bool prepare) const { k->surface_step(s, c, prepare); }
};

// The generic part of the chain on one route's pair arithmetic: the kernel pair's stack along the
// strategy, the surface, the steps' constants.
// A pair multiplied on a surface keeps H(S(P)), which its evaluation by the next step (on the
// same surface) reuses; which entries have one depends on the strategy only.
template <class Pairs>
struct generic_walk_t {
  using pair = typename Pairs::pair;
  Pairs ops;
  pair stack[THETA_STACK];
  pair hs[THETA_STACK];  // H(S(stack[k])) where cached[k]
  bool cached[THETA_STACK];
  typename Pairs::surface surface;
  theta_point_t* steps;  // the constants of each step, in order
  int leaves;
  std::uint64_t bad;

  void mul(int dst, int src, int times) {  // times >= 1: the strategy's splits are below n
    ops.hadamard_squares(hs[src], stack[src]);
    ops.double_from_hs(stack[dst], hs[src], surface, times);
    cached[src] = true;
  }

  void step(int index, int kernel) {
    pair kernel_hs;
    ops.hadamard_squares(kernel_hs, stack[kernel]);
    theta_point_t x[2], c;
    ops.store(x, kernel_hs);
    step_constants(c, bad, x);
    pair cc;
    ops.constants(cc, c);
    for (int k = 0; k < kernel; k++) {
      if (cached[k])  // public: the strategy
        ops.eval_from_hs(stack[k], hs[k], cc);
      else
        ops.eval(stack[k], cc);
      cached[k] = false;
    }
    steps[index] = c;
    ops.surface_step(surface, cc, index + 1 < leaves);
  }

  // The traversal of the optimal strategy over the leaves (as the one-dimensional chains'): the
  // root is stack[0], of height leaves - 1.
  void run() {
    for (bool& c : cached) c = false;
    int h[THETA_STACK];
    int top = 0;
    h[0] = leaves - 1;
    for (int j = 0; j < leaves; j++) {
      while (h[top] > 0) {
        const int i = THETA_STRATEGY.split[h[top] + 1];
        mul(top + 1, top, h[top] + 1 - i);
        h[top + 1] = i - 1;
        top++;
      }
      step(j, top);
      for (int k = 0; k < top; k++) h[k]--;
      top--;
    }
  }
};

// The walk from the glued kernel pair and theta-null: fills steps[0 .. leaves - 1], returns the
// codomain's theta-null, bad |= all ones where a step divides by zero.
template <class Pairs>
void walk(theta_point_t& null, std::uint64_t& bad, const Pairs& ops, theta_point_t* steps, int leaves,
          const theta_point_t kernel[2], const theta_point_t& glued_null) {
  static_assert(sizeof(generic_walk_t<Pairs>) < 24000, "stack budget of the chain");
  generic_walk_t<Pairs> w;
  w.ops = ops;
  ops.load(w.stack[0], kernel);
  ops.surface_init(w.surface, glued_null);
  w.steps = steps;
  w.leaves = leaves;
  w.bad = bad;
  w.run();
  ops.null_of(null, w.surface);
  bad = w.bad;
}

// The multiples of a factor's kernel basis (T1, T2, T1 - T2) that the chain reads:
// t = [2^n] of the three, T8 = [2^(n-1)] of T1 and T2, and the translates T1 + t[0] = [1 + 2^n]T1,
// T2 + t[0] = T2 + [2^n]T1.
struct factor_multiples {
  ec_point_t t[3], T8[2], Tt[2];
};

void multiples_scalar(factor_multiples& m, const ec_curve_t& E, const ec_curve_a24_t& A24,
                      const ec_basis_t& K, int n) {
  ec_point_t* t = m.t;
  t[0] = K.P;
  t[1] = K.Q;
  t[2] = K.PQ;
  for (int r = 0; r < n - 1; r++)
    for (int i = 0; i < 3; i++) ec_detail::dbl_a24(t[i], t[i], A24);
  m.T8[0] = t[0];
  m.T8[1] = t[1];
  for (int i = 0; i < 3; i++) ec_detail::dbl_a24(t[i], t[i], A24);
  std::uint64_t k[4] = {0, 0, 0, 0};
  k[n / 64] = std::uint64_t{1} << (n % 64);
  ec_ladder3pt(m.Tt[1], k, K.Q, K.P, K.PQ, E);
  k[0] |= 1;
  xMULv2(m.Tt[0], K.P, k, n + 1, A24);
}

// The same records on the lanes, both factors at once (lanes 4i + j for factor i), n + 1 xDBLADD
// steps in all: lanes j = 1, 2 double T2 and T1 - T2; lane 0 doubles T1 and runs the three-point
// ladder of T2 + [2^n]T1 (ec_ladder3pt, whose sum is left alone by the zero bits above n: it takes
// n + 1 of its steps), lane 3 runs the ladder of [1 + 2^n]T1 (xMULv2 over n + 1 bits, exchanges
// before its first two and its last step). The doublings are those of dbl_a24 bit for bit.
void multiples_lanes(factor_multiples m[2], const theta_lanes_kernels* lanes, const ec_curve_a24_t A24[2],
                     const ec_basis_t K[2], int n) {
  ec_point_t P[8], Q[8], D[8];
  ec_curve_a24_t C[8];
  std::uint64_t inf[8] = {}, zero[8] = {};
  // The three-point ladder's fix masks in lane k: its difference D[k] is O or (0, 0).
  const auto fix_masks = [&](int k) {
    inf[k] = fp2_zero_mask(D[k].z);
    zero[k] = fp2_zero_mask(D[k].x) & ~inf[k];
  };
  for (int i = 0; i < 2; i++) {
    ec_point_t* p = P + 4 * i;
    ec_point_t* q = Q + 4 * i;
    ec_point_t* d = D + 4 * i;
    p[0] = K[i].P;  // [2^s]T1, and x([2^s]T1 - T2) by additions over the difference T2
    q[0] = K[i].PQ;
    d[0] = K[i].Q;
    p[1] = q[1] = d[1] = K[i].Q;
    p[2] = q[2] = d[2] = K[i].PQ;
    ec_init(p[3]);  // the ladder of [1 + 2^n]T1 from (O, T1)
    q[3] = d[3] = K[i].P;
    for (int j = 0; j < 4; j++) C[4 * i + j] = A24[i];
    fix_masks(4 * i);
  }
  constexpr unsigned ladder_lanes = 0x88;
  // Steps [from, to), with the exchange of the ladder's lanes before the first if that step is one
  // of the ladder's exchanges (s = 0, 1, n: the bits n, n - 1 and 0 of 1 + 2^n differ from the
  // previous ones).
  const auto steps = [&](int from, int to) {
    if (to <= from) return;
    const unsigned swap = from == 0 || from == 1 || from == n ? ladder_lanes : 0;
    lanes->xdbladd_steps(P, Q, D, C, inf, zero, swap, to - from);
  };
  steps(0, 1);
  steps(1, n - 1);
  for (int i = 0; i < 2; i++) {
    m[i].T8[0] = P[4 * i];
    m[i].T8[1] = P[4 * i + 1];
  }
  steps(n - 1, n);
  // The ladder's step at bit n: [2^n]T1 + T2 over the difference T2 - [2^n]T1.
  for (int i = 0; i < 2; i++) {
    for (int j = 0; j < 3; j++) m[i].t[j] = P[4 * i + j];
    D[4 * i] = Q[4 * i];
    Q[4 * i] = K[i].Q;
    fix_masks(4 * i);
  }
  steps(n, n + 1);
  for (int i = 0; i < 2; i++) {
    m[i].Tt[1] = Q[4 * i];
    const ec_point_t& T1 = K[i].P;  // xMULv2's result, and P itself where P is O or (0, 0)
    ec_detail::point_select(m[i].Tt[0], Q[4 * i + 3], T1, fp2_zero_mask(T1.z) | fp2_zero_mask(T1.x));
  }
}

// A factor of the domain from its curve, its A24 form and the multiples: the affine A, the theta
// structure of the 4-torsion basis t, the component t[0] of [2^n]T1 and its affine lift. False if
// t is no basis of E[4].
bool finish_factor(theta_factor_t& f, const ec_curve_t& E, const factor_multiples& m) {
  f.A = E.C;
  fp2_inv(f.A);
  fp2_mul(f.A, f.A, E.A);
  const bool ok = theta_structure_1_from_4_torsion(f.S, ec_basis_t{m.t[0], m.t[1], m.t[2]});
  f.t = m.t[0];
  f.tx = m.t[0].z;
  fp2_inv(f.tx);
  fp2_mul(f.tx, f.tx, m.t[0].x);
  fp2_t y;
  fp2_add(y, f.tx, f.A);
  fp2_mul(y, y, f.tx);
  fp2_t one;
  fp2_set_one(one);
  fp2_add(y, y, one);
  fp2_mul(y, y, f.tx);
  fp2_sqrt_ct(f.ty, y);
  return ok;
}

}  // namespace

bool theta_detail::theta_chain_compute_on(const theta_lanes_kernels* lanes, theta_chain_t& F,
                                          const ec_curve_t& E1, const ec_curve_t& E2,
                                          const theta_kernel_t& ker, int n) {
  F = theta_chain_t{};
  if (n < 2 || n > THETA_CHAIN_MAX_N) return false;
  theta_factor_t* f = F.factor;
  const ec_curve_t* E[2] = {&E1, &E2};
  const ec_basis_t K[2] = {ker.K1, ker.K2};
  ec_curve_a24_t A24[2];
  for (int i = 0; i < 2; i++) ec_curve_to_A24(A24[i], *E[i]);
  factor_multiples m[2];
  if (lanes != nullptr)
    multiples_lanes(m, lanes, A24, K, n);
  else
    for (int i = 0; i < 2; i++) multiples_scalar(m[i], *E[i], A24[i], K[i], n);
  std::uint64_t bad = 0;
  ec_point_t T[2][2], Tt[2][2], T8[2][2];  // [factor][j]
  for (int i = 0; i < 2; i++) {
    bad |= 0 - static_cast<std::uint64_t>(!finish_factor(f[i], *E[i], m[i]));
    T[i][0] = K[i].P;
    T[i][1] = K[i].Q;
    for (int j = 0; j < 2; j++) {
      Tt[i][j] = m[i].Tt[j];
      T8[i][j] = m[i].T8[j];
    }
  }

  // Gluing constants from the 8-torsion: g = (y1 z2, x1 z2, y1 x2) of u(T8_1), u(T8_2).
  theta_point_t x1, x2;
  gluing_u(x1, f, ec_pair_t{T8[0][0], T8[1][0]});
  gluing_u(x2, f, ec_pair_t{T8[0][1], T8[1][1]});
  bad |= fp2_zero_mask(x1.c[0]) | fp2_zero_mask(x1.c[1]) | fp2_zero_mask(x2.c[0]) |
         fp2_zero_mask(x2.c[2]);
  fp2_mul(F.glue[0], x1.c[1], x2.c[2]);
  fp2_mul(F.glue[1], x1.c[0], x2.c[2]);
  fp2_mul(F.glue[2], x1.c[1], x2.c[0]);

  theta_point_t kernel[2], null;
  for (int j = 0; j < 2; j++)
    gluing_eval(kernel[j], F.glue, f, ec_pair_t{T[0][j], T[1][j]}, ec_pair_t{Tt[0][j], Tt[1][j]});
  ec_pair_t origin, origin_t{f[0].t, f[1].t};
  ec_init(origin.P1);
  ec_init(origin.P2);
  gluing_eval(null, F.glue, f, origin, origin_t);
  if (lanes != nullptr)
    walk(null, bad, lane_pairs{lanes}, F.step, n - 1, kernel, null);
  else
    walk(null, bad, scalar_pairs{}, F.step, n - 1, kernel, null);
  int index;
  const std::uint64_t split = vanishing_even_constant(index, null);
  bad |= any_zero_mask(null) | ~split;

  // Splitting: the change of coordinates for the vanishing constant, selected by masks.
  theta_split_coordinates(F.null, null, index);
  theta_product_split_curves(F.E3, F.E4, F.null);
  F.split = index;
  // A refused chain leaves zeros but n (a masked clear: only the flag tells the outcome).
  clear_unless(F, ~bad);
  F.n = n;
  F.valid = ~bad;
  return bad == 0;
}

bool theta_detail::theta_chain_eval_on(const theta_lanes_kernels* lanes, ec_pair_t* pts, int npts,
                                       const theta_chain_t& F) {
  if (F.n < 2 || F.n > THETA_CHAIN_MAX_N || npts < 0) {
    for (int m = 0; m < npts; m++) pts[m] = ec_pair_t{};
    return false;
  }
  // Two points at a time: one pair in the lanes (the second zero past the last point).
  for (int m = 0; m < npts; m += 2) {
    const int count = npts - m < 2 ? npts - m : 2;
    theta_point_t T[2] = {};
    for (int j = 0; j < count; j++) {
      ec_pair_t Pt;
      translate(Pt.P1, F.factor[0], pts[m + j].P1);
      translate(Pt.P2, F.factor[1], pts[m + j].P2);
      gluing_eval(T[j], F.glue, F.factor, pts[m + j], Pt);
    }
    if (lanes != nullptr)
      lanes->eval_steps(T, F.step, F.n - 1);
    else
      for (int j = 0; j < count; j++)
        for (int k = 0; k + 1 < F.n; k++) step_eval(T[j], F.step[k]);
    for (int j = 0; j < count; j++) {
      theta_split_coordinates(T[j], T[j], F.split);
      theta_product_split_point(pts[m + j], F.null, T[j]);
      clear_unless(pts[m + j], F.valid);
    }
  }
  return F.valid != 0;
}

bool theta_chain_compute(theta_chain_t& F, const ec_curve_t& E1, const ec_curve_t& E2,
                         const theta_kernel_t& ker, int n) {
  return theta_detail::theta_chain_compute_on(theta_detail::theta_lanes_selected(), F, E1, E2, ker, n);
}

bool theta_chain_eval(ec_pair_t* pts, int npts, const theta_chain_t& F) {
  return theta_detail::theta_chain_eval_on(theta_detail::theta_lanes_selected(), pts, npts, F);
}

bool theta_chain(ec_curve_t& E3, ec_curve_t& E4, ec_pair_t* pts, int npts, const ec_curve_t& E1,
                 const ec_curve_t& E2, const theta_kernel_t& ker, int n) {
  theta_chain_t F{};
  if (npts < 0) {
    E3 = E4 = ec_curve_t{};
    return false;
  }
  const bool ok = theta_chain_compute(F, E1, E2, ker, n);
  E3 = F.E3;
  E4 = F.E4;
  return theta_chain_eval(pts, npts, F) && ok;
}

}  // namespace iso254
