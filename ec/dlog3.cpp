// Discrete logarithm in the 3^78-torsion: two chunks of 39 trits, each solved trit by trit against
// the eight non-zero points of the 3-torsion.
#include <iso254/ec/dlog.hpp>

#include "ec/dlog_internal.hpp"
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

using dlog_detail::jac_sub_vartime;
using dlog_detail::make_tripler;
using dlog_detail::tpl_fast_vartime;
using dlog_detail::tripler_t;

namespace dlog_detail {


tripler_t make_tripler(const fp2_t& A) {
  static const fp2_t inv3 = [] {
    fp2_t t;
    fp2_set(t, 3);
    fp2_tomont(t, t);
    fp2_inv(t);
    return t;
  }();
  tripler_t tr;
  tr.a_is_zero = fp2_is_zero(A);
  fp2_mul(tr.A3, A, inv3);
  fp2_mul(tr.a, tr.A3, A);
  fp2_t one;
  fp2_set(one, 0);
  fp_mont_setone(one.re);
  fp2_sub(tr.a, one, tr.a);
  return tr;
}

void tpl_fast_vartime(jac_point_t& Q, const jac_point_t& P, const tripler_t& tr) {
  if (fp2_is_zero(P.z)) {  // vartime: public point data
    jac_init(Q);
    return;
  }
  fp2_t X, XX, YY, ZZ, YYYY, M, MM, E, EE, T, U, t;
  fp2_sqr(ZZ, P.z);
  if (tr.a_is_zero) {
    X = P.x;
  } else {
    fp2_mul(t, tr.A3, ZZ);
    fp2_add(X, P.x, t);  // x + A/3
  }
  fp2_sqr(XX, X);
  fp2_sqr(YY, P.y);
  fp2_sqr(YYYY, YY);
  fp2_sqr(t, ZZ);
  if (!tr.a_is_zero) fp2_mul(t, t, tr.a);
  fp2_add(M, XX, XX);
  fp2_add(M, M, XX);
  fp2_add(M, M, t);  // M = 3 XX + a ZZ^2
  fp2_sqr(MM, M);
  fp2_add(E, X, YY);
  fp2_sqr(E, E);
  fp2_sub(E, E, XX);
  fp2_sub(E, E, YYYY);  // 2 X YY
  fp2_add(t, E, E);
  fp2_add(E, t, E);
  fp2_add(E, E, E);     // 6 * (2 X YY) = 12 X Y^2
  fp2_sub(E, E, MM);    // E = 12 X Y^2 - M^2
  fp2_sqr(EE, E);
  fp2_add(T, YYYY, YYYY);
  fp2_add(T, T, T);
  fp2_add(T, T, T);
  fp2_add(T, T, T);     // T = 16 YYYY
  fp2_add(U, M, E);
  fp2_sqr(U, U);
  fp2_sub(U, U, MM);
  fp2_sub(U, U, EE);
  fp2_sub(U, U, T);     // U = 2 M E - T
  jac_point_t R;
  fp2_mul(R.x, X, EE);
  fp2_mul(t, YY, U);
  fp2_add(t, t, t);
  fp2_add(t, t, t);
  fp2_sub(R.x, R.x, t);
  fp2_add(R.x, R.x, R.x);
  fp2_add(R.x, R.x, R.x);  // X3 = 4 (X EE - 4 YY U)
  fp2_sub(t, T, U);
  fp2_mul(t, U, t);
  fp2_t w;
  fp2_mul(w, E, EE);
  fp2_sub(t, t, w);
  fp2_mul(R.y, P.y, t);
  fp2_add(R.y, R.y, R.y);
  fp2_add(R.y, R.y, R.y);
  fp2_add(R.y, R.y, R.y);  // Y3 = 8 Y (U (T - U) - E EE)
  fp2_add(R.z, P.z, E);
  fp2_sqr(R.z, R.z);
  fp2_sub(R.z, R.z, ZZ);
  fp2_sub(R.z, R.z, EE);   // Z3 = 2 Z E
  if (fp2_is_zero(R.z)) {  // vartime: 3P = 0
    jac_init(Q);
    return;
  }
  if (!tr.a_is_zero) {     // back to the Montgomery x: X3 - (A/3) Z3^2
    fp2_sqr(t, R.z);
    fp2_mul(t, t, tr.A3);
    fp2_sub(R.x, R.x, t);
  }
  Q = R;
}

}  // namespace dlog_detail

