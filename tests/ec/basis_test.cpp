// Canonical torsion bases against PARI/GP (tests/vectors/bases.txt, made by tools/oracle/basis_vectors.gp,
// which follows the rule with full points and ellmul for every order condition): the same records
// for every scaling of the curve and for its A24 form, hints that regenerate them, and hints
// accepted exactly for the candidates PARI finds valid. Curves outside the class are refused, with
// zero written. On curves reached by the library's own chains, the bases have the stated orders
// and (0, 0) relation and carry the discrete logarithms.
#include <iso254/ec/basis.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>
#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::ec_test;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

const std::vector<vector_block>& blocks() {
  static const std::vector<vector_block> b = read_blocks(ISO254_BASIS_VECTORS);
  return b;
}

std::vector<vector_block> blocks_of(const std::string& cls) {
  std::vector<vector_block> out;
  for (const vector_block& b : blocks())
    if (b.at("class") == cls) out.push_back(b);
  return out;
}

// The two torsions under one interface.
struct torsion {
  const char* name;  // "2" or "3", the suffix of the keys
  bool (*search)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_t&);
  bool (*search_a24)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_a24_t&);
  bool (*from_hint)(ec_basis_t&, const ec_curve_t&, const ec_basis_hint_t&);
  bool (*from_hint_a24)(ec_basis_t&, const ec_curve_a24_t&, const ec_basis_hint_t&);
  bool (*dlog)(std::uint64_t[4], std::uint64_t[4], const ec_basis_t&, const ec_point_t&,
               const ec_curve_t&);
  int scalar_bits;  // random logarithms below 2^scalar_bits, inside the torsion
};

const torsion kTorsions[] = {
    {"2", ec_basis_2_vartime, ec_basis_2_vartime, ec_basis_2_from_hint_vartime,
     ec_basis_2_from_hint_vartime, ec_dlog_2, 126},
    {"3", ec_basis_3_vartime, ec_basis_3_vartime, ec_basis_3_from_hint_vartime,
     ec_basis_3_from_hint_vartime, ec_dlog_3, 123},
};

// Scalings of (A : C): 1, the non-square 8 + i, and a random one; the A24 forms get their own.
std::vector<fp2_t> scalings() {
  Rng rng(0xba5e);
  fp2_t l;
  fp2_add(l, fp2_small(6), fp2_non_residue());
  return {fp2_one(), l, rng.fp2_nonzero()};
}

ec_curve_a24_t scaled_a24(const ec_curve_t& E, const fp2_t& lambda) {
  ec_curve_a24_t A24 = a24_of(E);
  fp2_mul(A24.x, A24.x, lambda);
  fp2_mul(A24.z, A24.z, lambda);
  return A24;
}

ec_basis_hint_t parse_hint(const std::string& text) {
  std::istringstream s(text);
  unsigned p = 0, q = 0;
  s >> p >> q;
  return {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(q)};
}

// The basis of a block as affine records (z = 1), as the routines write them.
ec_basis_t parse_basis(const vector_block& b, const std::string& t) {
  ec_basis_t B;
  ec_point_from_x(B.P, parse_fp2(b.at("P" + t)));
  ec_point_from_x(B.Q, parse_fp2(b.at("Q" + t)));
  ec_point_from_x(B.PQ, parse_fp2(b.at("PQ" + t)));
  return B;
}

