// The pairings against PARI/GP (tests/vectors/pairings.txt, written by tools/oracle/pairing_vectors.gp) in
// affine and in scaled coordinates, and their identities through the ladders: bilinearity in each
// argument, e(P, P) = 1, antisymmetry, compatibility across exponents (which ties the Weil pairing of
// the full order, a power of the Tate pairing, to the two-ladder route of the smaller ones),
// t = e^(-(p + 1)/n), non-degeneracy on the shipped bases, the multi forms against the single ones,
// the refused exponents and the checked mode's stops.
#include <iso254/ec/pairing.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp2.hpp>
#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::ec_test;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;

namespace {

__extension__ typedef unsigned __int128 u128;

// n = l^e as an integer (below 2^127) and as four words.
u128 order(int l, int e) {
  u128 n = 1;
  for (int i = 0; i < e; i++) n *= static_cast<unsigned>(l);
  return n;
}

struct Scalar {
  std::uint64_t w[4];
  explicit Scalar(u128 k) : w{static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(k >> 64), 0, 0} {}
};

// a^k by squaring and multiplying (independent of the library's powers of norm-1 elements).
fp2_t power(const fp2_t& a, u128 k) {
  fp2_t r = fp2_one();
  for (int i = 127; i >= 0; i--) {
    fp2_sqr(r, r);
    if ((k >> i) & 1) fp2_mul(r, r, a);
  }
  return r;
}

fp2_t minus_one() {
  fp2_t m;
  fp2_neg(m, fp2_one());
  return m;
}

// X and Z times s: the same x-coordinate in another scaling.
ec_point_t scaled(const ec_point_t& P, const fp2_t& s) {
  ec_point_t R;
  fp2_mul(R.x, P.x, s);
  fp2_mul(R.z, P.z, s);
  return R;
}

ec_point_t infinity() {
  ec_point_t O;
  ec_init(O);
  return O;
}

// One pairing by name: weil2, tate2, weil3 or tate3.
bool pair(const std::string& op, fp2_t& out, const ec_point_t& P, const ec_point_t& Q,
          const ec_point_t& PQ, int e, const ec_curve_t& E) {
  if (op == "weil2") return ec_weil_pairing_2(out, P, Q, PQ, e, E);
  if (op == "tate2") return ec_tate_pairing_2(out, P, Q, PQ, e, E);
  if (op == "weil3") return ec_weil_pairing_3(out, P, Q, PQ, e, E);
  if (op == "tate3") return ec_tate_pairing_3(out, P, Q, PQ, e, E);
  ADD_FAILURE() << "unknown op " << op;
  return false;
}

fp2_t paired(const std::string& op, const ec_point_t& P, const ec_point_t& Q, const ec_point_t& PQ,
             int e, const ec_curve_t& E) {
  fp2_t out;
  EXPECT_TRUE(pair(op, out, P, Q, PQ, e, E));
  return out;
}

struct VectorCase {
  std::string op, curve, note;
  ec_curve_t E;
  int e;
  ec_point_t P, Q, PQ;
  fp2_t value;
};

ec_point_t parse_point(const std::string& text) {
  if (text == "inf") return infinity();
  return {parse_fp2(text), fp2_one()};
}

const std::vector<VectorCase>& vector_cases() {
  static const std::vector<VectorCase> cases = [] {
    std::vector<VectorCase> out;
    for (auto& b : read_blocks(ISO254_PAIRING_VECTORS)) {
      out.push_back({b["op"], b["curve"], b["note"], curve_of(parse_fp2(b["A"])), std::stoi(b["e"]),
                     parse_point(b["P"]), parse_point(b["Q"]), parse_point(b["PQ"]),
                     parse_fp2(b["value"])});
    }
    return out;
  }();
  return cases;
}

TEST(PairingVectors, MatchPariInAnyScaling) {
  ASSERT_GT(vector_cases().size(), 100u);
  Rng rng(25);
  for (const VectorCase& c : vector_cases()) {
    SCOPED_TRACE(c.op + " on " + c.curve + ", e = " + std::to_string(c.e) + ": " + c.note);
    EXPECT_TRUE(fp2_eq(paired(c.op, c.P, c.Q, c.PQ, c.e, c.E), c.value));
    const ec_curve_t E = curve_of(c.E.A, rng.fp2_nonzero());
    const fp2_t got = paired(c.op, scaled(c.P, rng.fp2_nonzero()), scaled(c.Q, rng.fp2_nonzero()),
                             scaled(c.PQ, rng.fp2_nonzero()), c.e, E);
    EXPECT_TRUE(fp2_eq(got, c.value)) << "scaled inputs";
  }
}

// A basis of the l-power torsion (l^max_e) of a curve: the shipped ones of E0 and those of W from
// the vector file.
struct Torsion {
  const char* name;
  ec_curve_t E;
  int l, max_e;
  ec_basis_t B;
};

std::vector<Torsion> torsions() {
  std::vector<Torsion> out;
  ec_curve_t E0;
  ec_curve_set_start(E0);
  ec_basis_t B2, B3;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  out.push_back({"E0, 2^126", E0, 2, EC_PAIRING_MAX_E2, B2});
  out.push_back({"E0, 3^78", E0, 3, EC_PAIRING_MAX_E3, B3});
  for (const VectorCase& c : vector_cases()) {
    if (c.curve == "W" && c.op == "weil2" && c.note == "the basis of E[2^126]") {
      out.push_back({"W, 2^126", c.E, 2, EC_PAIRING_MAX_E2, {c.P, c.Q, c.PQ}});
    }
    if (c.curve == "W" && c.op == "weil3" && c.note == "the basis of E[3^78]") {
      out.push_back({"W, 3^78", c.E, 3, EC_PAIRING_MAX_E3, {c.P, c.Q, c.PQ}});
    }
  }
  EXPECT_EQ(out.size(), 4u);
  return out;
}

// x([k]P) and x([k]P - Q) = x(Q + [n - k]P) for P in E[n] (the three-point ladder).
ec_point_t multiple(const ec_point_t& P, u128 k, const ec_curve_t& E) {
  ec_point_t R;
  xMUL(R, P, Scalar(k).w, E);
  return R;
}

ec_point_t multiple_minus(const ec_point_t& P, u128 k, const ec_point_t& Q, const ec_point_t& PQ,
                          u128 n, const ec_curve_t& E) {
  ec_point_t R;
  ec_ladder3pt(R, Scalar(n - k).w, Q, P, PQ, E);
  return R;
}

// Random points P, Q of E[l^e] with x(P - Q): combinations of the basis brought down to E[l^e].
struct Pair {
  ec_point_t P, Q, PQ;
};

Pair random_pair(const Torsion& T, int e, Rng& rng) {
  const u128 N = order(T.l, T.max_e), c = order(T.l, T.max_e - e);
  auto below_N = [&] { return ((static_cast<u128>(rng.word()) << 64) | rng.word()) % N; };
  const u128 a = below_N(), b = below_N(), u = below_N(), v = below_N();
  ec_point_t R[3];
  const u128 coef[3][2] = {{a, b}, {u, v}, {(a + N - u) % N, (b + N - v) % N}};
  for (int i = 0; i < 3; i++) {
    ec_biscalar_mul(R[i], T.E, Scalar(coef[i][0]).w, Scalar(coef[i][1]).w, T.B);
    R[i] = multiple(R[i], c, T.E);
  }
  return {R[0], R[1], R[2]};
}

const char* weil_of(int l) { return l == 2 ? "weil2" : "weil3"; }
const char* tate_of(int l) { return l == 2 ? "tate2" : "tate3"; }

TEST(PairingIdentities, BilinearAlternatingCompatible) {
  Rng rng(126);
  for (const Torsion& T : torsions()) {
    for (int e : {1, 2, T.max_e / 2, T.max_e - 1, T.max_e}) {
      SCOPED_TRACE(std::string(T.name) + ", e = " + std::to_string(e));
      const u128 n = order(T.l, e);
      const Pair X = random_pair(T, e, rng);
      const u128 k = (static_cast<u128>(rng.word()) << 64 | rng.word()) % n;
      const ec_point_t kP = multiple(X.P, k, T.E), kQ = multiple(X.Q, k, T.E);
      const ec_point_t kPQ = multiple_minus(X.P, k, X.Q, X.PQ, n, T.E);  // x([k]P - Q)
      ec_point_t PkQ;                                                   // x(P - [k]Q)
      ec_ladder3pt(PkQ, Scalar(n - k).w, X.P, X.Q, X.PQ, T.E);
      for (const char* op : {weil_of(T.l), tate_of(T.l)}) {
        SCOPED_TRACE(op);
        const fp2_t w = paired(op, X.P, X.Q, X.PQ, e, T.E);
        EXPECT_TRUE(fp2_eq(power(w, n), fp2_one()));
        EXPECT_TRUE(fp2_eq(paired(op, kP, X.Q, kPQ, e, T.E), power(w, k))) << "first argument";
        EXPECT_TRUE(fp2_eq(paired(op, X.P, kQ, PkQ, e, T.E), power(w, k))) << "second argument";
        EXPECT_TRUE(fp2_eq(paired(op, X.P, X.P, infinity(), e, T.E), fp2_one())) << "e(P, P)";
        fp2_t inv = w;
        fp2_inv(inv);
        EXPECT_TRUE(fp2_eq(paired(op, X.Q, X.P, X.PQ, e, T.E), inv)) << "antisymmetry";
        if (e > 1) {  // e_{l^e}(P, lQ) = e_{l^(e-1)}(lP, lQ); t_{l^e}(P, Q)^l = t_{l^(e-1)}(lP, Q)
          const ec_point_t lP = multiple(X.P, T.l, T.E);
          const bool weil = op[0] == 'w';
          const ec_point_t Q1 = weil ? multiple(X.Q, T.l, T.E) : X.Q;
          const ec_point_t d = weil ? multiple(X.PQ, T.l, T.E)
                                    : multiple_minus(X.P, T.l, X.Q, X.PQ, n, T.E);  // x(lP - Q1)
          EXPECT_TRUE(fp2_eq(paired(op, lP, Q1, d, e - 1, T.E), power(w, T.l))) << "compatibility";
        }
      }
    }
  }
}

// t(P, Q) e(P, Q)^((p + 1)/n) = 1 on E[n], (p + 1)/n = 2^(126 - e) 3^78 13 or 2^126 3^(78 - e) 13.
TEST(PairingIdentities, TateIsAPowerOfWeilOnTheTorsion) {
  Rng rng(78);
  for (const Torsion& T : torsions()) {
    for (int e : {1, T.max_e / 3, T.max_e}) {
      SCOPED_TRACE(std::string(T.name) + ", e = " + std::to_string(e));
      const Pair X = random_pair(T, e, rng);
      fp2_t r = paired(weil_of(T.l), X.P, X.Q, X.PQ, e, T.E);
      const int twos = T.l == 2 ? EC_PAIRING_MAX_E2 - e : EC_PAIRING_MAX_E2;
      const int threes = T.l == 3 ? EC_PAIRING_MAX_E3 - e : EC_PAIRING_MAX_E3;
      r = power(power(power(r, u128(1) << twos), order(3, threes)), 13);
      fp2_mul(r, r, paired(tate_of(T.l), X.P, X.Q, X.PQ, e, T.E));
      EXPECT_TRUE(fp2_eq(r, fp2_one()));
    }
  }
}

// The pairings of each basis have exact order n: their power n/l is not 1 (for 2^126: it is -1).
TEST(PairingIdentities, NonDegenerateOnTheBases) {
  for (const Torsion& T : torsions()) {
    SCOPED_TRACE(T.name);
    const u128 third = order(T.l, T.max_e - 1);
    for (const char* op : {weil_of(T.l), tate_of(T.l)}) {
      const fp2_t w = paired(op, T.B.P, T.B.Q, T.B.PQ, T.max_e, T.E);
      const fp2_t top = power(w, third);
      EXPECT_FALSE(fp2_eq(top, fp2_one())) << op;
      if (T.l == 2) {
        EXPECT_TRUE(fp2_eq(top, minus_one())) << op;
      }
    }
  }
}

// Twelve second arguments (two blocks of the shared loop): Q0 + [j]P for a random Q0 of E[n], and
// the special ones O, P, (0, 0) and [2^(e-1)]P (l = 2) or [2]P (l = 3).
TEST(PairingMulti, SameValuesAsTheSingleForm) {
  Rng rng(8);
  for (const Torsion& T : torsions()) {
    for (int e : {1, T.max_e - 2, T.max_e}) {
      SCOPED_TRACE(std::string(T.name) + ", e = " + std::to_string(e));
      const Pair X = random_pair(T, e, rng);
      // c[k + 1] = x(Q0 + [k]P) from k = -1 (the three-point ladder), so x(P - (Q0 + [k]P)) = c[k].
      std::vector<ec_point_t> c{X.PQ};
      for (u128 k = 0; k < 9; k++) {
        ec_point_t next;
        ec_ladder3pt(next, Scalar(k).w, X.Q, X.P, X.PQ, T.E);
        c.push_back(next);
      }
      std::vector<ec_point_t> Q(c.begin() + 1, c.end() - 1), PQ(c.begin(), c.end() - 2);
      const u128 h = T.l == 2 ? order(2, e - 1) : 2;
      const ec_point_t special[4][2] = {
          {infinity(), X.P},
          {X.P, infinity()},
          {{fp2_t{}, fp2_one()}, {X.P.z, X.P.x}},  // x(P - (0, 0)) = 1/x(P)
          {multiple(X.P, h, T.E), multiple(X.P, h - 1, T.E)},
      };
      for (const auto& s : special) {
        Q.push_back(s[0]);
        PQ.push_back(s[1]);
      }
      std::vector<fp2_t> got(Q.size());
      const bool ok = T.l == 2 ? ec_tate_pairing_2_multi(got.data(), X.P, Q.data(), PQ.data(),
                                                         Q.size(), e, T.E)
                               : ec_tate_pairing_3_multi(got.data(), X.P, Q.data(), PQ.data(),
                                                         Q.size(), e, T.E);
      ASSERT_TRUE(ok);
      for (std::size_t j = 0; j < Q.size(); j++) {
        EXPECT_TRUE(fp2_eq(got[j], paired(tate_of(T.l), X.P, Q[j], PQ[j], e, T.E))) << j;
      }
    }
  }
}

TEST(PairingFailure, ExponentOutOfRangeGivesFalseAndZero) {
  ec_curve_t E;
  ec_curve_set_start(E);
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  for (const char* op : {"weil2", "tate2", "weil3", "tate3"}) {
    const int max = op[4] == '2' ? EC_PAIRING_MAX_E2 : EC_PAIRING_MAX_E3;
    for (int e : {-1, 0, max + 1}) {
      SCOPED_TRACE(std::string(op) + ", e = " + std::to_string(e));
      fp2_t out = fp2_one();
      EXPECT_FALSE(pair(op, out, B.P, B.Q, B.PQ, e, E));
      EXPECT_TRUE(fp2_is_zero(out));
    }
  }
  fp2_t t[3] = {fp2_one(), fp2_one(), fp2_one()};
  const ec_point_t Q[3] = {B.Q, B.Q, B.Q}, PQ[3] = {B.PQ, B.PQ, B.PQ};
  EXPECT_FALSE(ec_tate_pairing_2_multi(t, B.P, Q, PQ, 3, 127, E));
  EXPECT_FALSE(ec_tate_pairing_3_multi(t + 1, B.P, Q, PQ, 2, 0, E));
  for (const fp2_t& v : t) EXPECT_TRUE(fp2_is_zero(v));
  EXPECT_TRUE(ec_tate_pairing_2_multi(nullptr, B.P, nullptr, nullptr, 0, 5, E)) << "count 0";
}

TEST(PairingVerify, OutsideTheContractStops) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  static const Torsion T2 = torsions()[0];
  static const ec_point_t twist_point = [] {  // a point of the twist of E0
    for (std::uint64_t v = 1;; v++) {  // x = v + i (x^3 + x is a square for every x of GF(p))
      ec_point_t R{{}, fp2_one()};
      fp2_set_small(R.x, v, 1);
      if (!ec_point_is_on_curve_vartime(R, T2.E)) return R;
    }
  }();
  struct Call {
    const char* fn;
    void (*run)();
  };
  static fp2_t out;
  const Call cases[] = {
      {"ec_tate_pairing_2", [] { (void)ec_tate_pairing_2(out, T2.B.P, T2.B.Q, T2.B.PQ, 125, T2.E); }},
      {"ec_weil_pairing_2", [] { (void)ec_weil_pairing_2(out, T2.B.P, T2.B.Q, T2.B.PQ, 125, T2.E); }},
      {"ec_tate_pairing_2", [] { (void)ec_tate_pairing_2(out, T2.B.P, T2.B.Q, T2.B.P, 126, T2.E); }},
      {"ec_tate_pairing_2",
       [] { (void)ec_tate_pairing_2(out, T2.B.P, twist_point, T2.B.PQ, 126, T2.E); }},
      {"ec_tate_pairing_3",
       [] { (void)ec_tate_pairing_3(out, T2.B.P, T2.B.Q, T2.B.PQ, 78, T2.E); }},
      {"ec_weil_pairing_3",
       [] { (void)ec_weil_pairing_3(out, T2.B.P, T2.B.Q, T2.B.PQ, 78, T2.E); }},
      {"ec_tate_pairing_2",
       [] { (void)ec_tate_pairing_2(out, T2.B.P, T2.B.Q, T2.B.PQ, 126, ec_curve_t{}); }},
  };
  for (const Call& c : cases) {
    SCOPED_TRACE(c.fn);
    EXPECT_DEATH(c.run(), std::string("^iso254: invariant broken: ") + c.fn +
                              ": input outside the contract \\(see pairing.hpp\\)\n$");
  }
}

}  // namespace