namespace {

constexpr int kF = 78;       // 3-power torsion exponent
constexpr int kN = 39;       // chunk length in trits
constexpr int kWindow = 19;  // floor(39 / 2)
static_assert(kN == kF / 2 && kWindow == kN / 2);

// The constants of the header, recomputed from their definitions.
struct words4 {
  std::uint64_t w[4];
};
constexpr words4 pow3(int e) {
  words4 r{{1, 0, 0, 0}};
  for (int k = 0; k < e; ++k) {
    std::uint64_t carry = 0;
    for (auto& x : r.w) {
      const std::uint64_t d = x << 1, c1 = x >> 63;
      const std::uint64_t s = d + x, c2 = s < d;
      const std::uint64_t s2 = s + carry, c3 = s2 < s;
      carry = c1 + c2 + c3;
      x = s2;
    }
  }
  return r;
}
constexpr words4 half_floor(words4 a) {
  for (int i = 0; i < 4; ++i) a.w[i] = (a.w[i] >> 1) | (i < 3 ? a.w[i + 1] << 63 : 0);
  return a;
}
constexpr bool equal4(const words4& a, const std::uint64_t* b) {
  return a.w[0] == b[0] && a.w[1] == b[1] && a.w[2] == b[2] && a.w[3] == b[3];
}
static_assert(equal4(pow3(78), THREEpF), "THREEpF must be 3^78");
static_assert(equal4(half_floor(pow3(78)), THREEpFdiv2), "THREEpFdiv2 must be (3^78 - 1)/2");
static_assert(equal4(pow3(39), THREEpE), "THREEpE must be 3^39");

// Q = [3^times]P: by TPL on the literal route, else by tpl_fast_vartime.
template <bool kReference>
void tpl_times(jac_point_t& Q, const jac_point_t& P, int times, const fp2_t& A, const tripler_t& tr) {
  Q = P;
  for (int i = 0; i < times; ++i) {
    if constexpr (kReference) {
      TPL(Q, Q, A);
    } else {
      tpl_fast_vartime(Q, Q, tr);
    }
  }
}

// The six combinations of a pair (X, Y), built as S = X + Y, S + Y, S + X, [2]S, [2]X, [2]Y.
struct combos_t {
  jac_point_t X, Y;     // (1, 0), (0, 1)
  jac_point_t XY;       // (1, 1)
  jac_point_t X2Y;      // (1, 2)
  jac_point_t X2_Y;     // (2, 1)
  jac_point_t X2_2Y;    // (2, 2)
  jac_point_t X2;       // (2, 0)
  jac_point_t Y2;       // (0, 2)
};

void build_combos(combos_t& s, const jac_point_t& X, const jac_point_t& Y, const fp2_t& A) {
  s.X = X;
  s.Y = Y;
  ADD(s.XY, X, Y, A);
  ADD(s.X2Y, s.XY, Y, A);
  ADD(s.X2_Y, s.XY, X, A);
  DBL(s.X2_2Y, s.XY, A);
  DBL(s.X2, X, A);
  DBL(s.Y2, Y, A);
}

// [u]X + [v]Y for a non-zero digit pair.
const jac_point_t& combo(const combos_t& s, int u, int v) {
  static constexpr int kIndex[3][3] = {{-1, 1, 7}, {0, 2, 3}, {6, 4, 5}};
  const jac_point_t* const all[8] = {&s.X, &s.Y, &s.XY, &s.X2Y, &s.X2_Y, &s.X2_2Y, &s.X2, &s.Y2};
  return *all[kIndex[u][v]];
}

// Compares X with the eight order-3 targets in the fixed order P1, P1 + Q1, P1 + 2Q1, 2P1,
// 2P1 + Q1, 2P1 + 2Q1, Q1, 2Q1 (given in affine form); the first match gives the digit (u, v); none
// gives (0, 0).
void compare_order3_vartime(int& u, int& v, const jac_point_t& X, const dlog_detail::affine_targets_t& t) {
  static constexpr int kDigits[8][2] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {0, 1}, {0, 2}};
  const int k = dlog_detail::match_target_vartime(t, X);
  u = k < 0 ? 0 : kDigits[k][0];
  v = k < 0 ? 0 : kDigits[k][1];
}

// The same by is_jac_equal on the projective targets (the literal route).
void compare_order3_literal_vartime(int& u, int& v, const jac_point_t& X, const combos_t& t) {
  struct target {
    const jac_point_t* pt;
    int u, v;
  };
  const target order[8] = {{&t.X, 1, 0},    {&t.XY, 1, 1},    {&t.X2Y, 1, 2}, {&t.X2, 2, 0},
                           {&t.X2_Y, 2, 1}, {&t.X2_2Y, 2, 2}, {&t.Y, 0, 1},   {&t.Y2, 0, 2}};
  for (const target& c : order) {
    if (is_jac_equal(X, *c.pt)) {  // vartime: public point data
      u = c.u;
      v = c.v;
      return;
    }
  }
  u = v = 0;
}

