// The isogenies of tests/vectors/isogeny.txt (PARI/GP's ellisogeny, tools/oracle/isogeny_vectors.gp):
// codomain j-invariants, the exact orders of the images, and the images' x-coordinates on the
// Montgomery model the codomain lands on, for degree 2, 4 (singular kernels included), 3, 13 and
// 11 (Vélu, square-root Vélu with the table sizes, and Vélu from the generator [2]K), the chain of
// 63 4-isogenies down P2 (every intermediate j) and the 3-then-13 chain of the isogeny test program.
#include <iso254/isogeny/kps.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

const std::vector<vector_block>& blocks() {
  static const std::vector<vector_block> b = read_blocks(ISO254_ISOGENY_VECTORS);
  return b;
}

std::string get(const vector_block& b, const std::string& key) {
  const auto it = b.find(key);
  return it == b.end() ? std::string() : it->second;
}

// "<prefix><n>", e.g. pt1, order2, model3, j63.
std::string key(const char* prefix, std::size_t n) {
  std::string k(prefix);
  k += std::to_string(n);
  return k;
}

int prime_index(int degree) { return degree == 3 ? 0 : degree == 13 ? 1 : 2; }

bool plus_minus_one(const ec_point_t& K) {
  fp2_t m;
  fp2_neg(m, K.z);
  return fp2_is_equal(K.x, K.z) || fp2_is_equal(K.x, m);
}

enum class Route { velu, sqrt_table, velu_from_2K };
const char* route_name(Route r) {
  return r == Route::velu ? "velu" : r == Route::sqrt_table ? "square root (table sizes)" : "velu from [2]K";
}

// One isogeny of E0 with kernel K of the given degree by the given route (degrees 2 and 4 have one
// route); the codomain into B and the points through it.
void run_isogeny(int degree, Route route, const ec_point_t& K, ec_curve_a24_t& B, std::vector<ec_point_t>& pts,
                 const ec_curve_a24_t& E) {
  if (degree == 2) {
    xisog_2(B, K);
    xeval_2(pts.data(), pts.data(), static_cast<int>(pts.size()));
  } else if (degree == 4) {
    if (plus_minus_one(K)) {
      xisog_4_singular(B, K, E);
      xeval_4_singular(pts.data(), pts.data(), static_cast<int>(pts.size()), K);
    } else {
      xisog_4(B, K);
      xeval_4(pts.data(), pts.data(), static_cast<int>(pts.size()));
    }
  } else {
    const int i = prime_index(degree);
    if (route == Route::sqrt_table) {
      kps_s(i, K, E);
      xisog_s(B, i, E);
      for (ec_point_t& P : pts) xeval_s(P, i, P, E);
    } else {
      kps_t(i, route == Route::velu_from_2K ? mul(K, 2, E) : K, E);
      xisog_t(B, i, E);
      for (ec_point_t& P : pts) xeval_t(P, i, P);
    }
    kps_clear(i);
  }
}

// The images against the block's orders and, when the codomain's coefficient is one of the block's
// models, against that model's x-coordinates. Returns whether a model was matched.
bool check_images(const vector_block& b, const ec_curve_a24_t& B, const std::vector<ec_point_t>& imgs) {
  for (std::size_t n = 0; n < imgs.size(); n++) {
    const std::string order = get(b, key("order", n + 1));
    EXPECT_TRUE(has_order(imgs[n], parse_order(order), B)) << "image of pt" << n + 1 << ", order " << order;
  }
  const fp2_t A = affine_A(B);
  for (int m = 1;; m++) {
    const std::string model = get(b, key("model", m));
    if (model.empty()) return false;
    const std::vector<fp2_t> v = parse_fp2_list(model);
    if (!fp2_is_equal(v[0], A)) continue;
    EXPECT_EQ(v.size(), imgs.size() + 1) << "model" << m;
    for (std::size_t n = 0; n + 1 < v.size() && n < imgs.size(); n++) {
      fp2_t l;
      fp2_mul(l, v[n + 1], imgs[n].z);
      EXPECT_TRUE(fp2_is_equal(l, imgs[n].x)) << "x of the image of pt" << n + 1 << " on model" << m;
    }
    return true;
  }
}

std::vector<ec_point_t> block_points(const vector_block& b) {
  std::vector<ec_point_t> pts;
  for (int n = 1;; n++) {
    const std::string x = get(b, key("pt", n));
    if (x.empty()) return pts;
    ec_point_t P;
    P.x = parse_fp2(x);
    P.z = one();
    pts.push_back(P);
  }
}

