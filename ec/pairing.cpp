// The Weil pairing and the reduced Tate pairing on the 2^e- and 3^e-torsion, by cubical arithmetic
// on the Kummer line (ec/pairing_internal.hpp states the arithmetic; the glossary cites it).
//
// Why these ratios. In cubical arithmetic with lifts P~, Q~, (P - Q)~, [n]P~ = l_P (1 : 0) and
// [n]P~ + Q~ = l_PQ Q~, and l_PQ / l_P is the Tate pairing of (P, Q); on the Kummer line, whose
// coordinates are those of twice the point at infinity, it comes out squared. For odd n the square
// root is the power (n + 1)/2. For n = 2^e the square loses the sign, so the 2-power loop stops one
// doubling short: the Miller function of 2^e is that of 2^(e-1) squared times the vertical line
// x - x(U) through U = [2^(e-1)]P, and the cubical ratio at step e - 1 is that squared function up
// to squares, which the exponent (p^2 - 1)/2^e, even, does not see. The lifts must then be square
// multiples of the affine ones: P and P - Q enter as (XZ : Z^2), the difference Q as 1/x(Q).
//
// Points where a difference is O or (0, 0) (Q = O or (0, 0) for the 2-power loop; P = O, Q or
// P - Q in {O, (0, 0)} for the 3-power ladder), and Q = U, where the ratio is 0/0, have known
// pairings: 1, or for Q = (0, 0) and the full order 2^126 the sign -1 when U is neither O nor
// (0, 0) (t(P, T) = e_2(U, T) there). The loops run on whatever the masked inputs give and the
// known value is selected at the end.
#include <iso254/ec/pairing.hpp>

#include <cstddef>
#include <cstdint>

#include "ec/pairing_internal.hpp"
#include "ec/shared/xonly.hpp"
#include "ec/xonly_internal.hpp"
#include "gf/shared/ct.hpp"
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include <iso254/verify.hpp>