// Z = Z + [u]X + [v]Y by repeated additions (X first).
void add_digits(jac_point_t& Z, int u, const jac_point_t& X, int v, const jac_point_t& Y,
                const fp2_t& A) {
  for (int k = 0; k < u; ++k) ADD(Z, Z, X, A);
  for (int k = 0; k < v; ++k) ADD(Z, Z, Y, A);
}

// The trit-by-trit solve. In phase 2 a found digit (u, v) at trit i adds [3^i]([u]P0 + [v]Q0) to the
// accumulator; the reference route triples the combination of P0 and Q0 i times, the fast route
// adds T_P[38 - i] u times and T_Q[38 - i] v times (the same point from the tables, so the digits
// are the same; only the projective representative of the accumulator differs).
template <bool kReference>
void dlog_3_step_impl(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                      const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  std::uint64_t ra = 0, rb = 0;
  const jac_point_t P0 = T_P[kN - 1], Q0 = T_Q[kN - 1], Rc = R;

  // RT[i] = [3^(38-i)]R.
  jac_point_t RT[kN], Z[kWindow];
  RT[kN - 1] = Rc;
  const tripler_t tr = make_tripler(A);
  auto tri = [&](jac_point_t& q, const jac_point_t& pt) {
    if constexpr (kReference) {
      TPL(q, pt, A);
    } else {
      tpl_fast_vartime(q, pt, tr);
    }
  };
  for (int i = kN - 2; i >= 0; --i) tri(RT[i], RT[i + 1]);

  combos_t base, targets, step;
  build_combos(base, P0, Q0, A);
  build_combos(targets, T_P[0], T_Q[0], A);
  build_combos(step, T_P[1], T_Q[1], A);

  // The eight comparison targets in affine form, in the order of compare_order3_vartime.
  const jac_point_t* const tpts[8] = {&targets.X,    &targets.XY,    &targets.X2Y, &targets.X2,
                                      &targets.X2_Y, &targets.X2_2Y, &targets.Y,   &targets.Y2};
  dlog_detail::affine_targets_t tg;
  dlog_detail::affine_targets_vartime(tg, tpts, 8);

  auto compare = [&](int& cu, int& cv, const jac_point_t& X) {
    if constexpr (kReference) {
      compare_order3_literal_vartime(cu, cv, X, targets);
    } else {
      compare_order3_vartime(cu, cv, X, tg);
    }
  };

  std::uint64_t pow = 1;  // 3^i
  int u, v;

  // Trit 0.
  compare(u, v, RT[0]);
  if (u | v) {  // vartime: digit of a public logarithm
    ra += static_cast<std::uint64_t>(u);
    rb += static_cast<std::uint64_t>(v);
    Z[0] = combo(base, u, v);
    for (int j = 2; j < kWindow; ++j) {
      const jac_point_t &tp = T_P[j], &tq = T_Q[j];
      jac_point_t t;
      switch (3 * u + v) {  // vartime: digit of a public logarithm
        case 3: Z[j] = tp; break;                                  // (1, 0)
        case 1: Z[j] = tq; break;                                  // (0, 1)
        case 4: ADD(Z[j], tp, tq, A); break;                       // (1, 1)
        case 6: DBL(Z[j], tp, A); break;                           // (2, 0)
        case 2: DBL(Z[j], tq, A); break;                           // (0, 2)
        case 5: DBL(t, tq, A); ADD(Z[j], tp, t, A); break;         // (1, 2)
        case 7: DBL(t, tp, A); ADD(Z[j], t, tq, A); break;         // (2, 1)
        default: {                                                 // (2, 2)
          jac_point_t t2;
          DBL(t, tp, A);
          DBL(t2, tq, A);
          ADD(Z[j], t, t2, A);
        }
      }
    }
    jac_sub_vartime(RT[0], RT[1], combo(step, u, v), A);
  } else {
    jac_init(Z[0]);
    for (int j = 2; j < kWindow; ++j) jac_init(Z[j]);
    RT[0] = RT[1];
  }

  // Phase 1, trits 1..17: pre-tripled accumulators.
  for (int i = 1; i <= kWindow - 2; ++i) {
    pow *= 3;
    jac_point_t tmp;
    jac_sub_vartime(tmp, RT[i + 1], Z[i + 1], A);
    compare(u, v, RT[0]);
    if (u | v) {  // vartime: digit of a public logarithm
      ra += static_cast<std::uint64_t>(u) * pow;
      rb += static_cast<std::uint64_t>(v) * pow;
      add_digits(Z[0], u, T_P[kN - 1 - i], v, T_Q[kN - 1 - i], A);
      for (int j = i + 2; j < kWindow; ++j) add_digits(Z[j], u, T_P[j - i], v, T_Q[j - i], A);
      jac_sub_vartime(RT[0], tmp, combo(step, u, v), A);
    } else {
      RT[0] = tmp;
    }
  }

  // Phase 2, trits 18..37: recompute the comparison point from R by triplings. The triplings of
  // t = R - Z[0] are kept: while no digit changes Z[0], the next comparison point is one of them.
  jac_point_t chain[kN];
  int chain_len = -1;  // chain[k] = [3^k]t for k = 0..chain_len
  for (int i = kWindow - 1; i <= kN - 2; ++i) {
    pow *= 3;
    compare(u, v, RT[0]);
    if (u | v) {  // vartime: digit of a public logarithm
      ra += static_cast<std::uint64_t>(u) * pow;
      rb += static_cast<std::uint64_t>(v) * pow;
      if constexpr (kReference) {
        jac_point_t D;
        tpl_times<true>(D, combo(base, u, v), i, A, tr);
        ADD(Z[0], Z[0], D, A);
      } else {
        add_digits(Z[0], u, T_P[kN - 1 - i], v, T_Q[kN - 1 - i], A);
      }
    }
    const int need = kN - 2 - i;
    if ((u | v) || chain_len < need) {  // vartime: digit of a public logarithm
      jac_sub_vartime(chain[0], Rc, Z[0], A);
      for (int k = 1; k <= need; ++k) tri(chain[k], chain[k - 1]);
      chain_len = need;
    }
    RT[0] = chain[need];
  }

  // Trit 38.
  pow *= 3;
  compare(u, v, RT[0]);
  ra += static_cast<std::uint64_t>(u) * pow;
  rb += static_cast<std::uint64_t>(v) * pow;
  da = ra;
  db = rb;
}

}  // namespace

