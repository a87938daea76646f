// Kani's embedding of a one-dimensional isogeny into a (2,2)-chain (iso254/theta/kani.hpp).
#include <iso254/theta/kani.hpp>

#include <cmath>
#include <cstdint>

#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/isogeny/chain.hpp>

#include "ec/shared/xonly.hpp"
#include "theta/theta_ops.hpp"

namespace iso254 {

namespace {

__extension__ typedef unsigned __int128 u128;

// w = 2v or -2v as an EC_ENDO_WORDS-word two's complement integer (v < 2^63).
void set_doubled(std::uint64_t w[EC_ENDO_WORDS], std::uint64_t v, bool negative) {
  const std::uint64_t d = v << 1;
  const std::uint64_t fill = negative ? ~std::uint64_t{0} : 0;
  w[0] = negative ? ~d + 1 : d;
  for (int i = 1; i < EC_ENDO_WORDS; i++) w[i] = fill;
  if (negative && d == 0)
    for (int i = 1; i < EC_ENDO_WORDS; i++) w[i] = 0;
}

// alpha = a + s b i (s = +-1), as (2a + 2sb i)/2.
ec_endo_t gaussian(std::uint64_t a, std::uint64_t b, bool conjugate) {
  ec_endo_t alpha{};
  set_doubled(alpha.a, a, false);
  set_doubled(alpha.b, b, conjugate);
  return alpha;
}

// x = 2^k as four words.
void power_of_two(std::uint64_t x[4], int k) {
  for (int i = 0; i < 4; i++) x[i] = 0;
  x[k / 64] = std::uint64_t{1} << (k % 64);
}

// floor(sqrt(v)) for v < 2^62.
std::uint64_t isqrt(std::uint64_t v) {
  std::uint64_t x = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
  while (x * x > v) x--;
  while ((x + 1) * (x + 1) <= v) x++;
  return x;
}

}  // namespace

bool theta_kani_params_vartime(int& n, std::uint64_t& a, std::uint64_t& b, std::uint64_t q) {
  n = 0;
  a = b = 0;
  if ((q & 1) == 0 || q >= (std::uint64_t{1} << 46)) return false;
  for (int m = 1; m <= 48; m++) {
    const std::uint64_t N = std::uint64_t{1} << m;
    if (N <= q) continue;  // vartime: public search
    const std::uint64_t r = N - q;
    for (std::uint64_t x = isqrt(r); 2 * x * x >= r; x--) {  // a >= b: a^2 >= r / 2
      const std::uint64_t y = isqrt(r - x * x);
      if (y * y == r - x * x) {
        n = m;
        a = x;
        b = y;
        return true;
      }
    }
  }
  return false;
}

bool theta_kani_embed(theta_kani_t& K, const ec_curve_t& C, const ec_basis_t& psi_basis,
                      std::uint64_t a, std::uint64_t b, int n) {
  K = theta_kani_t{};
  if (n < 2 || n > THETA_CHAIN_MAX_N || a >= (std::uint64_t{1} << 62) ||
      b >= (std::uint64_t{1} << 62))
    return false;
  const u128 r = u128{a} * a + u128{b} * b;
  if ((r & 1) == 0) return false;
  ec_matrix_t M{};
  if (!ec_endo_matrix_2(M, gaussian(a, b, true))) return false;  // sigma^ = a - b i

  // Coefficients on the shipped basis: P = s P0, Q = s Q0 with s = 2^(124 - n); T1's first part
  // sigma^((1 + c 2^n) P) with c = -r mod 4, i.e. coefficient s + c 2^124.
  const std::uint64_t c = (4 - static_cast<std::uint64_t>(r & 3)) & 3;
  std::uint64_t s[4], x1[4], zero[4] = {0, 0, 0, 0}, minus_s[4];
  power_of_two(s, 124 - n);
  for (int i = 0; i < 4; i++) x1[i] = s[i];
  x1[1] += c << 60;  // c 2^124
  // -s mod 2^126 = 2^126 - s.
  std::uint64_t borrow = 0;
  std::uint64_t two126[4] = {0, std::uint64_t{1} << 62, 0, 0};
  for (int i = 0; i < 4; i++) {
    const u128 d = u128{two126[i]} - s[i] - borrow;
    minus_s[i] = static_cast<std::uint64_t>(d);
    borrow = static_cast<std::uint64_t>(d >> 64) & 1;
  }
  ec_endo_eval_2(K.ker.K1.P, M, x1, zero);
  ec_endo_eval_2(K.ker.K1.Q, M, zero, s);
  ec_endo_eval_2(K.ker.K1.PQ, M, x1, minus_s);
  K.ker.K2 = psi_basis;
  K.C = C;
  K.n = n;
  return true;
}

bool theta_kani_embed_3(theta_kani_t& K, const std::uint64_t k[4], int e, std::uint64_t a,
                        std::uint64_t b, int n) {
  K = theta_kani_t{};
  if (e < 1 || e > ISOGENY_CHAIN_3_MAX_E || n < 2 || n > THETA_CHAIN_MAX_N ||
      a >= (std::uint64_t{1} << 62) || b >= (std::uint64_t{1} << 62))
    return false;
  u128 q = 1;
  for (int i = 0; i < e; i++) q *= 3;
  const u128 N = u128{1} << n;
  if (q + u128{a} * a + u128{b} * b != N) return false;

  // sigma(ker phi): sigma(P3 + [k]Q3), then [3^(78 - e)].
  ec_matrix_t M3{};
  if (!ec_endo_matrix_3(M3, gaussian(a, b, false))) return false;
  const std::uint64_t one[4] = {1, 0, 0, 0};
  ec_point_t Kpsi;
  ec_endo_eval_3(Kpsi, M3, one, k);
  ec_curve_a24_t E0;
  ec_curve_set_start_a24(E0);
  for (int i = e; i < ISOGENY_CHAIN_3_MAX_E; i++) xTPL(Kpsi, Kpsi, E0);

  // psi pushing the basis of E0[2^(n+2)].
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  ec_point_t pts[3] = {B.P, B.Q, B.PQ};
  for (int i = n + 2; i < ISOGENY_CHAIN_2_MAX_E; i++)
    for (auto& P : pts) ec_detail::dbl_a24(P, P, E0);
  ec_curve_a24_t C24 = E0;
  const bool chain_ok = isogeny_chain_3(C24, pts, 3, E0, Kpsi, e);
  ec_curve_t C;
  ec_curve_from_A24(C, C24);
  const bool ok = theta_kani_embed(K, C, ec_basis_t{pts[0], pts[1], pts[2]}, a, b, n);
  theta_detail::clear_unless(K, 0 - static_cast<std::uint64_t>(chain_ok));
  K.n = ok ? n : 0;  // public: the parameters' check
  return ok & chain_ok;
}

bool theta_kani_chain(theta_chain_t& F, const theta_kani_t& K) {
  ec_curve_t E0;
  ec_curve_set_start(E0);
  return theta_chain_compute(F, E0, K.C, K.ker, K.n);
}

bool theta_kani_eval(ec_point_t* phi_x, ec_point_t* sigma_x, const theta_chain_t& F,
                     const ec_point_t* R, int count) {
  bool ok = true;
  for (int m = 0; m < count; m++) {
    ec_pair_t pt;
    pt.P1 = R[m];
    ec_init(pt.P2);
    ok &= theta_chain_eval(&pt, 1, F);
    phi_x[m] = pt.P1;
    if (sigma_x) sigma_x[m] = pt.P2;
  }
  return ok && count >= 0;
}

}  // namespace iso254
