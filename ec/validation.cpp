#include <iso254/ec/validation.hpp>

#include <iso254/ec/encoding.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/verify.hpp>

namespace iso254 {

namespace {

// w = C X Z (C X^2 + A X Z + C Z^2) = (x^3 + (A/C) x^2 + x) (C Z^2)^2 for x = X/Z: a square (or
// zero) exactly when x^3 + (A/C) x^2 + x is one, without an inversion.
fp2_t side_value(const ec_point_t& P, const ec_curve_t& E) {
  fp2_t xz, t, u, w;
  fp2_mul(xz, P.x, P.z);
  fp2_sqr(t, P.x);
  fp2_sqr(u, P.z);
  fp2_add(t, t, u);
  fp2_mul(t, t, E.C);   // C (X^2 + Z^2)
  fp2_mul(u, E.A, xz);
  fp2_add(t, t, u);     // C X^2 + A X Z + C Z^2
  fp2_mul(w, xz, E.C);
  fp2_mul(w, w, t);
  return w;
}

bool is_null_record(const ec_point_t& P) { return fp2_is_zero(P.x) && fp2_is_zero(P.z); }

// SplitMix64: the fixed mixer of the point draws.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The next drawn x: eight mixer words, reduced into GF(p^2) by fp2_tomont.
fp2_t draw_x(std::uint64_t& state) {
  fp2_t x;
  for (auto& w : x.re.limb) w = splitmix64(state);
  for (auto& w : x.im.limb) w = splitmix64(state);
  fp2_tomont(x, x);
  return x;
}

// The start of the draw: seed, then each word of the encoding of A/C folded in. E is well formed,
// so it has an encoding (C != 0).
std::uint64_t draw_state(const ec_curve_t& E, std::uint64_t seed) {
  std::uint8_t bytes[EC_CURVE_ENCODED_BYTES];
  const bool encoded = ec_curve_encode(bytes, E);
  ISO254_VERIFY_CHECK(encoded, "ec_curve_is_in_start_class_vartime encoded a curve with C = 0");
  static_cast<void>(encoded);
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < EC_CURVE_ENCODED_BYTES; i += 8) {
    std::uint64_t w = 0;
    for (std::size_t j = 0; j < 8; ++j) w |= static_cast<std::uint64_t>(bytes[i + j]) << (8 * j);
    state ^= w;
    state = splitmix64(state);
  }
  return state;
}

// p + 1 and p - 1 as the four words the ladder reads.
void p_plus_minus_one(std::uint64_t plus[4], std::uint64_t minus[4]) {
  for (int i = 0; i < 4; ++i) plus[i] = minus[i] = p.limb[i];
  int i = 0;
  while (++plus[i] == 0) ++i;  // the carry (p + 1 < 2^256: it stops inside)
  i = 0;
  while (minus[i]-- == 0) ++i;  // the borrow (p > 0)
}

// T = [q]T for a prime q: a doubling for q = 2, the ladder (exact on every point) otherwise.
void times_prime(ec_point_t& T, std::uint64_t q, const ec_curve_a24_t& A24) {
  if (q == 2) {  // vartime: public order
    xDBLv2(T, T, A24);
    return;
  }
  xMULv2(T, T, &q, 64 - __builtin_clzll(q), A24);
}

// T = [prod order[j].prime^order[j].exponent]T with one factor of order[skip] left out.
void times_order(ec_point_t& T, const ec_prime_power_t* order, std::size_t count, std::size_t skip,
                 const ec_curve_a24_t& A24) {
  for (std::size_t j = 0; j < count; ++j) {
    const unsigned e = order[j].exponent - (j == skip ? 1 : 0);
    for (unsigned k = 0; k < e; ++k) times_prime(T, order[j].prime, A24);
  }
}

}  // namespace

bool ec_curve_is_well_formed_vartime(const ec_curve_t& E) {
  fp2_t c2, t;
  fp2_add(c2, E.C, E.C);
  fp2_sub(t, E.A, c2);
  const bool minus = fp2_is_zero(t);
  fp2_add(t, E.A, c2);
  const bool plus = fp2_is_zero(t);
  return !fp2_is_zero(E.C) && !minus && !plus;
}

bool ec_curve_is_in_start_class_vartime(const ec_curve_t& E, std::uint64_t seed) {
  if (!ec_curve_is_well_formed_vartime(E)) return false;  // vartime: public curve
  std::uint64_t plus[4], minus[4];
  p_plus_minus_one(plus, minus);
  std::uint64_t state = draw_state(E, seed);
  bool curve_done = false, twist_done = false;
  for (int n = 0; n < 128 && !(curve_done && twist_done); ++n) {
    ec_point_t P;
    ec_point_from_x(P, draw_x(state));
    const fp2_t w = side_value(P, E);
    if (fp2_is_zero(w)) continue;  // vartime: a point of order 2 (or x = 0) proves nothing
    const bool on_curve = fp2_is_square(w);
    bool& done = on_curve ? curve_done : twist_done;
    if (done) continue;  // vartime: public draws
    ec_point_t R;
    ec_mul(R, E, on_curve ? plus : minus, P);
    if (!ec_is_zero(R)) return false;  // vartime: public result
    done = true;
  }
  return curve_done && twist_done;
}

bool ec_point_is_on_curve_vartime(const ec_point_t& P, const ec_curve_t& E) {
  if (is_null_record(P)) return false;  // vartime: public point
  const fp2_t w = side_value(P, E);
  return fp2_is_zero(w) || fp2_is_square(w);
}

bool ec_point_is_on_twist_vartime(const ec_point_t& P, const ec_curve_t& E) {
  if (is_null_record(P)) return false;  // vartime: public point
  const fp2_t w = side_value(P, E);
  return fp2_is_zero(w) || !fp2_is_square(w);
}

bool ec_point_has_order_vartime(const ec_point_t& P, const ec_curve_t& E,
                                const ec_prime_power_t* order, std::size_t count) {
  if (is_null_record(P)) return false;  // vartime: public point
  ec_curve_a24_t A24;
  ec_curve_to_A24(A24, E);
  bool proper = false;  // some factor with a positive exponent
  for (std::size_t i = 0; i < count; ++i) {
    if (order[i].exponent == 0) continue;  // vartime: public order
    if (order[i].prime < 2) return false;   // vartime: not a prime
    proper = true;
    ec_point_t T = P;
    times_order(T, order, count, i, A24);
    if (ec_is_zero(T)) return false;  // vartime: [N/q]P = O, the order is smaller
    times_prime(T, order[i].prime, A24);
    if (!ec_is_zero(T)) return false;  // vartime: [N]P != O
  }
  return proper || ec_is_zero(P);
}

}  // namespace iso254
