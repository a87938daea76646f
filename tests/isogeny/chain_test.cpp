// The chains of degree 2^e and 3^e: against PARI/GP (tests/vectors/chains.txt,
// tools/oracle/chain_vectors.gp: codomain j, orders and x of the images on the matching Montgomery model, kernels above (0, 0) and
// not, on E0 and on a curve two 13-isogenies away), against the plain routes (doubling down from the
// kernel at every step; the library's odd-degree Vélu for degree 3), and the strategies against a
// brute-force optimum.
#include <iso254/isogeny/chain.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "isogeny/chain_strategy.hpp"
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;
using namespace iso254::isogeny_detail;

namespace {

// The codomain, the domain and the kernel have their types: a chain called with the curve and the
// kernel exchanged (isogeny_chain_2(B, pts, n, K, A24, e)) does not compile, nor a point as B.
template <class Codomain, class Domain, class Kernel>
constexpr bool chain_2_accepts =
    requires(Codomain& B, ec_point_t* pts, const Domain& A24, const Kernel& K) {
      isogeny_chain_2(B, pts, 0, A24, K, 1);
    };
static_assert(chain_2_accepts<ec_curve_a24_t, ec_curve_a24_t, ec_point_t>);
static_assert(!chain_2_accepts<ec_curve_a24_t, ec_point_t, ec_curve_a24_t>);
static_assert(!chain_2_accepts<ec_point_t, ec_curve_a24_t, ec_point_t>);

std::string get(const vector_block& b, const std::string& key) {
  const auto it = b.find(key);
  return it == b.end() ? std::string() : it->second;
}

ec_point_t affine_point(const std::string& x) {
  ec_point_t P;
  P.x = parse_fp2(x);
  P.z = one();
  return P;
}

// (A + 2 : 4) for the affine A.
ec_curve_a24_t a24_of(const fp2_t& A) {
  ec_curve_t E{A, one()};
  ec_curve_a24_t A24;
  ec_curve_to_A24(A24, E);
  return A24;
}

ec_point_t times_power(ec_point_t P, int l, int times, const ec_curve_a24_t& A24) {
  for (int t = 0; t < times; t++) l == 2 ? xDBLv2(P, P, A24) : xTPL(P, P, A24);
  return P;
}

// Images against the block's orders and, when the codomain is one of the listed models, their x.
// Returns whether a model matched.
bool check_images(const vector_block& b, const ec_curve_a24_t& B, const std::vector<ec_point_t>& imgs) {
  for (std::size_t n = 0; n < imgs.size(); n++) {
    const std::string order = get(b, "order" + std::to_string(n + 1));
    EXPECT_TRUE(has_order(imgs[n], parse_order(order), B)) << "image of pt" << n + 1;
  }
  const fp2_t A = affine_A(B);
  for (int m = 1;; m++) {
    const std::string model = get(b, "model" + std::to_string(m));
    if (model.empty()) return false;
    const std::vector<fp2_t> v = parse_fp2_list(model);
    if (!fp2_is_equal(v[0], A)) continue;
    EXPECT_EQ(v.size(), imgs.size() + 1);
    for (std::size_t n = 0; n + 1 < v.size() && n < imgs.size(); n++) {
      fp2_t l;
      fp2_mul(l, v[n + 1], imgs[n].z);
      EXPECT_TRUE(fp2_is_equal(l, imgs[n].x)) << "x of the image of pt" << n + 1;
    }
    return true;
  }
}

TEST(IsogenyChain, AgainstPari) {
  const std::vector<vector_block> blocks = read_blocks(ISO254_CHAIN_VECTORS);
  int checked = 0, matched = 0, singular = 0, on_C = 0;
  for (const vector_block& b : blocks) {
    if (get(b, "op") != "chain") continue;
    const int l = std::stoi(get(b, "l")), e = std::stoi(get(b, "e"));
    SCOPED_TRACE(testing::Message() << "curve " << get(b, "curve") << ", degree " << l << "^" << e << ", "
                                    << get(b, "note"));
    const ec_curve_a24_t A24 = a24_of(parse_fp2(get(b, "A")));
    const ec_basis_t basis{affine_point(get(b, "P")), affine_point(get(b, "Q")), affine_point(get(b, "PQ"))};
    std::uint64_t k[4];
    hex_words(get(b, "k"), k);
    ec_point_t K;
    isogeny_kernel_from_basis(K, basis, k, A24);
    K = times_power(K, l, (l == 2 ? 126 : 78) - e, A24);
    std::vector<ec_point_t> pts;
    for (int n = 1; !get(b, "pt" + std::to_string(n)).empty(); n++)
      pts.push_back(affine_point(get(b, "pt" + std::to_string(n))));
    ASSERT_EQ(pts.size(), 3u);
    ec_curve_a24_t B;
    const int n = static_cast<int>(pts.size());
    ASSERT_TRUE(l == 2 ? isogeny_chain_2(B, pts.data(), n, A24, K, e) : isogeny_chain_3(B, pts.data(), n, A24, K, e));
    EXPECT_TRUE(fp2_is_equal(j_of(B), parse_fp2(get(b, "j"))));
    matched += check_images(b, B, pts);
    checked++;
    singular += get(b, "kernel4") == "above (0, 0)";
    on_C += get(b, "curve") == "C";
  }
  EXPECT_EQ(checked, 52);
  EXPECT_EQ(singular, 16);
  EXPECT_EQ(on_C, 26);
  EXPECT_GE(matched, checked - 2);  // j = 1728 codomains list no model
}

// The plain route of degree 2^e: the kernel of step s doubled down from the image of K, singular
// formulas where it is (+-1 : 1), a last 2-isogeny for odd e.
ec_curve_a24_t plain_chain_2(std::vector<ec_point_t>& pts, ec_curve_a24_t A24, ec_point_t K, int e) {
  pts.push_back(K);
  auto step = [&](int degree, const ec_point_t& T) {
    ec_curve_a24_t B;
    fp2_t m;
    fp2_neg(m, T.z);
    if (degree == 2) {
      xisog_2(B, T);
      xeval_2(pts.data(), pts.data(), static_cast<int>(pts.size()));
    } else if (fp2_is_equal(T.x, T.z) || fp2_is_equal(T.x, m)) {
      xisog_4_singular(B, T, A24);
      xeval_4_singular(pts.data(), pts.data(), static_cast<int>(pts.size()), T);
    } else {
      xisog_4(B, T);
      xeval_4(pts.data(), pts.data(), static_cast<int>(pts.size()));
    }
    A24 = B;
  };
  for (int left = e; left >= 2; left -= 2) step(4, times_power(pts.back(), 2, left - 2, A24));
  if (e % 2) step(2, pts.back());
  EXPECT_TRUE(ec_is_zero(pts.back()));
  pts.pop_back();
  return A24;
}

// The same for 3^e with the library's Vélu formulas of degree 3.
ec_curve_a24_t plain_chain_3(std::vector<ec_point_t>& pts, ec_curve_a24_t A24, ec_point_t K, int e) {
  pts.push_back(K);
  for (int left = e; left >= 1; left--) {
    kps_t(0, times_power(pts.back(), 3, left - 1, A24), A24);
    ec_curve_a24_t B;
    xisog_t(B, 0, A24);
    for (ec_point_t& P : pts) xeval_t(P, 0, P);
    kps_clear(0);
    A24 = B;
  }
  EXPECT_TRUE(ec_is_zero(pts.back()));
  pts.pop_back();
  return A24;
}

bool same_curve(const ec_curve_a24_t& a, const ec_curve_a24_t& b) { return fp2_is_equal(j_of(a), j_of(b)); }

// Random kernels on E0 (both kinds for 2^e) for several lengths: the same codomain and, on the same
// Montgomery model, the same images as the plain routes.
TEST(IsogenyChain, AgainstThePlainRoutes) {
  std::mt19937_64 gen(16);
  ec_basis_t B2, B3, swapped;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  swapped = {B2.Q, B2.P, B2.PQ};
  const ec_curve_a24_t E0 = start_curve();
  for (int e : {2, 3, 9, 16, 33, 64, 101, 125, 126}) {
    for (const ec_basis_t* basis : {&B2, &swapped}) {
      SCOPED_TRACE(testing::Message() << "2^" << e << (basis == &swapped ? ", kernel above (0, 0)" : ""));
      std::uint64_t k[4] = {gen(), gen(), 0, 0};
      k[0] &= ~std::uint64_t{1};  // even: with Q and P exchanged, [2^125]K = (0, 0)
      ec_point_t K;
      isogeny_kernel_from_basis(K, *basis, k, E0);
      K = times_power(K, 2, 126 - e, E0);
      std::vector<ec_point_t> ours = {B3.P, B3.Q, B2.P}, plain = ours;
      ec_curve_a24_t B;
      ASSERT_TRUE(isogeny_chain_2(B, ours.data(), 3, E0, K, e));
      const ec_curve_a24_t C = plain_chain_2(plain, E0, K, e);
      ASSERT_TRUE(same_curve(B, C));
      EXPECT_TRUE(fp2_is_equal(affine_A(B), affine_A(C)));
      for (int m = 0; m < 3; m++) EXPECT_TRUE(same_point(ours[m], plain[m])) << "point " << m;
    }
  }
  for (int e : {1, 2, 5, 13, 40, 77, 78}) {
    SCOPED_TRACE(testing::Message() << "3^" << e);
    std::uint64_t k[4] = {gen(), gen(), 0, 0};
    ec_point_t K;
    isogeny_kernel_from_basis(K, B3, k, E0);
    K = times_power(K, 3, 78 - e, E0);
    std::vector<ec_point_t> ours = {B2.P, B2.Q, B3.P}, plain = ours;
    ec_curve_a24_t B;
    ASSERT_TRUE(isogeny_chain_3(B, ours.data(), 3, E0, K, e));
    const ec_curve_a24_t C = plain_chain_3(plain, E0, K, e);
    ASSERT_TRUE(same_curve(B, C));
    EXPECT_TRUE(fp2_is_equal(affine_A(B), affine_A(C)));
    for (int m = 0; m < 3; m++) EXPECT_TRUE(same_point(ours[m], plain[m])) << "point " << m;
  }
}

// Out-of-range exponents and counts write nothing; n = 0 and aliasing of B with A24 and of K with
// a pushed point give the results of separate records.
TEST(IsogenyChain, ArgumentsAndAliasing) {
  const ec_curve_a24_t E0 = start_curve(), before = a24_of(one());
  ec_basis_t B2;
  ec_basis_load_2_torsion(B2);
  ec_curve_a24_t B = before;
  ec_point_t pts[2] = {B2.P, B2.Q};
  for (int e : {0, -1, 127})
    EXPECT_FALSE(isogeny_chain_2(B, pts, 2, E0, B2.P, e)) << e;
  for (int e : {0, 79}) EXPECT_FALSE(isogeny_chain_3(B, pts, 2, E0, B2.P, e)) << e;
  EXPECT_FALSE(isogeny_chain_2(B, pts, -1, E0, B2.P, 126));
  EXPECT_TRUE(same_a24(B, before) && same_point(pts[0], B2.P) && same_point(pts[1], B2.Q));

  ec_curve_a24_t sep;
  ASSERT_TRUE(isogeny_chain_2(sep, nullptr, 0, E0, B2.P, 126));
  ec_curve_a24_t A24 = E0;
  ASSERT_TRUE(isogeny_chain_2(A24, pts, 2, A24, pts[0], 126));
  EXPECT_TRUE(same_a24(A24, sep));
  EXPECT_TRUE(ec_is_zero(pts[0]));
  EXPECT_FALSE(ec_is_zero(pts[1]));
}

// Kernels that do not have exact order 2^e (3^e) are refused and leave B and the pushed points as
// they were: orders one step too small and too large, points of the other torsion and of the twist,
// O (canonical or not), (0 : 0), and (0 : 1) for e = 1 (the other kernels of degree 2 pass). In
// the checked mode as well: no formula of a rejected chain may stop it.
TEST(IsogenyChain, RefusesKernelsOfTheWrongOrder) {
  const ec_curve_a24_t E0 = start_curve();
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  auto order_2 = [&](int f) { return times_power(B2.P, 2, 126 - f, E0); };
  auto order_3 = [&](int f) { return times_power(B3.P, 3, 78 - f, E0); };
  const ec_point_t zero = {fp2_t{}, fp2_t{}}, twist = load_point(xPB);  // PB: order 11 on the twist
  const ec_point_t inf = {one(), fp2_t{}}, inf5 = {parse_fp2("5 0"), fp2_t{}};
  const ec_point_t zero_x = {fp2_t{}, one()};  // (0 : 1), the point (0, 0)
  struct Case {
    const char* what;
    int l, e;
    ec_point_t K;
    bool valid;
  };
  const Case cases[] = {
      {"order 2^125, e = 126", 2, 126, order_2(125), false},
      {"order 2^126, e = 125", 2, 125, order_2(126), false},
      {"order 2^4, e = 3", 2, 3, order_2(4), false},
      {"order 2, e = 2", 2, 2, order_2(1), false},
      {"order 4 above (0, 0), e = 1", 2, 1, times_power(B2.Q, 2, 124, E0), false},
      {"order 3^78, e = 126", 2, 126, B3.P, false},
      {"order 3, e = 2", 2, 2, order_3(1), false},
      {"twist point, e = 2", 2, 2, twist, false},
      {"O, e = 126", 2, 126, inf, false},
      {"(5 : 0), e = 2", 2, 2, inf5, false},
      {"(0 : 0), e = 126", 2, 126, zero, false},
      {"(0 : 0), e = 1", 2, 1, zero, false},
      {"(0 : 1), e = 1", 2, 1, zero_x, false},
      {"order 2, not (0 : 1), e = 1", 2, 1, order_2(1), true},
      {"order 3^77, e = 78", 3, 78, order_3(77), false},
      {"order 3^78, e = 77", 3, 77, order_3(78), false},
      {"order 3^2, e = 1", 3, 1, order_3(2), false},
      {"order 2^126, e = 78", 3, 78, B2.P, false},
      {"twist point, e = 1", 3, 1, twist, false},
      {"O, e = 78", 3, 78, inf, false},
      {"(0 : 0), e = 1", 3, 1, zero, false},
  };
  ASSERT_TRUE(ec_is_zero(times_power(zero_x, 2, 1, E0)) && !same_point(order_2(1), zero_x));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "degree " << c.l << "^" << c.e << ", " << c.what);
    const ec_point_t before[3] = {B2.Q, B3.Q, twist};
    const ec_curve_a24_t B_before = {B3.PQ.x, B3.PQ.z};  // any record: it must stay as it is
    ec_curve_a24_t B = B_before;
    ec_point_t pts[3] = {before[0], before[1], before[2]};
    const bool ok = c.l == 2 ? isogeny_chain_2(B, pts, 3, E0, c.K, c.e) : isogeny_chain_3(B, pts, 3, E0, c.K, c.e);
    EXPECT_EQ(ok, c.valid);
    if (c.valid) {
      std::vector<ec_point_t> plain = {before[0], before[1], before[2]};
      EXPECT_TRUE(same_curve(B, plain_chain_2(plain, E0, c.K, c.e)));
      for (int m = 0; m < 3; m++) EXPECT_TRUE(same_point(pts[m], plain[m])) << "point " << m;
      continue;
    }
    EXPECT_EQ(std::memcmp(&B, &B_before, sizeof B), 0);
    EXPECT_EQ(std::memcmp(pts, before, sizeof pts), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Strategies

// The cheapest of all trees over n leaves, by exhaustive enumeration (no table).
long brute_force(int n, long mul, long eval) {
  if (n == 1) return 0;
  long best = -1;
  for (int i = 1; i < n; i++) {
    const long c = brute_force(i, mul, eval) + brute_force(n - i, mul, eval) + (n - i) * mul + i * eval;
    if (best < 0 || c < best) best = c;
  }
  return best;
}

// The traversal's counted operations at the model's costs.
long walked_cost(const std::uint8_t* split, int leaves, long mul, long eval) {
  const chain_counts_t c = chain_count(split, leaves, false);
  EXPECT_EQ(c.steps, leaves);
  return c.muls * mul + c.evals * eval;
}

TEST(IsogenyChainStrategy, OptimalAgainstBruteForce) {
  for (int n = 1; n <= 14; n++) {
    EXPECT_EQ(walked_cost(CHAIN4_STRATEGY.split, n, CHAIN4_MUL, CHAIN4_EVAL), brute_force(n, CHAIN4_MUL, CHAIN4_EVAL))
        << n;
    EXPECT_EQ(walked_cost(CHAIN3_STRATEGY.split, n, CHAIN3_MUL, CHAIN3_EVAL), brute_force(n, CHAIN3_MUL, CHAIN3_EVAL))
        << n;
  }
}

// The full lengths walk exactly the tables' optimum, far below the plain route's m(m - 1)/2
// multiplications; an odd 2-power chain adds a few doublings and evaluations of its root only.
TEST(IsogenyChainStrategy, FullLengthsWalkTheOptimum) {
  for (int m = 1; m <= CHAIN4_MAX_LEAVES; m++)
    EXPECT_EQ(walked_cost(CHAIN4_STRATEGY.split, m, CHAIN4_MUL, CHAIN4_EVAL), CHAIN4_STRATEGY.cost[m]) << m;
  for (int m = 1; m <= CHAIN3_MAX_LEAVES; m++)
    EXPECT_EQ(walked_cost(CHAIN3_STRATEGY.split, m, CHAIN3_MUL, CHAIN3_EVAL), CHAIN3_STRATEGY.cost[m]) << m;
  const chain_counts_t c4 = chain_count(CHAIN4_STRATEGY.split, 63, false);
  const chain_counts_t c3 = chain_count(CHAIN3_STRATEGY.split, 78, false);
  EXPECT_LT(c4.muls, 63 * 62 / 2 / 4);
  EXPECT_LT(c3.muls, 78 * 77 / 2 / 4);
  for (int m = 1; m <= 62; m++) {
    const chain_counts_t odd = chain_count(CHAIN4_STRATEGY.split, m, true);
    const chain_counts_t even = chain_count(CHAIN4_STRATEGY.split, m, false);
    EXPECT_EQ(odd.muls, even.muls);
    EXPECT_LE(odd.doublings, 8) << m;
    EXPECT_EQ(odd.evals, even.evals + 1) << m;  // the root goes through the last step too
  }
}

}  // namespace
