// Validation of outside curves and points against PARI/GP (tests/vectors/validation.txt, made by
// tools/oracle/validation_vectors.gp): curves of the class of E0 pass, ordinary and singular ones fail;
// every point has exactly the order PARI gives and no other, and lies on the side PARI gives.
// Curves and points are loaded with a fixed projective factor lambda != 1.
#include <iso254/ec/validation.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <iso254/ec/ec.hpp>
#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::ec_test;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

using order_t = std::vector<ec_prime_power_t>;

// 8 + i, a non-square: a side test that dropped the factor C of (A : C) would be caught.
const fp2_t& lambda() {
  static const fp2_t l = [] {
    fp2_t t;
    fp2_add(t, fp2_small(6), fp2_non_residue());
    return t;
  }();
  return l;
}

const std::vector<vector_block>& blocks() {
  static const std::vector<vector_block> b = read_blocks(ISO254_VALIDATION_VECTORS);
  return b;
}

// "2^126 3^78 13^1" (or "1": the empty product).
order_t parse_order(const std::string& text) {
  order_t f;
  if (text == "1") return f;
  std::istringstream in(text);
  std::string term;
  while (in >> term) {
    const auto caret = term.find('^');
    f.push_back({std::stoull(term.substr(0, caret)),
                 static_cast<unsigned>(std::stoul(term.substr(caret + 1)))});
  }
  return f;
}

bool has_order(const ec_point_t& P, const ec_curve_t& E, const order_t& f) {
  return ec_point_has_order_vartime(P, E, f.data(), f.size());
}

TEST(ValidationVectors, CurvesOfTheClassPassOthersFail) {
  std::map<std::string, int> seen;
  for (const vector_block& b : blocks()) {
    if (b.at("kind") != "curve") continue;
    const std::string& cls = b.at("class");
    SCOPED_TRACE(cls + ": " + b.at("note"));
    seen[cls]++;
    const ec_curve_t E = curve_of(parse_fp2(b.at("A")), lambda());
    EXPECT_EQ(ec_curve_is_well_formed_vartime(E), cls != "singular");
    for (std::uint64_t seed : {0ULL, 0x5eedULL})
      EXPECT_EQ(ec_curve_is_in_start_class_vartime(E, seed), cls == "start") << "seed " << seed;
  }
  EXPECT_GE(seen["start"], 5);
  EXPECT_GE(seen["ordinary"], 3);
  EXPECT_EQ(seen["singular"], 2);
}

TEST(CurveValidation, DegenerateRecords) {
  const fp2_t c = lambda();
  fp2_t two_c, minus_two_c;
  fp2_add(two_c, c, c);
  fp2_neg(minus_two_c, two_c);
  const ec_curve_t cases[] = {
      {fp2_small(0), fp2_small(0)},  // C = 0
      {fp2_small(6), fp2_small(0)},
      {two_c, c},                    // A = 2C, A = -2C in a scaling
      {minus_two_c, c},
  };
  for (const ec_curve_t& E : cases) {
    EXPECT_FALSE(ec_curve_is_well_formed_vartime(E));
    EXPECT_FALSE(ec_curve_is_in_start_class_vartime(E));
  }
}

// The claims an exact-order check must refuse for a point of order f: each exponent one higher or
// one lower, a prime that does not divide the order added, and the empty order (infinity).
std::vector<order_t> wrong_orders(const order_t& f) {
  std::vector<order_t> wrong;
  for (std::size_t i = 0; i < f.size(); ++i) {
    order_t g = f;
    g[i].exponent++;
    wrong.push_back(g);
    g[i].exponent -= 2;
    wrong.push_back(g);
  }
  for (std::uint64_t q : {2, 3, 5, 11, 13}) {
    const auto divides = [q](const ec_prime_power_t& e) { return e.prime == q; };
    if (std::any_of(f.begin(), f.end(), divides)) continue;
    order_t g = f;
    g.push_back({q, 1});
    wrong.push_back(g);
  }
  wrong.push_back({});
  return wrong;
}

TEST(ValidationVectors, PointsHaveExactlyTheirOrderAndSide) {
  int points = 0, twist = 0, order_two = 0;
  for (const vector_block& b : blocks()) {
    if (b.at("kind") != "point") continue;
    SCOPED_TRACE(b.at("note") + ", order " + b.at("order"));
    points++;
    const ec_curve_t E = curve_of(parse_fp2(b.at("A")), lambda());
    const ec_point_t P = to_proj(Aff{false, parse_fp2(b.at("x")), {}}, lambda());
    const std::string& side = b.at("side");
    twist += side == "twist";
    EXPECT_EQ(ec_point_is_on_curve_vartime(P, E), side != "twist");
    EXPECT_EQ(ec_point_is_on_twist_vartime(P, E), side != "curve");

    order_t f = parse_order(b.at("order"));
    order_two += f.size() == 1 && f[0].prime == 2 && f[0].exponent == 1;
    EXPECT_TRUE(has_order(P, E, f));
    std::reverse(f.begin(), f.end());  // the factors in another order: the same N
    EXPECT_TRUE(has_order(P, E, f));
    f.push_back({7, 0});  // a zero exponent contributes nothing
    EXPECT_TRUE(has_order(P, E, f));
    f.pop_back();
    for (const order_t& g : wrong_orders(f)) {
      std::ostringstream claim;
      for (const ec_prime_power_t& e : g) claim << e.prime << "^" << e.exponent << " ";
      EXPECT_FALSE(has_order(P, E, g)) << "claimed " << claim.str();
    }
  }
  EXPECT_GE(points, 30);
  EXPECT_GE(twist, 4);
  EXPECT_GE(order_two, 6);
}

TEST(PointValidation, InfinityAndTheNullRecord) {
  const ec_curve_t E = curve_of(fp2_small(6), lambda());
  ec_point_t inf = to_proj(Aff{}, lambda()), null;
  fp2_set(null.x, 0);
  fp2_set(null.z, 0);
  EXPECT_TRUE(ec_point_is_on_curve_vartime(inf, E));
  EXPECT_TRUE(ec_point_is_on_twist_vartime(inf, E));
  const order_t one, two = {{2, 1}};
  EXPECT_TRUE(has_order(inf, E, one));
  EXPECT_FALSE(has_order(inf, E, two));
  EXPECT_FALSE(ec_point_is_on_curve_vartime(null, E));
  EXPECT_FALSE(ec_point_is_on_twist_vartime(null, E));
  EXPECT_FALSE(has_order(null, E, one));
  EXPECT_FALSE(has_order(null, E, two));
}

}  // namespace