TEST(PariIsogeny, FileHasTheExpectedBlocks) {
  int isogenies = 0, chain2 = 0, chain3x13 = 0;
  for (const vector_block& b : blocks()) {
    isogenies += get(b, "op") == "isogeny";
    chain2 += get(b, "op") == "chain2";
    chain3x13 += get(b, "op") == "chain3x13";
  }
  EXPECT_GE(isogenies, 10) << ISO254_ISOGENY_VECTORS;
  EXPECT_EQ(chain2, 1);
  EXPECT_GE(chain3x13, 1);
}

TEST(PariIsogeny, SingleIsogeniesOfE0) {
  const ec_curve_a24_t E = start_curve();
  int matched_models = 0, checked = 0;
  for (const vector_block& b : blocks()) {
    if (get(b, "op") != "isogeny") continue;
    const int degree = std::stoi(get(b, "degree"));
    ec_point_t K;
    K.x = parse_fp2(get(b, "kernel"));
    K.z = one();
    // The x-only 2-isogeny formula does not apply to the kernel (0, 0) (it gives the singular
    // A = 2); 4-isogenies through (0, 0) take the singular formulas instead.
    if (degree == 2 && fp2_is_zero(K.x)) continue;
    const bool odd = degree % 2 == 1;
    for (Route route : {Route::velu, Route::sqrt_table, Route::velu_from_2K}) {
      if (!odd && route != Route::velu) continue;
      SCOPED_TRACE(testing::Message() << "degree " << degree << ", kernel " << get(b, "kernel_is") << ", "
                                      << route_name(route));
      std::vector<ec_point_t> pts = block_points(b);
      ec_curve_a24_t B;
      run_isogeny(degree, route, K, B, pts, E);
      EXPECT_TRUE(fp2_is_equal(j_of(B), parse_fp2(get(b, "j"))));
      matched_models += check_images(b, B, pts);
      checked++;
    }
  }
  EXPECT_GE(checked, 20);
  // Every codomain lands on one of the listed models, so every image x-coordinate is compared.
  EXPECT_EQ(matched_models, checked);
}

// 63 4-isogenies down P2 (singular steps where the kernel point is (+-1 : 1)); every intermediate
// j-invariant, R at infinity at the end, Q2's image against the final models.
TEST(PariIsogeny, ChainOfFourIsogeniesDownP2) {
  const vector_block* chain = nullptr;
  for (const vector_block& b : blocks())
    if (get(b, "op") == "chain2") chain = &b;
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(get(*chain, "kernel_is"), "P2");
  ec_curve_a24_t A24 = start_curve();
  ec_point_t R = load_point(xP2);
  std::vector<ec_point_t> pts = block_points(*chain);
  for (int s = 0; s < 63; s++) {
    SCOPED_TRACE(testing::Message() << "step " << s + 1);
    const ec_point_t K = mul_pow(R, 2, 124 - 2 * s, A24);
    pts.push_back(R);
    ec_curve_a24_t B;
    run_isogeny(4, Route::velu, K, B, pts, A24);
    R = pts.back();
    pts.pop_back();
    A24 = B;
    ASSERT_TRUE(fp2_is_equal(j_of(A24), parse_fp2(get(*chain, key("j", s + 1)))));
  }
  EXPECT_TRUE(ec_is_zero(R));
  check_images(*chain, A24, pts);
}

// The 39-isogeny of the isogeny test program: the 3-isogeny with kernel [13]R, then the
// 13-isogeny with kernel the image of R, by Vélu and by square root.
TEST(PariIsogeny, ThreeThenThirteenChain) {
  int blocks_seen = 0;
  for (const vector_block& b : blocks()) {
    if (get(b, "op") != "chain3x13") continue;
    blocks_seen++;
    for (Route route : {Route::velu, Route::sqrt_table}) {
      SCOPED_TRACE(testing::Message() << "k = " << get(b, "k") << ", " << route_name(route));
      ec_curve_a24_t A24 = start_curve(), B;
      ec_point_t R;
      R.x = parse_fp2(get(b, "R"));
      R.z = one();
      std::vector<ec_point_t> pts = block_points(b);
      pts.push_back(R);
      run_isogeny(3, route, mul(R, 13, A24), B, pts, A24);
      A24 = B;
      EXPECT_TRUE(fp2_is_equal(j_of(A24), parse_fp2(get(b, "j1"))));
      R = pts.back();
      EXPECT_TRUE(has_order(R, {{13, 1}}, A24));
      run_isogeny(13, route, R, B, pts, A24);
      A24 = B;
      EXPECT_TRUE(fp2_is_equal(j_of(A24), parse_fp2(get(b, "j2"))));
      EXPECT_TRUE(ec_is_zero(pts.back()));
      pts.pop_back();
      check_images(b, A24, pts);
    }
  }
  EXPECT_GE(blocks_seen, 1);
}

}  // namespace
