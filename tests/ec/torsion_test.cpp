// Public parameters: the word tables against the prime, and the torsion bases as the loaders give
// them, checked with the library alone (side of the x-line, exact orders, independence, x(P - Q)).
#include <iso254/ec/torsion_constants.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <iso254/ec/ec.hpp>
#include "ec_reference.hpp"
#include <iso254/gf/fp.hpp>

using namespace iso254;
using namespace iso254::ec_test;

namespace {

struct Num {  // four-word unsigned integer, least significant word first
  std::uint64_t w[4] = {1, 0, 0, 0};
};

Num mul_small(Num a, std::uint64_t m) {
  std::uint64_t carry = 0;
  for (auto& w : a.w) {
    std::uint64_t c[2];
    MUL(c, w, m);
    w = c[0] + carry;
    carry = c[1] + (w < carry ? 1 : 0);
  }
  EXPECT_EQ(carry, 0u);
  return a;
}

Num power_product(const std::vector<std::pair<std::uint64_t, int>>& factors) {
  Num n;
  for (const auto& [l, e] : factors)
    for (int i = 0; i < e; i++) n = mul_small(n, l);
  return n;
}

Num sub_one(Num a) {
  for (auto& w : a.w)
    if (w-- != 0) break;
  return a;
}

TEST(TorsionConstants, TablesDescribeThePrime) {
  EXPECT_EQ(TORSION_PLUS_EVEN_POWER, 126u);
  const std::uint64_t primes[3] = {3, 13, 11}, powers[3] = {78, 1, 1}, bits[3] = {2, 4, 4};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(TORSION_ODD_PRIMES[i], primes[i]);
    EXPECT_EQ(TORSION_ODD_POWERS[i], powers[i]);
    EXPECT_EQ(p_plus_minus_bitlength[i], bits[i]);
    EXPECT_EQ(64 - __builtin_clzll(TORSION_ODD_PRIMES[i]), (int)p_plus_minus_bitlength[i]);
  }
  EXPECT_EQ(DEGREE_COMMITMENT_POWERS[0], 0u);
  EXPECT_EQ(DEGREE_COMMITMENT_POWERS[1], 1u);
  EXPECT_EQ(DEGREE_COMMITMENT_POWERS[2], 1u);
  // Plus and minus tables together list the odd primes with the same powers, plus side first.
  EXPECT_EQ(TORSION_PLUS_ODD_PRIMES[0], TORSION_ODD_PRIMES[0]);
  EXPECT_EQ(TORSION_PLUS_ODD_PRIMES[1], TORSION_ODD_PRIMES[1]);
  EXPECT_EQ(TORSION_MINUS_ODD_PRIMES[0], TORSION_ODD_PRIMES[2]);
  EXPECT_EQ(TORSION_PLUS_ODD_POWERS[0], TORSION_ODD_POWERS[0]);
  EXPECT_EQ(TORSION_PLUS_ODD_POWERS[1], TORSION_ODD_POWERS[1]);
  EXPECT_EQ(TORSION_MINUS_ODD_POWERS[0], TORSION_ODD_POWERS[2]);

  // 2^126 * 3^78 * 13 = p + 1.
  Num plus = power_product({{2, (int)TORSION_PLUS_EVEN_POWER},
                            {TORSION_PLUS_ODD_PRIMES[0], (int)TORSION_PLUS_ODD_POWERS[0]},
                            {TORSION_PLUS_ODD_PRIMES[1], (int)TORSION_PLUS_ODD_POWERS[1]}});
  Num pm1 = sub_one(plus);
  EXPECT_EQ(std::memcmp(pm1.w, p.limb, sizeof pm1.w), 0);
  // 11 divides p - 1.
  pm1 = sub_one(pm1);
  std::uint64_t rem = 0;
  for (int i = 7; i >= 0; i--) {  // 32-bit digits, so rem * 2^32 + digit fits one word
    rem = ((rem << 32) | ((pm1.w[i / 2] >> (32 * (i % 2))) & 0xffffffffu)) % TORSION_MINUS_ODD_PRIMES[0];
  }
  EXPECT_EQ(rem, 0u);
}

int bit_length(const Num& n) {
  for (int i = 3; i >= 0; i--)
    if (n.w[i]) return 64 * i + 64 - __builtin_clzll(n.w[i]);
  return 0;
}