bool same_bytes(const ec_basis_t& a, const ec_basis_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_hint(const ec_basis_hint_t& a, const ec_basis_hint_t& b) { return a.P == b.P && a.Q == b.Q; }

// A record no routine writes, to see what a refusal writes.
ec_basis_t sentinel_basis() {
  ec_basis_t B;
  std::memset(&B, 0xA5, sizeof B);
  return B;
}

TEST(BasisVectors, SearchGivesPariBasisInEveryScalingAndForm) {
  const auto start = blocks_of("start");
  ASSERT_GE(start.size(), 6u);
  for (const vector_block& b : start) {
    SCOPED_TRACE(b.at("note"));
    const fp2_t A = parse_fp2(b.at("A"));
    for (const torsion& t : kTorsions) {
      SCOPED_TRACE(std::string("E[") + t.name + "^e]");
      const ec_basis_t expected = parse_basis(b, t.name);
      const ec_basis_hint_t expected_hint = parse_hint(b.at(std::string("hint") + t.name));
      for (const fp2_t& lambda : scalings()) {
        const ec_curve_t E = curve_of(A, lambda);
        ec_basis_t B;
        ec_basis_hint_t hint;
        ASSERT_TRUE(t.search(B, hint, E));
        EXPECT_TRUE(same_bytes(B, expected));
        EXPECT_TRUE(same_hint(hint, expected_hint));
        B = sentinel_basis();
        hint = {0xff, 0xff};
        ASSERT_TRUE(t.search_a24(B, hint, scaled_a24(E, lambda)));
        EXPECT_TRUE(same_bytes(B, expected));
        EXPECT_TRUE(same_hint(hint, expected_hint));
      }
    }
  }
}

TEST(BasisVectors, HintRegeneratesTheBasis) {
  for (const vector_block& b : blocks_of("start")) {
    SCOPED_TRACE(b.at("note"));
    const ec_curve_t E = curve_of(parse_fp2(b.at("A")), scalings()[2]);
    for (const torsion& t : kTorsions) {
      SCOPED_TRACE(t.name);
      const ec_basis_hint_t hint = parse_hint(b.at(std::string("hint") + t.name));
      ec_basis_t B;
      ASSERT_TRUE(t.from_hint(B, E, hint));
      EXPECT_TRUE(same_bytes(B, parse_basis(b, t.name)));
      ASSERT_TRUE(t.from_hint_a24(B, scaled_a24(E, scalings()[1]), hint));
      EXPECT_TRUE(same_bytes(B, parse_basis(b, t.name)));
    }
  }
}

// Whether PARI finds candidate h valid in the position of P or of Q, given the other position's
// canonical candidate.
bool valid_2(const vector_block& b, bool as_q, int h) {
  return b.at(as_q ? "cand2Q" : "cand2P")[h] == '1';
}
bool valid_3(const vector_block& b, int h, int other) {
  const std::string& c = b.at("cand3");
  return h != other && c[h] != '-' && c[h] != c[other];
}

TEST(BasisVectors, HintsAreAcceptedExactlyForValidCandidates) {
  for (const vector_block& b : blocks_of("start")) {
    SCOPED_TRACE(b.at("note"));
    const ec_curve_t E = curve_of(parse_fp2(b.at("A")));
    for (const torsion& t : kTorsions) {
      const bool two = t.name[0] == '2';
      const ec_basis_hint_t canonical = parse_hint(b.at(std::string("hint") + t.name));
      ASSERT_EQ(b.at(two ? "cand2P" : "cand3").size(), 16u);
      for (int h = 0; h < 16; ++h) {
        for (const bool as_q : {false, true}) {
          SCOPED_TRACE(std::string(t.name) + (as_q ? " Q = " : " P = ") + std::to_string(h));
          ec_basis_hint_t hint = canonical;
          (as_q ? hint.Q : hint.P) = static_cast<std::uint8_t>(h);
          const bool valid = two ? valid_2(b, as_q, h) : valid_3(b, h, as_q ? canonical.P : canonical.Q);
          ec_basis_t B = sentinel_basis();
          EXPECT_EQ(t.from_hint(B, E, hint), valid);
          if (!valid) {
            EXPECT_TRUE(same_bytes(B, ec_basis_t{}));
          }
        }
      }
    }
  }
}

TEST(Basis, RefusesCurvesOutsideTheClassWritingZero) {
  struct Case {
    std::string what;
    ec_curve_t E;
  };
  std::vector<Case> cases;
  Rng rng(0x0dd);
  const fp2_t l = rng.fp2_nonzero();
  cases.push_back({"C = 0", ec_curve_t{l, fp2_t{}}});
  cases.push_back({"A = 2C", curve_of(fp2_small(2), l)});
  fp2_t minus_two;
  fp2_neg(minus_two, fp2_small(2));
  cases.push_back({"A = -2C", curve_of(minus_two, l)});
  for (const vector_block& b : blocks_of("ordinary"))
    cases.push_back({"ordinary A = " + b.at("A"), curve_of(parse_fp2(b.at("A")), l)});
  ASSERT_GE(cases.size(), 6u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const torsion& t : kTorsions) {
      SCOPED_TRACE(t.name);
      ec_basis_t B = sentinel_basis();
      ec_basis_hint_t hint = {0xA5, 0xA5};
      EXPECT_FALSE(t.search(B, hint, c.E));
      EXPECT_TRUE(same_bytes(B, ec_basis_t{}));
      EXPECT_TRUE(same_hint(hint, ec_basis_hint_t{}));
      B = sentinel_basis();
      hint = {0xA5, 0xA5};
      EXPECT_FALSE(t.search_a24(B, hint, a24_of(c.E)));
      EXPECT_TRUE(same_bytes(B, ec_basis_t{}));
      EXPECT_TRUE(same_hint(hint, ec_basis_hint_t{}));
      for (const ec_basis_hint_t& h : {ec_basis_hint_t{0, 1}, ec_basis_hint_t{1, 0}, ec_basis_hint_t{2, 5}}) {
        B = sentinel_basis();
        EXPECT_FALSE(t.from_hint(B, c.E, h));
        EXPECT_TRUE(same_bytes(B, ec_basis_t{}));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Curves from the library's chains

// [2^n]P or [3^n]P.
ec_point_t times_power(const ec_point_t& P, int l, int n, const ec_curve_a24_t& A24) {
  ec_point_t R = P;
  for (int k = 0; k < n; ++k) l == 2 ? xDBLv2(R, R, A24) : xTPL(R, R, A24);
  return R;
}

// P, Q and P - Q have exact order l^e; [l^(e-1)]P and [l^(e-1)]Q differ; for l = 2
// [2^125]Q = (0, 0) and [2^125]P != (0, 0).
void expect_basis_properties(const ec_basis_t& B, const ec_curve_t& E, int l) {
  const int e = l == 2 ? 126 : 78;
  const ec_prime_power_t order{static_cast<std::uint64_t>(l), static_cast<unsigned>(e)};
  for (const ec_point_t* X : {&B.P, &B.Q, &B.PQ}) {
    EXPECT_TRUE(ec_point_is_on_curve_vartime(*X, E));
    EXPECT_TRUE(ec_point_has_order_vartime(*X, E, &order, 1));
  }
  const ec_curve_a24_t A24 = a24_of(E);
  const ec_point_t TP = times_power(B.P, l, e - 1, A24), TQ = times_power(B.Q, l, e - 1, A24);
  EXPECT_FALSE(ec_is_equal(TP, TQ));
  if (l == 2) {
    EXPECT_TRUE(fp2_is_zero(TQ.x));
    EXPECT_FALSE(fp2_is_zero(TP.x));
  }
}

// R = x([a]P + [b]Q) for random a, b: the logarithm of R on B gives a pair with the same multiple.
void expect_logarithms(const ec_basis_t& B, const ec_curve_t& E, const torsion& t, Rng& rng) {
  for (int n = 0; n < 2; ++n) {
    std::uint64_t a[4] = {}, b[4] = {}, la[4], lb[4];
    a[0] = rng.word(), a[1] = rng.word() >> (128 - t.scalar_bits);
    b[0] = rng.word(), b[1] = rng.word() >> (128 - t.scalar_bits);
    ec_point_t R, S;
    ec_biscalar_mul(R, E, a, b, B);
    ASSERT_TRUE(t.dlog(la, lb, B, R, E));
    ec_biscalar_mul(S, E, la, lb, B);
    EXPECT_TRUE(ec_is_equal(R, S));
  }
}

// Curves of the class: E0, then each the codomain of a 2^126- or 3^78-chain (alternately) with
// kernel P + [k]Q on the previous curve's canonical basis, k random.
std::vector<ec_curve_a24_t> chain_curves(int count, Rng& rng) {
  std::vector<ec_curve_a24_t> curves(1);
  ec_curve_set_start_a24(curves[0]);
  for (int n = 1; n < count; ++n) {
    const int l = n % 2 ? 2 : 3;
    const ec_curve_a24_t& from = curves.back();
    ec_basis_t B;
    ec_basis_hint_t hint;
    EXPECT_TRUE(l == 2 ? ec_basis_2_vartime(B, hint, from) : ec_basis_3_vartime(B, hint, from));
    std::uint64_t k[4];
    rng.scalar(k);
    ec_point_t K;
    isogeny_kernel_from_basis(K, B, k, from);
    ec_curve_a24_t to;
    EXPECT_TRUE(l == 2 ? isogeny_chain_2(to, nullptr, 0, from, K, 126)
                       : isogeny_chain_3(to, nullptr, 0, from, K, 78));
    curves.push_back(to);
  }
  return curves;
}

TEST(Basis, OnChainCurvesHasTheStatedPropertiesAndCarriesLogarithms) {
  Rng rng(0xc4a1);
  const std::vector<ec_curve_a24_t> curves = chain_curves(5, rng);
  for (std::size_t n = 0; n < curves.size(); ++n) {
    SCOPED_TRACE("curve " + std::to_string(n));
    ec_curve_t E;
    ec_curve_from_A24(E, curves[n]);
    EXPECT_TRUE(ec_curve_is_in_start_class_vartime(E));
    for (const torsion& t : kTorsions) {
      SCOPED_TRACE(t.name);
      ec_basis_t B, H;
      ec_basis_hint_t hint;
      ASSERT_TRUE(t.search_a24(B, hint, curves[n]));
      expect_basis_properties(B, E, t.name[0] - '0');
      expect_logarithms(B, E, t, rng);
      ASSERT_TRUE(t.from_hint(H, E, hint));
      EXPECT_TRUE(same_bytes(B, H));
    }
  }
}

// A kernel P + [k]Q of the 2-power basis is never above (0, 0), so the one-step chain accepts it
// for every k; with P and Q swapped, the kernels of even k are (0 : 1), which that chain refuses.
TEST(Basis, OneStepChainsAcceptEveryKernelPPlusKQ) {
  Rng rng(0x00);
  for (const ec_curve_a24_t& A24 : chain_curves(2, rng)) {
    ec_basis_t B;
    ec_basis_hint_t hint;
    ASSERT_TRUE(ec_basis_2_vartime(B, hint, A24));
    const ec_basis_t swapped = {B.Q, B.P, B.PQ};
    for (std::uint64_t k0 : {0ULL, 1ULL, 2ULL, 0x1234ULL}) {
      SCOPED_TRACE(k0);
      const std::uint64_t k[4] = {k0, 0, 0, 0};
      ec_point_t K;
      ec_curve_a24_t to;
      isogeny_kernel_from_basis(K, B, k, A24);
      EXPECT_TRUE(isogeny_chain_2(to, nullptr, 0, A24, times_power(K, 2, 125, A24), 1));
      isogeny_kernel_from_basis(K, swapped, k, A24);
      EXPECT_EQ(isogeny_chain_2(to, nullptr, 0, A24, times_power(K, 2, 125, A24), 1), k0 % 2 == 1);
    }
  }
}

}  // namespace