void ec_dlog_3_step(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                    const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A) {
  dlog_3_step_impl<false>(da, db, R, T_P, T_Q, A);
}

void dlog_detail::ec_dlog_3_step_reference_vartime(std::uint64_t& da, std::uint64_t& db,
                                                   const jac_point_t& R, const jac_point_t* T_P,
                                                   const jac_point_t* T_Q, const fp2_t& A) {
  dlog_3_step_impl<true>(da, db, R, T_P, T_Q, A);
}

void ec_dlog_3(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
               const ec_curve_t& E) {
  for (int i = 0; i < 4; ++i) a[i] = b[i] = 0;

  dlog_detail::lifted_t L;
  dlog_detail::lift_basis_vartime(L, B, R, E);
  const fp2_t& A = L.A;

  const tripler_t tr = make_tripler(A);
  // T_X[k] = [3^(77-k)]X for X = P, Q.
  jac_point_t TP[kF], TQ[kF];
  TP[kF - 1] = L.P;
  TQ[kF - 1] = L.Q;
  for (int k = kF - 2; k >= 0; --k) {
    tpl_fast_vartime(TP[k], TP[k + 1], tr);
    tpl_fast_vartime(TQ[k], TQ[k + 1], tr);
  }

  // Chunk 0 (trits 0..38).
  jac_point_t V;
  std::uint64_t d0a, d0b, d1a, d1b;
  tpl_times<false>(V, L.R, kN, A, tr);
  ec_dlog_3_step(d0a, d0b, V, TP, TQ, A);

  // Chunk 1 (trits 39..77): R - [d0a]P - [d0b]Q = [3^39]([a1]P + [b1]Q).
  DBLMUL(V, L.P, d0a, L.Q, d0b, A);
  jac_sub_vartime(V, L.R, V, A);
  ec_dlog_3_step(d1a, d1b, V, TP, TQ, A);

  // a = d0a + 3^39 d1a, b likewise.
  const std::uint64_t d1a_w[2] = {d1a, 0}, d1b_w[2] = {d1b, 0};
  mp_mul2(a, THREEpE, d1a_w);
  mp_mul2(b, THREEpE, d1b_w);
  const std::uint64_t d0a_w[4] = {d0a, 0, 0, 0}, d0b_w[4] = {d0b, 0, 0, 0};
  dlog_detail::mp_add4(a, a, d0a_w);
  dlog_detail::mp_add4(b, b, d0b_w);

  // Canonical form: of +-(a, b) mod 3^78 keep a <= (3^78 - 1)/2, and b <= (3^78 - 1)/2 if a = 0.
  if (dlog_detail::mp_cmp4_vartime(a, THREEpFdiv2) > 0) {  // vartime: public scalars
    dlog_detail::mp_sub4(a, THREEpF, a);
    if (!dlog_detail::mp_is_zero4(b)) dlog_detail::mp_sub4(b, THREEpF, b);
  } else if (dlog_detail::mp_is_zero4(a) && dlog_detail::mp_cmp4_vartime(b, THREEpFdiv2) > 0) {
    dlog_detail::mp_sub4(b, THREEpF, b);
  }
}

}  // namespace iso254
