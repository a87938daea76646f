// Known answers from PARI/GP (tests/vectors/curves.txt, made by tools/oracle/curve_vectors.gp)
// through every x-only routine that computes them. Inputs are loaded as (lambda x : lambda) with a fixed lambda != 1,
// so no routine can rely on z = 1; results are compared by cross-multiplication.
#include <iso254/ec/ec.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ec_reference.hpp"
#include "programs/mont_routines.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::ec_test;
using iso254::test::hex_words;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

// Four 64-bit words, least significant first: the value 1 is {1, 0, 0, 0}. The struct wrapper lets
// parse_scalar return the array by value.
struct Scalar {
  std::uint64_t w[4];
};

Scalar parse_scalar(const std::string& text) {
  Scalar k;
  hex_words(text, k.w);
  return k;
}

// An affine x-coordinate or "inf".
Aff parse_x(const std::string& text) {
  // Aff{} stands for infinity; a finite point must clear the leading flag explicitly. Its y stays
  // zero because the checks compare x only.
  if (text == "inf") return Aff{};
  return Aff{false, parse_fp2(text), {}};
}

// 3 plus the non-residue, built once on first use. Points and curves share this factor, so each
// input carries the same non-trivial denominator.
const fp2_t& lambda() {
  static const fp2_t l = [] {
    fp2_t t;
    fp2_add(t, fp2_small(3), fp2_non_residue());
    return t;
  }();
  return l;
}

// A missing key makes at() throw, so an incomplete block fails the test instead of running on a
// default point.
ec_point_t point(const vector_block& b, const char* key) { return to_proj(parse_x(b.at(key)), lambda()); }

TEST(CurveVectors, AllRoutinesMatchPari) {
  const std::vector<vector_block> blocks = read_blocks(ISO254_CURVE_VECTORS);
  ASSERT_FALSE(blocks.empty());
  // Counts blocks per op for the coverage check after the loop.
  std::map<std::string, int> seen;
  for (const vector_block& b : blocks) {
    if (!b.count("op")) continue;
    const std::string& op = b.at("op");
    const std::string note = op + ": " + (b.count("note") ? b.at("note") : "");
    seen[op]++;
    const fp2_t A = parse_fp2(b.at("A"));
    const ec_curve_t E = curve_of(A, lambda());  // (lambda A : lambda)
    // Derived from the scaled E, so the routines taking A24 also get a constant with a non-trivial
    // denominator.
    const ec_curve_a24_t A24 = a24_of(E);
    const Aff R = parse_x(b.at("R"));
    ec_point_t out, out2;

    if (op == "dbl") {
      const ec_point_t P = point(b, "P");
      xDBL(out, P, E);
      EXPECT_TRUE(same_x(out, R)) << note << " (xDBL)";
      xDBLv2(out, P, A24);
      EXPECT_TRUE(same_x(out, R)) << note << " (xDBLv2)";
      ec_dbl(out, E, P);
      EXPECT_TRUE(same_x(out, R)) << note << " (ec_dbl)";
    } else if (op == "add") {
      const ec_point_t P = point(b, "P"), Q = point(b, "Q"), PQ = point(b, "PQ");
      ec_add(out, P, Q, PQ);
      EXPECT_TRUE(same_x(out, R)) << note << " (ec_add)";
      // The doubling goes to out2, for which an add block has no expected value; the sum
      // overwrites ec_add's result in out.
      xDBLADD(out2, out, P, Q, PQ, A24);
      EXPECT_TRUE(same_x(out, R)) << note << " (xDBLADD sum)";
    } else if (op == "mul") {
      const ec_point_t P = point(b, "P");
      const Scalar k = parse_scalar(b.at("k"));
      xMUL(out, P, k.w, E);
      EXPECT_TRUE(same_x(out, R)) << note << " (xMUL)";
      // The length 256 covers all four words of k, leading zeros included.
      xMULv2(out, P, k.w, 256, A24);
      EXPECT_TRUE(same_x(out, R)) << note << " (xMULv2)";
      ec_mul(out, E, k.w, P);
      EXPECT_TRUE(same_x(out, R)) << note << " (ec_mul)";
    } else if (op == "ladder3pt") {
      const ec_point_t P = point(b, "P"), Q = point(b, "Q"), PQ = point(b, "PQ");
      const Scalar m = parse_scalar(b.at("m"));
      ec_ladder3pt(out, m.w, P, Q, PQ, E);
      EXPECT_TRUE(same_x(out, R)) << note << " (ec_ladder3pt)";
      ladder3pt(out, m.w, P, Q, PQ, A24);
      EXPECT_TRUE(same_x(out, R)) << note << " (ladder3pt)";
      const std::uint64_t one[4] = {1, 0, 0, 0};
      // m = 0 is left out because xDBLMUL need not treat a zero scalar as zero, whereas the
      // ladders' answer there is P.
      if (m.w[0] | m.w[1] | m.w[2] | m.w[3]) {  // P + [m]Q = [1]P + [m]Q
        xDBLMUL(out, P, one, Q, m.w, PQ, E);
        EXPECT_TRUE(same_x(out, R)) << note << " (xDBLMUL with k = 1)";
      }
    } else if (op == "dblmul") {
      const ec_point_t P = point(b, "P"), Q = point(b, "Q"), PQ = point(b, "PQ");
      const Scalar k = parse_scalar(b.at("k")), l = parse_scalar(b.at("l"));
      xDBLMUL(out, P, k.w, Q, l.w, PQ, E);
      EXPECT_TRUE(same_x(out, R)) << note << " (xDBLMUL)";
      // ec_biscalar_mul agrees where neither scalar is zero; a zero scalar is zero for it (PARI's
      // answers for that are in tests/vectors/ladder_edges.txt): [l]Q, [k]P or infinity.
      const ec_basis_t B{P, Q, PQ};
      ec_biscalar_mul(out, E, k.w, l.w, B);
      // The OR of the words is zero exactly when the whole scalar is zero.
      const bool k0 = !(k.w[0] | k.w[1] | k.w[2] | k.w[3]), l0 = !(l.w[0] | l.w[1] | l.w[2] | l.w[3]);
      if (k0 || l0) {
        // With k = 0 and l = 5 this computes [5]Q; with l = 0 and k = 5, [5]P. When both are zero
        // the first choice applies and gives [0]Q, infinity.
        ec_mul(out2, E, k0 ? l.w : k.w, k0 ? Q : P);
        EXPECT_TRUE(ec_is_equal(out, out2)) << note << " (ec_biscalar_mul)";
      } else {
        EXPECT_TRUE(same_x(out, R)) << note << " (ec_biscalar_mul)";
      }
    } else {
      ADD_FAILURE() << "unknown op " << op;
    }
  }
  // Without this, a table lacking one op would pass with its routines untested. Indexing seen with
  // an absent op inserts 0, which fails the comparison.
  for (const char* op : {"dbl", "add", "mul", "ladder3pt", "dblmul"})
    EXPECT_GT(seen[op], 0) << "no " << op << " blocks";
}

}  // namespace
