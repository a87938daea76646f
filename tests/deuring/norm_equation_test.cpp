// quat_represent_integer: the norm recomputed from the coordinates with GMP alone, membership in O0
// from the parity conditions, reproducibility from the seed, the bound on the tries, refusals.
#include <iso254/quaternion/norm_equation.hpp>

#include <gtest/gtest.h>
#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include "tests/deuring/deuring_util.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::deuring_test;

namespace {

// gamma = (c0 + c1 i + c2 j + c3 k)/den: in O0 iff 2 gamma has integer coordinates a = d and
// b = c (mod 2), and nrd = (c0^2 + c1^2 + p (c2^2 + c3^2))/den^2 (i^2 = -1, j^2 = -p).
void expect_in_O0_of_norm(const quat_elem_t& g, const mpz_t N) {
  Z two_c[4], t, n, den2;
  for (int r = 0; r < 4; r++) {
    mpz_mul_2exp(t.v, g.coord[r], 1);
    ASSERT_TRUE(mpz_divisible_p(t.v, g.denom)) << "2 gamma is not integral";
    mpz_divexact(two_c[r].v, t.v, g.denom);
  }
  EXPECT_EQ(mpz_tstbit(two_c[0].v, 0), mpz_tstbit(two_c[3].v, 0));
  EXPECT_EQ(mpz_tstbit(two_c[1].v, 0), mpz_tstbit(two_c[2].v, 0));
  mpz_mul(n.v, g.coord[2], g.coord[2]);
  mpz_addmul(n.v, g.coord[3], g.coord[3]);
  mpz_mul(n.v, n.v, CHARACTERISTIC);
  mpz_addmul(n.v, g.coord[0], g.coord[0]);
  mpz_addmul(n.v, g.coord[1], g.coord[1]);
  mpz_mul(den2.v, g.denom, g.denom);
  mpz_mul(t.v, den2.v, N);
  EXPECT_EQ(mpz_cmp(n.v, t.v), 0) << "nrd(gamma) != N";
}

bool same(const quat_elem_t& a, const quat_elem_t& b) {
  if (mpz_cmp(a.denom, b.denom) != 0) return false;
  for (int r = 0; r < 4; r++)
    if (mpz_cmp(a.coord[r], b.coord[r]) != 0) return false;
  return true;
}

void near_p2(mpz_t N, unsigned long c) {
  mpz_mul(N, CHARACTERISTIC, CHARACTERISTIC);
  mpz_add_ui(N, N, c);
}

// The smallest accepted N (plus one, as p divides the bound), near p^2, odd multiples of 2^126 and 3^78 near p^2 (the shapes of the
// ideal tests), and a large N.
struct norm_case {
  const char* name;
  void (*make)(mpz_t N);
};
const norm_case kNorms[] = {
    {"min + 1", [](mpz_t N) {
       mpz_mul_ui(N, CHARACTERISTIC, QUAT_REPRESENT_INTEGER_MIN_FACTOR);
       mpz_add_ui(N, N, 1);
     }},
    {"p^2 + 1 (even)", [](mpz_t N) { near_p2(N, 1); }},
    {"p^2 + 2", [](mpz_t N) { near_p2(N, 2); }},
    {"2^126 * odd", [](mpz_t N) {
       mpz_set_str(N, "0x1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0e2f4a6b8c", 0);
       mpz_mul_2exp(N, N, 126);
     }},
    {"3^78 * odd", [](mpz_t N) {
       mpz_set_str(N, "0x7e3c1a5b9d2f4e6a8c0b1d3f5a7c9e2b4d6f8a1c3e5b7d9f0a2c4e6b", 0);
       mpz_mul(N, N, TORSION_PLUS_3POWER);
     }},
    {"2^1000 + 1", [](mpz_t N) { mpz_ui_pow_ui(N, 2, 1000); mpz_add_ui(N, N, 1); }},
};

TEST(QuatRepresentInteger, NormIsNAndInO0) {
  for (const norm_case& c : kNorms) {
    for (std::uint64_t seed : {0u, 1u, 0x5eedu}) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      Z N;
      c.make(N.v);
      Elem g;
      int tries = -1;
      ASSERT_TRUE(quat_represent_integer(g.v, tries, N.v, seed, QUAT_REPRESENT_INTEGER_TRIES));
      EXPECT_GE(tries, 1);
      EXPECT_LE(tries, QUAT_REPRESENT_INTEGER_TRIES);
      expect_in_O0_of_norm(g.v, N.v);
    }
  }
}

TEST(QuatRepresentInteger, SeedReproducesAndVaries) {
  Z N;
  near_p2(N.v, 2);
  Elem a, b, c;
  int ta = 0, tb = 0, tc = 0;
  ASSERT_TRUE(quat_represent_integer(a.v, ta, N.v, 42, QUAT_REPRESENT_INTEGER_TRIES));
  ASSERT_TRUE(quat_represent_integer(b.v, tb, N.v, 42, QUAT_REPRESENT_INTEGER_TRIES));
  ASSERT_TRUE(quat_represent_integer(c.v, tc, N.v, 43, QUAT_REPRESENT_INTEGER_TRIES));
  EXPECT_TRUE(same(a.v, b.v));
  EXPECT_EQ(ta, tb);
  EXPECT_FALSE(same(a.v, c.v));
}