ec_point_t mul(const ec_point_t& P, const Num& n, const ec_curve_a24_t& A24) {
  ec_point_t R;
  xMULv2(R, P, n.w, bit_length(n), A24);
  return R;
}

struct BasisCase {
  const char* name;
  void (*load)(ec_basis_t&);
  std::vector<std::pair<std::uint64_t, int>> order;  // prime factorisation of the order
  bool on_twist;
};

TEST(TorsionBases, ExactOrdersIndependenceAndDifference) {
  const BasisCase cases[] = {
      {"A", ec_basis_load_plus_odd_torsion, {{3, 78}, {13, 1}}, false},
      {"B", ec_basis_load_minus_odd_torsion, {{11, 1}}, true},
      {"2", ec_basis_load_2_torsion, {{2, 126}}, false},
      {"3", ec_basis_load_3_torsion, {{3, 78}}, false},
  };
  const ec_curve_t E0 = curve_of(fp2_small(0));
  const ec_curve_a24_t A24 = a24_of(E0);
  const RefCurve curve = ref_curve(fp2_small(0), false);
  for (const BasisCase& c : cases) {
    ec_basis_t B;
    c.load(B);
    const ec_point_t &P = B.P, &Q = B.Q, &PQ = B.PQ;
    const Num N = power_product(c.order);

    // The side of the x-line: x^3 + x is a square on E0, a non-square on its twist.
    for (const ec_point_t* X : {&P, &Q, &PQ})
      EXPECT_EQ(fp2_is_square(curve.rhs(X->x)), !c.on_twist) << c.name;

    for (const ec_point_t* X : {&P, &Q, &PQ}) {
      EXPECT_TRUE(ec_is_zero(mul(*X, N, A24))) << c.name;  // [N] X = 0
    }
    for (std::size_t f = 0; f < c.order.size(); f++) {
      auto reduced = c.order;
      reduced[f].second -= 1;
      const Num cof = power_product(reduced);  // N / l
      const ec_point_t Pl = mul(P, cof, A24), Ql = mul(Q, cof, A24);
      EXPECT_FALSE(ec_is_zero(Pl)) << c.name << " [N/" << c.order[f].first << "]P";
      EXPECT_FALSE(ec_is_zero(Ql)) << c.name << " [N/" << c.order[f].first << "]Q";
      EXPECT_FALSE(ec_is_zero(mul(PQ, cof, A24))) << c.name << " [N/l](P - Q)";
      // Independence: [N/l]P is none of the multiples of [N/l]Q (x-only: j and -j alike).
      const std::uint64_t l = c.order[f].first;
      for (std::uint64_t j = 1; j <= (l > 2 ? (l - 1) / 2 : 1); j++) {
        ec_point_t Qj;
        xMULv2(Qj, Ql, &j, 64, A24);
        EXPECT_FALSE(ec_is_equal(Pl, Qj)) << c.name << " dependent at l=" << l << " j=" << j;
      }
    }

    // x(P - Q) is a root of (xP - xQ)^2 X^2 - 2 (xP xQ + 1)(xP + xQ) X + (xP xQ - 1)^2 (A = 0),
    // whose roots are x(P + Q) and x(P - Q) ...
    fp2_t d, s, pr, t, u, acc;
    fp2_sub(d, P.x, Q.x);
    fp2_sqr(d, d);
    fp2_add(s, P.x, Q.x);
    fp2_mul(pr, P.x, Q.x);
    fp2_mul(acc, d, PQ.x);
    fp2_add(t, pr, fp2_one());
    fp2_mul(t, t, s);
    fp2_add(t, t, t);
    fp2_sub(acc, acc, t);
    fp2_mul(acc, acc, PQ.x);
    fp2_sub(u, pr, fp2_one());
    fp2_sqr(u, u);
    fp2_add(acc, acc, u);
    EXPECT_TRUE(fp2_is_zero(acc)) << c.name;
    // ... and P + [N - 1]Q = P - Q through the three-point ladder, which uses the given difference.
    ec_point_t R;
    ec_ladder3pt(R, sub_one(N).w, P, Q, PQ, E0);
    EXPECT_TRUE(ec_is_equal(R, PQ)) << c.name;
  }
}

}  // namespace