namespace iso254 {

using gf_detail::fp2_select;
using gf_detail::fp2_zero_mask;

namespace ec_detail {

namespace {

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

constexpr u128 pow3(int e) {
  u128 r = 1;
  for (int i = 0; i < e; i++) r *= 3;
  return r;
}

// x^-1 mod 2^128 for odd x (Newton's iteration; x is its own inverse mod 8).
constexpr u128 inverse_mod_2_128(u128 x) {
  u128 y = x;
  for (int i = 0; i < 6; i++) y *= 2 - x * y;
  return y;
}

// a^-1 mod m (extended Euclid; a and m below 2^125 and coprime).
constexpr u128 inverse_mod(u128 a, u128 m) {
  i128 t = 0, nt = 1;
  u128 r = m, nr = a;
  while (nr != 0) {
    const u128 q = r / nr;
    const i128 tt = t - static_cast<i128>(q) * nt;
    t = nt;
    nt = tt;
    const u128 rr = r - q * nr;
    r = nr;
    nr = rr;
  }
  return t < 0 ? static_cast<u128>(t + static_cast<i128>(m)) : static_cast<u128>(t);
}

// a b mod m for a, b < m < 2^124.
constexpr u128 mul_mod(u128 a, u128 b, u128 m) {
  u128 r = 0;
  for (int i = 127; i >= 0; i--) {
    r = (r + r) % m;
    if ((b >> i) & 1) r = (r + a) % m;
  }
  return r;
}

constexpr u128 N2 = u128(1) << EC_PAIRING_MAX_E2;
constexpr u128 N3 = pow3(EC_PAIRING_MAX_E3);
constexpr u128 M2 = pow3(78) * 13;                      // (p + 1)/2^126
constexpr u128 M3 = (u128(1) << 126) % N3 * 13 % N3;  // (p + 1)/3^78 mod 3^78

// The Weil pairing of the full orders from the reduced Tate pairing: t = e^(-M) with M = (p + 1)/n,
// so e = t^K2 for n = 2^126, and e = (t^2)^K3 with K3 = -M^-1 (n + 1)/2 mod n for n = 3^78 (the
// ladder gives t^2).
constexpr u128 K2 = (N2 - (inverse_mod_2_128(M2) & (N2 - 1))) & (N2 - 1);
constexpr u128 K3 = mul_mod((N3 - inverse_mod(M3, N3)) % N3, (N3 + 1) / 2, N3);
static_assert(((M2 * K2 + 1) & (N2 - 1)) == 0, "K2 = -M2^-1 mod 2^126");
static_assert(mul_mod(mul_mod(M3, K3, N3), 2, N3) == N3 - 1, "2 K3 = -M3^-1 mod 3^78");

constexpr std::uint64_t K2_WORDS[2] = {static_cast<std::uint64_t>(K2),
                                       static_cast<std::uint64_t>(K2 >> 64)};
constexpr std::uint64_t K3_WORDS[2] = {static_cast<std::uint64_t>(K3),
                                       static_cast<std::uint64_t>(K3 >> 64)};

constexpr int bit_length(u128 x) {
  int n = 0;
  for (; x != 0; x >>= 1) n++;
  return n;
}

inline void sqr_n1_times(fp2_t& c, int times, const norm_one_consts_t& k) {
  for (int i = 0; i < times; i++) norm_one_sqr(c, c, k);
}

inline void cube_n1_times(fp2_t& c, int times, const norm_one_consts_t& k) {
  for (int i = 0; i < times; i++) norm_one_cube(c, c, k);
}

// c = g^13 = ((g^2 g)^2)^2 g.
inline void pow13_n1(fp2_t& c, const fp2_t& g, const norm_one_consts_t& k) {
  fp2_t t;
  norm_one_sqr(t, g, k);
  fp2_mul(t, t, g);
  sqr_n1_times(t, 2, k);
  fp2_mul(c, t, g);
}

}  // namespace

void loop_2(ec_point_t& D, ec_point_t* S, const fp2_t* z, std::size_t count, int steps,
            const fp2_t& a24n) {
  for (int i = 0; i < steps; i++) {
    sum_diff_t d;
    sum_diff(d, D);
    for (std::size_t j = 0; j < count; j++) {
      sum_diff_t s;
      sum_diff(s, S[j]);
      cubical_add(S[j], s, d, z[j]);
    }
    cubical_dbl(D, d, a24n);
  }
}

void ratio_2(fp2_t& num, fp2_t& den, const ec_point_t& D, const ec_point_t& S, const fp2_t& z) {
  fp2_t zx, n;
  fp2_mul(zx, z, D.x);
  fp2_sub(n, D.z, zx);  // (x(Q) Z_D - X_D)/x(Q)
  fp2_select(num, n, zx, fp2_zero_mask(D.z));
  fp2_mul(den, z, S.z);
}

void loop_3(ec_point_t& D0, ec_point_t* S, const fp2_t& xP, const fp2_t& zP, const fp2_t* xQ,
            const fp2_t* zQ, const fp2_t* zPQ, std::size_t count, int e, const fp2_t& a24n) {
  const u128 n = pow3(e);
  ec_point_t D1;
  sum_diff_t a, b;
  D0.x = xP;
  fp2_set_one(D0.z);
  sum_diff(a, D0);
  cubical_dbl(D1, a, a24n);
  for (std::size_t j = 0; j < count; j++) {  // P + Q
    ec_point_t Qj;
    Qj.x = xQ[j];
    fp2_set_one(Qj.z);
    sum_diff(b, Qj);
    cubical_add(S[j], a, b, zPQ[j]);
  }
  // D0 = [k]P, D1 = [k + 1]P, S[j] = [k]P + Q[j]; the bits of n are public.
  for (int i = bit_length(n) - 2; i >= 0; i--) {
    const bool bit = (n >> i) & 1;
    sum_diff(a, D0);
    sum_diff(b, D1);
    const sum_diff_t& moved = bit ? b : a;  // the point S[j] is added to and the one doubled
    for (std::size_t j = 0; j < count; j++) {
      sum_diff_t s;
      sum_diff(s, S[j]);
      cubical_add(S[j], s, moved, bit ? zPQ[j] : zQ[j]);  // difference P - Q[j] or Q[j]
    }
    cubical_add(bit ? D0 : D1, b, a, zP);
    cubical_dbl(bit ? D1 : D0, moved, a24n);
  }
}

void ratio_3(fp2_t& num, fp2_t& den, const ec_point_t& D0, const ec_point_t& S, const fp2_t& xQ) {
  num = S.x;
  fp2_mul(den, xQ, D0.x);
}

void norm_one_pow(fp2_t& c, const fp2_t& a, const std::uint64_t* k, int kbits) {
  const norm_one_consts_t consts;
  fp2_t table[16];
  fp2_set_one(table[0]);
  table[1] = a;
  for (int i = 2; i < 16; i++) {
    if (i % 2 == 0) {
      norm_one_sqr(table[i], table[i / 2], consts);
    } else {
      fp2_mul(table[i], table[i - 1], a);
    }
  }
  const auto digit = [k](int i) { return static_cast<unsigned>((k[i / 64] >> (i % 64)) & 15); };
  const int top = (kbits + 3) / 4 * 4 - 4;
  fp2_t r = table[digit(top)];
  for (int i = top - 4; i >= 0; i -= 4) {
    sqr_n1_times(r, 4, consts);
    if (digit(i) != 0) fp2_mul(r, r, table[digit(i)]);  // the exponent is public
  }
  c = r;
}

void norm_one_ratio(fp2_t* g, const fp2_t* num, const fp2_t* den, std::size_t count) {
  fp2_t w[EC_PAIRING_BLOCK] = {}, inv[EC_PAIRING_BLOCK];
  for (std::size_t j = 0; j < count; j++) {
    fp2_t c;
    fp2_frob(c, den[j]);
    fp2_mul(w[j], num[j], c);
  }
  fp2_inv_batch(inv, w, count);
  for (std::size_t j = 0; j < count; j++) {
    fp2_t c;
    fp2_frob(c, w[j]);
    fp2_mul(g[j], c, inv[j]);
  }
}

void tate_power_2(fp2_t& t, const fp2_t& g, int e) {
  const norm_one_consts_t k;
  fp2_t r;
  pow13_n1(r, g, k);
  cube_n1_times(r, EC_PAIRING_MAX_E3, k);
  sqr_n1_times(r, EC_PAIRING_MAX_E2 - e, k);
  t = r;
}

void tate_square_power_3(fp2_t& t, const fp2_t& g, int e) {
  const norm_one_consts_t k;
  fp2_t r;
  pow13_n1(r, g, k);
  sqr_n1_times(r, EC_PAIRING_MAX_E2, k);
  cube_n1_times(r, EC_PAIRING_MAX_E3 - e, k);
  t = r;
}

void tate_power_3(fp2_t& t, const fp2_t& g, int e) {
  const norm_one_consts_t k;
  fp2_t a, b;
  pow13_n1(a, g, k);
  sqr_n1_times(a, EC_PAIRING_MAX_E2 - 1, k);
  cube_n1_times(a, EC_PAIRING_MAX_E3 - e, k);
  b = a;
  cube_n1_times(b, e, k);
  fp2_mul(t, a, b);
}

}  // namespace ec_detail

namespace {

using namespace ec_detail;

using ec_detail::curve_to_a24;
using ec_detail::is_null_point;

constexpr bool e2_in_range(int e) { return e >= 1 && e <= EC_PAIRING_MAX_E2; }
constexpr bool e3_in_range(int e) { return e >= 1 && e <= EC_PAIRING_MAX_E3; }

void set_zero(fp2_t* t, std::size_t count) {
  for (std::size_t j = 0; j < count; j++) fp2_set(t[j], 0);
}

// (XZ : Z^2), a square multiple of (x : 1).
ec_point_t square_lift(const ec_point_t& P) {
  ec_point_t L;
  fp2_mul(L.x, P.x, P.z);
  fp2_sqr(L.z, P.z);
  return L;
}

// out = 1 where one is all ones, -1 where minus is (one wins), t elsewhere.
void select_known(fp2_t& out, const fp2_t& t, std::uint64_t one, std::uint64_t minus) {
  fp2_t u, m;
  fp2_set_one(u);
  fp2_neg(m, u);
  fp2_select(out, t, m, minus);
  fp2_select(out, out, u, one);
}

// ---- The checked mode's view of the preconditions (variable time; compiled away otherwise). ----

// True iff D is x(P - Q) or x(P + Q) on E: the root of the x-only relation
//   C (X_P Z_Q - X_Q Z_P)^2 X_D^2 - 2 (C (X_P X_Q + Z_P Z_Q)(X_P Z_Q + X_Q Z_P)
//   + 2 A X_P X_Q Z_P Z_Q) X_D Z_D + C (X_P X_Q - Z_P Z_Q)^2 Z_D^2 = 0.
[[maybe_unused]] bool is_difference_vartime(const ec_point_t& P, const ec_point_t& Q, const ec_point_t& D,
                           const ec_curve_t& E) {
  fp2_t a, b, c, t, u, r;
  fp2_mul(t, P.x, Q.z);
  fp2_mul(u, Q.x, P.z);
  fp2_sub(a, t, u);
  fp2_sqr(a, a);
  fp2_mul(a, a, E.C);
  fp2_mul(a, a, D.x);
  fp2_mul(a, a, D.x);  // C (X_P Z_Q - X_Q Z_P)^2 X_D^2
  fp2_add(b, t, u);
  fp2_mul(t, P.x, Q.x);
  fp2_mul(u, P.z, Q.z);
  fp2_sub(c, t, u);
  fp2_add(r, t, u);
  fp2_mul(b, b, r);
  fp2_mul(b, b, E.C);
  fp2_mul(t, t, u);
  fp2_mul(t, t, E.A);
  fp2_add(t, t, t);
  fp2_add(b, b, t);
  fp2_add(b, b, b);
  fp2_mul(b, b, D.x);
  fp2_mul(b, b, D.z);  // 2 (...) X_D Z_D
  fp2_sqr(c, c);
  fp2_mul(c, c, E.C);
  fp2_mul(c, c, D.z);
  fp2_mul(c, c, D.z);  // C (X_P X_Q - Z_P Z_Q)^2 Z_D^2
  fp2_sub(a, a, b);
  fp2_add(a, a, c);
  return fp2_is_zero(a);
}

// True iff [l^e]P = O (l = 2 or 3) on E.
[[maybe_unused]] bool killed_by_vartime(const ec_point_t& P, int l, int e, const ec_curve_t& E) {
  ec_curve_a24_t A24;
  curve_to_a24(A24, E);
  ec_point_t R = P;
  for (int i = 0; i < e; i++) {
    if (l == 2) {
      ec_detail::dbl_a24(R, R, A24);
    } else {
      xTPL(R, R, A24);
    }
  }
  return fp2_is_zero(R.z);
}

// The inputs every pairing routine checks: a non-singular curve, no (0 : 0) record, PQ a
// difference of P and Q, and P killed by l^e.
void verify_common(const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ, int l, int e,
                   const ec_curve_t& E, const char* name) {
  static_cast<void>(P);
  static_cast<void>(Q);
  static_cast<void>(PQ);
  static_cast<void>(l);
  static_cast<void>(e);
  static_cast<void>(E);
  static_cast<void>(name);
  ISO254_VERIFY_CHECK(ec_curve_is_well_formed_vartime(E), name);
  ISO254_VERIFY_CHECK(!is_null_point(P) && !is_null_point(Q) && !is_null_point(PQ), name);
  ISO254_VERIFY_CHECK(is_difference_vartime(P, Q, PQ, E), name);
  ISO254_VERIFY_CHECK(killed_by_vartime(P, l, e, E), name);
}

void verify_tate(const ec_point_t& P, const ec_point_t* Q, const ec_point_t* PQ, std::size_t count,
                 int l, int e, const ec_curve_t& E) {
  const char* name = l == 2 ? "ec_tate_pairing_2: input outside the contract (see pairing.hpp)"
                            : "ec_tate_pairing_3: input outside the contract (see pairing.hpp)";
  for (std::size_t j = 0; j < count; j++) {
    verify_common(P, Q[j], PQ[j], l, e, E, name);
    ISO254_VERIFY_CHECK(ec_point_is_on_curve_vartime(Q[j], E), name);
  }
}

void verify_weil(const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ, int l, int e,
                 const ec_curve_t& E) {
  const char* name = l == 2 ? "ec_weil_pairing_2: input outside the contract (see pairing.hpp)"
                            : "ec_weil_pairing_3: input outside the contract (see pairing.hpp)";
  verify_common(P, Q, PQ, l, e, E, name);
  ISO254_VERIFY_CHECK(killed_by_vartime(Q, l, e, E), name);
}

// ---- The 2-power pairings. ----

// a24n = a24 / c24 and, in inv[1..count], the inverses of x[0..count); c24 is 4C.
void normalise(fp2_t& a24n, fp2_t* inv, const fp2_t* x, std::size_t count, const ec_curve_t& E) {
  ec_curve_a24_t A24;
  curve_to_a24(A24, E);
  fp2_t in[3 * EC_PAIRING_BLOCK + 3];
  in[0] = A24.z;
  for (std::size_t j = 0; j < count; j++) in[j + 1] = x[j];
  fp2_inv_batch(inv, in, count + 1);
  fp2_mul(a24n, A24.x, inv[0]);
}

// One block (count <= EC_PAIRING_BLOCK) of Tate pairings t[j] = t_n(P, Q[j]), n = 2^e.
void tate_2_block(fp2_t* t, const ec_point_t& P, const ec_point_t* Q, const ec_point_t* PQ,
                  std::size_t count, int e, const ec_curve_t& E) {
  fp2_t x[EC_PAIRING_BLOCK], inv[EC_PAIRING_BLOCK + 1], z[EC_PAIRING_BLOCK], a24n;
  for (std::size_t j = 0; j < count; j++) x[j] = Q[j].x;
  normalise(a24n, inv, x, count, E);
  ec_point_t D = square_lift(P), S[EC_PAIRING_BLOCK];
  for (std::size_t j = 0; j < count; j++) {
    fp2_mul(z[j], Q[j].z, inv[j + 1]);
    S[j] = square_lift(PQ[j]);
  }
  loop_2(D, S, z, count, e - 1, a24n);
  fp2_t num[EC_PAIRING_BLOCK], den[EC_PAIRING_BLOCK], g[EC_PAIRING_BLOCK];
  for (std::size_t j = 0; j < count; j++) ratio_2(num[j], den[j], D, S[j], z[j]);
  norm_one_ratio(g, num, den, count);
  // U = [2^(e-1)]P is D: for Q = (0, 0) and n = 2^126 the pairing is -1 iff U is not O or (0, 0).
  const std::uint64_t p_inf = fp2_zero_mask(P.z);
  const std::uint64_t u_general =
      e == EC_PAIRING_MAX_E2 ? ~(fp2_zero_mask(D.x) | fp2_zero_mask(D.z)) : 0;
  for (std::size_t j = 0; j < count; j++) {
    const std::uint64_t q_inf = fp2_zero_mask(Q[j].z);
    const std::uint64_t q_zero = fp2_zero_mask(Q[j].x) & ~q_inf;
    const std::uint64_t unknown = fp2_zero_mask(num[j]) | fp2_zero_mask(den[j]);
    fp2_t r;
    tate_power_2(r, g[j], e);
    select_known(t[j], r, p_inf | q_inf | (q_zero & ~u_general) | (unknown & ~q_zero),
                 q_zero & u_general);
  }
}

// The 2-power Weil pairing from two loops (e < 126).
void weil_2_loops(fp2_t& w, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ, int e,
                  const ec_curve_t& E) {
  fp2_t x[2] = {P.x, Q.x}, inv[3], a24n, zP, zQ;
  normalise(a24n, inv, x, 2, E);
  fp2_mul(zP, P.z, inv[1]);
  fp2_mul(zQ, Q.z, inv[2]);
  // D starts at Z_P Z_Q (x : 1) in both loops, S at the given PQ, so the two ratios have the same
  // lifts and their quotient is the pairing itself.
  ec_point_t DA, DB, SA = PQ, SB = PQ;
  fp2_mul(DA.x, P.x, Q.z);
  fp2_mul(DA.z, P.z, Q.z);
  fp2_mul(DB.x, Q.x, P.z);
  DB.z = DA.z;
  loop_2(DA, &SA, &zQ, 1, e - 1, a24n);
  loop_2(DB, &SB, &zP, 1, e - 1, a24n);
  fp2_t na, da, nb, db, r;
  ratio_2(na, da, DA, SA, zQ);
  ratio_2(nb, db, DB, SB, zP);
  fp2_mul(r, da, nb);
  fp2_inv(r);
  fp2_mul(r, r, na);
  fp2_mul(r, r, db);
  // e(P, (0, 0)) = -1 iff [2^(e-1)]P is neither O nor (0, 0), and e((0, 0), Q) likewise.
  const std::uint64_t p_inf = fp2_zero_mask(P.z), q_inf = fp2_zero_mask(Q.z);
  const std::uint64_t p_zero = fp2_zero_mask(P.x) & ~p_inf, q_zero = fp2_zero_mask(Q.x) & ~q_inf;
  const std::uint64_t a_general = ~(fp2_zero_mask(DA.x) | fp2_zero_mask(DA.z));
  const std::uint64_t b_general = ~(fp2_zero_mask(DB.x) | fp2_zero_mask(DB.z));
  const std::uint64_t unknown =
      fp2_zero_mask(na) | fp2_zero_mask(da) | fp2_zero_mask(nb) | fp2_zero_mask(db);
  const std::uint64_t minus =
      ~p_inf & ~q_inf & ((p_zero & ~q_zero & b_general) | (q_zero & ~p_zero & a_general));
  const std::uint64_t special = p_inf | q_inf | p_zero | q_zero | unknown;
  select_known(w, r, special & ~minus, minus);
}

// ---- The 3-power pairings. ----

// One block of Tate pairings, or their squares (square = true: the norm-one ratio is raised to
// (p + 1)/n only, giving t_n(P, Q[j])^2).
void tate_3_block(fp2_t* t, const ec_point_t& P, const ec_point_t* Q, const ec_point_t* PQ,
                  std::size_t count, int e, const ec_curve_t& E, bool square) {
  fp2_t x[3 * EC_PAIRING_BLOCK + 2], inv[3 * EC_PAIRING_BLOCK + 3], a24n;
  x[0] = P.x;
  x[1] = P.z;
  for (std::size_t j = 0; j < count; j++) {
    x[2 + 3 * j] = Q[j].x;
    x[3 + 3 * j] = Q[j].z;
    x[4 + 3 * j] = PQ[j].x;
  }
  normalise(a24n, inv, x, 3 * count + 2, E);
  fp2_t xP, zP, xQ[EC_PAIRING_BLOCK], zQ[EC_PAIRING_BLOCK], zPQ[EC_PAIRING_BLOCK];
  fp2_mul(zP, P.z, inv[1]);
  fp2_mul(xP, P.x, inv[2]);
  for (std::size_t j = 0; j < count; j++) {
    fp2_mul(zQ[j], Q[j].z, inv[3 + 3 * j]);
    fp2_mul(xQ[j], Q[j].x, inv[4 + 3 * j]);
    fp2_mul(zPQ[j], PQ[j].z, inv[5 + 3 * j]);
  }
  ec_point_t D0, S[EC_PAIRING_BLOCK];
  loop_3(D0, S, xP, zP, xQ, zQ, zPQ, count, e, a24n);
  const std::uint64_t p_inf = fp2_zero_mask(P.z);
  fp2_t num[EC_PAIRING_BLOCK], den[EC_PAIRING_BLOCK], g[EC_PAIRING_BLOCK];
  for (std::size_t j = 0; j < count; j++) ratio_3(num[j], den[j], D0, S[j], xQ[j]);
  norm_one_ratio(g, num, den, count);
  for (std::size_t j = 0; j < count; j++) {
    const std::uint64_t special = p_inf | fp2_zero_mask(Q[j].x) | fp2_zero_mask(Q[j].z) |
                                  fp2_zero_mask(PQ[j].x) | fp2_zero_mask(PQ[j].z);
    fp2_t r;
    if (square) {
      tate_square_power_3(r, g[j], e);
    } else {
      tate_power_3(r, g[j], e);
    }
    select_known(t[j], r, special, 0);
  }
}

// The square of the 3-power Weil pairing from two ladders (e < 78), as the quotient of the ratios.
void weil_3_square(fp2_t& w2, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
                   int e, const ec_curve_t& E) {
  fp2_t x[5] = {P.x, P.z, Q.x, Q.z, PQ.x}, inv[6], a24n, xP, zP, xQ, zQ, zPQ;
  normalise(a24n, inv, x, 5, E);
  fp2_mul(zP, P.z, inv[1]);
  fp2_mul(xP, P.x, inv[2]);
  fp2_mul(zQ, Q.z, inv[3]);
  fp2_mul(xQ, Q.x, inv[4]);
  fp2_mul(zPQ, PQ.z, inv[5]);
  ec_point_t DA, SA, DB, SB;
  loop_3(DA, &SA, xP, zP, &xQ, &zQ, &zPQ, 1, e, a24n);
  loop_3(DB, &SB, xQ, zQ, &xP, &zP, &zPQ, 1, e, a24n);
  const std::uint64_t one =
      fp2_zero_mask(P.z) | fp2_zero_mask(Q.z) | fp2_zero_mask(PQ.z) | fp2_zero_mask(PQ.x);
  fp2_t na, da, nb, db, r;
  ratio_3(na, da, DA, SA, xQ);
  ratio_3(nb, db, DB, SB, xP);
  fp2_mul(r, da, nb);
  fp2_inv(r);
  fp2_mul(r, r, na);
  fp2_mul(r, r, db);
  select_known(w2, r, one, 0);
}

template <class Block>
bool multi(fp2_t* t, std::size_t count, bool in_range, Block block) {
  if (!in_range) {
    set_zero(t, count);
    return false;
  }
  for (std::size_t j = 0; j < count; j += EC_PAIRING_BLOCK) {
    const std::size_t m = count - j < EC_PAIRING_BLOCK ? count - j : EC_PAIRING_BLOCK;
    block(t + j, j, m);
  }
  return true;
}

}  // namespace

bool ec_tate_pairing_2(fp2_t& t, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
                       int e, const ec_curve_t& E) {
  return ec_tate_pairing_2_multi(&t, P, &Q, &PQ, 1, e, E);
}

bool ec_tate_pairing_3(fp2_t& t, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
                       int e, const ec_curve_t& E) {
  return ec_tate_pairing_3_multi(&t, P, &Q, &PQ, 1, e, E);
}

bool ec_tate_pairing_2_multi(fp2_t* t, const ec_point_t& P, const ec_point_t* Q,
                             const ec_point_t* PQ, std::size_t count, int e, const ec_curve_t& E) {
  return multi(t, count, e2_in_range(e), [&](fp2_t* out, std::size_t j, std::size_t m) {
    verify_tate(P, Q + j, PQ + j, m, 2, e, E);
    tate_2_block(out, P, Q + j, PQ + j, m, e, E);
  });
}

bool ec_tate_pairing_3_multi(fp2_t* t, const ec_point_t& P, const ec_point_t* Q,
                             const ec_point_t* PQ, std::size_t count, int e, const ec_curve_t& E) {
  return multi(t, count, e3_in_range(e), [&](fp2_t* out, std::size_t j, std::size_t m) {
    verify_tate(P, Q + j, PQ + j, m, 3, e, E);
    tate_3_block(out, P, Q + j, PQ + j, m, e, E, false);
  });
}

bool ec_weil_pairing_2(fp2_t& w, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
                       int e, const ec_curve_t& E) {
  if (!e2_in_range(e)) {
    fp2_set(w, 0);
    return false;
  }
  verify_weil(P, Q, PQ, 2, e, E);
  if (e == EC_PAIRING_MAX_E2) {
    fp2_t t;
    tate_2_block(&t, P, &Q, &PQ, 1, e, E);
    norm_one_pow(w, t, K2_WORDS, EC_PAIRING_MAX_E2);
  } else {
    weil_2_loops(w, P, Q, PQ, e, E);
  }
  return true;
}

bool ec_weil_pairing_3(fp2_t& w, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
                       int e, const ec_curve_t& E) {
  if (!e3_in_range(e)) {
    fp2_set(w, 0);
    return false;
  }
  verify_weil(P, Q, PQ, 3, e, E);
  fp2_t w2;
  if (e == EC_PAIRING_MAX_E3) {
    tate_3_block(&w2, P, &Q, &PQ, 1, e, E, true);  // t^2
    norm_one_pow(w, w2, K3_WORDS, bit_length(N3));
  } else {
    weil_3_square(w2, P, Q, PQ, e, E);
    const u128 h = (pow3(e) + 1) / 2;
    const std::uint64_t hw[2] = {static_cast<std::uint64_t>(h), static_cast<std::uint64_t>(h >> 64)};
    norm_one_pow(w, w2, hw, bit_length(h));
  }
  return true;
}

}  // namespace iso254