// One try fewer than a seed needs fails, leaving the output as it was; exactly as many succeed.
TEST(QuatRepresentInteger, OutOfTriesIsFalse) {
  Z N;
  near_p2(N.v, 2);
  Elem g, keep;
  int tries = 0;
  std::uint64_t seed = 7;
  for (; tries < 2; seed++)
    ASSERT_TRUE(quat_represent_integer(g.v, tries, N.v, seed, QUAT_REPRESENT_INTEGER_TRIES));
  seed--;
  ASSERT_TRUE(quat_elem_set_si(g.v, 1, 5, 6, 7, 8));
  ASSERT_TRUE(quat_elem_set_si(keep.v, 1, 5, 6, 7, 8));
  int left = -3;
  EXPECT_FALSE(quat_represent_integer(g.v, left, N.v, seed, tries - 1));
  EXPECT_TRUE(same(g.v, keep.v));
  EXPECT_EQ(left, -3);
  int exact = 0;
  EXPECT_TRUE(quat_represent_integer(g.v, exact, N.v, seed, tries));
  EXPECT_EQ(exact, tries);
}

TEST(QuatRepresentInteger, RefusesOutOfRange) {
  struct bad_case {
    const char* name;
    void (*make)(mpz_t N);
    int max_tries;
  };
  const bad_case cases[] = {
      {"N just below the bound", [](mpz_t N) {
         mpz_mul_ui(N, CHARACTERISTIC, QUAT_REPRESENT_INTEGER_MIN_FACTOR);
         mpz_sub_ui(N, N, 1);
       }, QUAT_REPRESENT_INTEGER_TRIES},
      {"N = p", [](mpz_t N) { mpz_set(N, CHARACTERISTIC); }, QUAT_REPRESENT_INTEGER_TRIES},
      {"N = p^2 (p divides every M)", [](mpz_t N) { mpz_mul(N, CHARACTERISTIC, CHARACTERISTIC); },
       QUAT_REPRESENT_INTEGER_TRIES},
      {"N = 0", [](mpz_t N) { mpz_set_ui(N, 0); }, QUAT_REPRESENT_INTEGER_TRIES},
      {"N < 0", [](mpz_t N) { near_p2(N, 2); mpz_neg(N, N); },
       QUAT_REPRESENT_INTEGER_TRIES},
      {"N = 2^4000", [](mpz_t N) { mpz_ui_pow_ui(N, 2, 4000); }, QUAT_REPRESENT_INTEGER_TRIES},
      {"no tries", [](mpz_t N) { near_p2(N, 2); }, 0},
      {"negative tries", [](mpz_t N) { near_p2(N, 2); }, -1},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    Z N;
    c.make(N.v);
    Elem g, keep;
    ASSERT_TRUE(quat_elem_set_si(g.v, 3, 1, 2, 3, 4));
    ASSERT_TRUE(quat_elem_set_si(keep.v, 3, 1, 2, 3, 4));
    int tries = -7;
    EXPECT_FALSE(quat_represent_integer(g.v, tries, N.v, 1, c.max_tries));
    EXPECT_TRUE(same(g.v, keep.v));
    EXPECT_EQ(tries, -7);
  }
}

// The GP transcription of the algorithm (tools/oracle/represent_integer.gp) draws the same pairs
// from the same seed: same element, same tries, same refusals.
TEST(QuatRepresentInteger, MatchesGpTranscription) {
  const std::vector<test::vector_block> blocks =
      test::blocks_of_kind(test::read_blocks(ISO254_REPRESENT_INTEGER_VECTORS), "represent");
  ASSERT_FALSE(blocks.empty());
  for (const test::vector_block& b : blocks) {
    SCOPED_TRACE(b.at("N") + ", seed " + b.at("seed"));
    Z N(b.at("N").c_str()), seed(b.at("seed").c_str());
    Elem g;
    int tries = 0;
    const bool found = quat_represent_integer(g.v, tries, N.v, mpz_get_ui(seed.v),
                                              std::stoi(b.at("max_tries")));
    ASSERT_EQ(found, b.at("found") == "1");
    if (!found) continue;
    EXPECT_EQ(tries, std::stoi(b.at("tries")));
    Elem want;
    Z c[4], two(2L);
    const char* keys[4] = {"a", "b", "c", "d"};
    for (int r = 0; r < 4; r++) ASSERT_EQ(mpz_set_str(c[r].v, b.at(keys[r]).c_str(), 0), 0);
    ASSERT_TRUE(quat_elem_set(want.v, two.v, c[0].v, c[1].v, c[2].v, c[3].v));
    EXPECT_TRUE(same(g.v, want.v));
  }
}

}  // namespace
