// The ladders on the configurations where a differential addition meets the difference O or (0, 0),
// against PARI/GP (tests/vectors/ladder_edges.txt, made by tools/oracle/ladder_edge_vectors.gp):
// points of order at most 2 and at infinity, Q = +-P, P - Q or P + Q of order 2, dependent points of order 4
// and 8, every parity of the scalars, zero included, on the curve and on the twist of E0 and of a
// random curve of its class. Every point is loaded with its own projective factor (infinity as
// (lambda : 0), (0, 0) as (0 : lambda)), so no zero test may rely on z = 1.
#include <iso254/ec/ec.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::ec_test;
using iso254::test::hex_words;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

struct Scalar {
  std::uint64_t w[4] = {0, 0, 0, 0};
};

Aff parse_x(const std::string& text) {
  if (text == "inf") return Aff{};
  return Aff{false, parse_fp2(text), {}};
}

// lambda_n = n + 3 + i (n = 0, 1, 2, 3: curve, P, Q, PQ).
fp2_t lambda(int n) {
  fp2_t t;
  fp2_add(t, fp2_small(3 + n), fp2_non_residue());
  return t;
}

// The named scalar of a block: "0", "1", "2", "3" or the block's <prefix>_odd / <prefix>_even.
Scalar scalar(const vector_block& b, const char* prefix, const std::string& name) {
  Scalar s;
  if (name == "odd" || name == "even")
    hex_words(b.at(std::string(prefix) + "_" + name), s.w);
  else
    s.w[0] = std::stoull(name);
  return s;
}

int bit_length(const Scalar& s) {
  for (int n = 255; n >= 0; n--)
    if ((s.w[n / 64] >> (n % 64)) & 1) return n + 1;
  return 0;
}

TEST(LadderEdges, EveryConfigurationMatchesPari) {
  const std::vector<vector_block> blocks = read_blocks(ISO254_LADDER_EDGE_VECTORS);
  std::map<std::string, int> seen;
  for (const vector_block& b : blocks) {
    const std::string where = b.at("op") + " on " + b.at("curve") + " (" + b.at("side") + "): " +
                              b.at("note");
    SCOPED_TRACE(where);
    seen[b.at("op") + " " + b.at("curve") + " " + b.at("side")]++;
    const ec_curve_t E = curve_of(parse_fp2(b.at("A")), lambda(0));
    const ec_curve_a24_t A24 = a24_of(E);
    const ec_point_t P = to_proj(parse_x(b.at("P")), lambda(1));
    ec_point_t R;

    if (b.at("op") == "mul") {
      for (const char* s : {"0", "1", "2", "3", "odd", "even"}) {
        SCOPED_TRACE(std::string("k = ") + s);
        const Scalar k = scalar(b, "k", s);
        const Aff want = parse_x(b.at(std::string("R_") + s));
        xMUL(R, P, k.w, E);
        EXPECT_TRUE(same_x(R, want)) << "xMUL";
        ec_mul(R, E, k.w, P);
        EXPECT_TRUE(same_x(R, want)) << "ec_mul";
        xMULv2(R, P, k.w, 256, A24);
        EXPECT_TRUE(same_x(R, want)) << "xMULv2, 256 bits";
        xMULv2(R, P, k.w, bit_length(k), A24);
        EXPECT_TRUE(same_x(R, want)) << "xMULv2, " << bit_length(k) << " bits";
      }
      continue;
    }

    ASSERT_EQ(b.at("op"), "pair");
    const ec_point_t Q = to_proj(parse_x(b.at("Q")), lambda(2));
    const ec_point_t PQ = to_proj(parse_x(b.at("PQ")), lambda(3));
    const ec_basis_t B{P, Q, PQ};
    for (const char* s : {"0", "1", "2", "odd", "even"}) {
      const Scalar m = scalar(b, "m", s);
      ec_ladder3pt(R, m.w, P, Q, PQ, E);
      EXPECT_TRUE(same_x(R, parse_x(b.at(std::string("L_") + s)))) << "ec_ladder3pt, m = " << s;
    }
    for (const char* a : {"0", "odd", "even"}) {
      for (const char* c : {"0", "odd", "even"}) {
        const std::string ab = std::string(a) + "_" + c;
        SCOPED_TRACE("k = " + std::string(a) + ", l = " + c);
        const Scalar k = scalar(b, "k", a), l = scalar(b, "l", c);
        const Aff exact = parse_x(b.at("B_" + ab));
        ec_biscalar_mul(R, E, k.w, l.w, B);
        EXPECT_TRUE(same_x(R, exact)) << "ec_biscalar_mul";
        xDBLMUL(R, P, k.w, Q, l.w, PQ, E);  // a zero scalar processed as 2^256
        EXPECT_TRUE(same_x(R, b.count("D_" + ab) ? parse_x(b.at("D_" + ab)) : exact)) << "xDBLMUL";
      }
    }
  }
  // Both curves, both sides, both kinds of blocks.
  for (const char* c : {"E0", "class"}) {
    for (const char* side : {"curve", "twist", "both"}) {
      EXPECT_GT(seen[std::string("pair ") + c + " " + side], 0) << c << " " << side;
      EXPECT_GT(seen[std::string("mul ") + c + " " + side], 0) << c << " " << side;
    }
  }
}

}  // namespace
