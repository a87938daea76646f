// Discrete logarithms: round trips scalars -> x([a]P + [b]Q) (x-only ladders of the curve layer) ->
// logarithm on the genuine torsion bases, with the expected canonical pair computed by GMP and the
// identity x([a]P + [b]Q) = x(R); the canonical boundaries and zero chunks; other bases of the
// torsion; the inputs that have no logarithm (false, outputs cleared); the step routines for other
// chunk and window lengths and off their span; the 3-power step against its literal route; and
// the PARI/GP table when present.
#include <iso254/ec/dlog.hpp>

#include <gmp.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ec/dlog_internal.hpp"
#include <iso254/ec/ec.hpp>
#include <iso254/ec/jacobian.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include "reference/dlog_ref.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;

namespace {

constexpr std::uint64_t kSeed = 0x646c6f67;

// A four-word scalar held as an mpz, for expectations independent of the library's word code.
class Big {
 public:
  Big() { mpz_init(z_); }
  explicit Big(const std::uint64_t w[4]) : Big() { mpz_import(z_, 4, -1, 8, 0, 0, w); }
  Big(unsigned long base, unsigned long e) : Big() { mpz_ui_pow_ui(z_, base, e); }
  Big(const Big& o) : Big() { mpz_set(z_, o.z_); }
  Big& operator=(const Big& o) {
    mpz_set(z_, o.z_);
    return *this;
  }
  ~Big() { mpz_clear(z_); }
  static Big from_string(const std::string& s) {
    Big b;
    mpz_set_str(b.z_, s.c_str(), 0);
    return b;
  }
  void words(std::uint64_t w[4]) const {
    std::memset(w, 0, 4 * sizeof w[0]);
    mpz_export(w, nullptr, -1, 8, 0, 0, z_);
  }
  Big plus(const Big& o) const {
    Big r;
    mpz_add(r.z_, z_, o.z_);
    return r;
  }
  Big minus(const Big& o) const {
    Big r;
    mpz_sub(r.z_, z_, o.z_);
    return r;
  }
  Big times(unsigned long k) const {
    Big r;
    mpz_mul_ui(r.z_, z_, k);
    return r;
  }
  Big mod(const Big& n) const {
    Big r;
    mpz_mod(r.z_, z_, n.z_);
    return r;
  }
  Big half() const {
    Big r;
    mpz_fdiv_q_2exp(r.z_, z_, 1);
    return r;
  }
  bool is_zero() const { return mpz_sgn(z_) == 0; }
  int cmp(const Big& o) const { return mpz_cmp(z_, o.z_); }
  std::string hex() const {
    char* s = mpz_get_str(nullptr, 16, z_);
    std::string r = std::string("0x") + s;
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, std::strlen(s) + 1);
    return r;
  }

 private:
  mpz_t z_;
};

Big random_below(std::mt19937_64& rng, const Big& n) {
  std::uint64_t w[4] = {rng(), rng(), rng(), rng()};
  return Big(w).mod(n);
}

// The canonical pair of +-(a, b) mod n (a, b reduced): for n = 2^126 keep a <= n/2, and b <= n/2
// when a is 0 or n/2; for n = 3^78 keep a <= (n - 1)/2, and b <= (n - 1)/2 when a = 0.
void canonical(Big& a, Big& b, const Big& n) {
  const Big h = n.half();
  const bool a_self = a.is_zero() || a.plus(a).cmp(n) == 0;
  const bool ok = a.cmp(h) <= 0 && (!a_self || b.cmp(h) <= 0);
  if (!ok) {
    a = n.minus(a).mod(n);
    b = n.minus(b).mod(n);
  }
}

// (x : 1) from a plain x-coordinate.
ec_point_t load(const fp2_t& plain) {
  fp2_t x;
  fp2_tomont(x, plain);
  ec_point_t P;
  ec_point_from_x(P, x);
  return P;
}

fp2_t random_fp2(std::mt19937_64& rng) {
  fp2_t a;
  for (int k = 0; k < 4; ++k) {
    a.re.limb[k] = rng();
    a.im.limb[k] = rng();
  }
  fp2_tomont(a, a);
  return a;
}

ec_point_t scaled(const ec_point_t& P, const fp2_t& l) {
  ec_point_t R;
  fp2_mul(R.x, P.x, l);
  fp2_mul(R.z, P.z, l);
  return R;
}

using dlog_fn = bool (*)(std::uint64_t*, std::uint64_t*, const ec_basis_t&, const ec_point_t&,
                         const ec_curve_t&);

struct Torsion {
  const char* name;
  ec_basis_t B;
  ec_curve_t E;
  Big n;
  dlog_fn dlog;

  // x([a]P + [b]Q) through the x-only biladder of the curve layer (exact for zero scalars too).
  ec_point_t point(const Big& a, const Big& b) const {
    std::uint64_t wa[4], wb[4];
    a.words(wa);
    b.words(wb);
    ec_point_t R;
    ec_biscalar_mul(R, E, wa, wb, B);
    return R;
  }

  // The basis ([k1]P + [l1]Q, [k2]P + [l2]Q) with its difference, for non-negative scalars.
  ec_basis_t basis(const Big& k1, const Big& l1, const Big& k2, const Big& l2) const {
    const Big dk = k1.plus(n).minus(k2).mod(n), dl = l1.plus(n).minus(l2).mod(n);
    return {point(k1, l1), point(k2, l2), point(dk, dl)};
  }

  // The logarithm of R must succeed with the canonical form of (a, b), and the pair it returns
  // must map back to x(R).
  void expect_log(const ec_point_t& R, Big a, Big b) const {
    a = a.mod(n);
    b = b.mod(n);
    canonical(a, b, n);
    std::uint64_t ga[4], gb[4];
    EXPECT_TRUE(dlog(ga, gb, B, R, E));
    EXPECT_EQ(Big(ga).hex(), a.hex());
    EXPECT_EQ(Big(gb).hex(), b.hex());
    EXPECT_TRUE(ec_is_equal(point(Big(ga), Big(gb)), R)) << "x([a]P + [b]Q) != x(R)";
  }
  // The logarithm must fail and clear all eight output words.
  void expect_no_log(const ec_basis_t& basis, const ec_point_t& R, const ec_curve_t& curve) const {
    std::uint64_t ga[4], gb[4];
    std::memset(ga, 0xa5, sizeof ga);
    std::memset(gb, 0xa5, sizeof gb);
    EXPECT_FALSE(dlog(ga, gb, basis, R, curve));
    EXPECT_TRUE(Big(ga).is_zero() && Big(gb).is_zero()) << "outputs not cleared";
  }
  void round_trip(const Big& a, const Big& b) const {
    SCOPED_TRACE(testing::Message() << name << " a=" << a.hex() << " b=" << b.hex());
    expect_log(point(a, b), a, b);
  }
};

Torsion torsion(const char* name, void (*load_basis)(ec_basis_t&), const Big& n, dlog_fn dlog) {
  Torsion t{name, {}, {}, n, dlog};
  load_basis(t.B);
  ec_curve_set_start(t.E);
  return t;
}
Torsion two_torsion() {
  return torsion("2^126", ec_basis_load_2_torsion, Big(2, 126), ec_dlog_2);
}
Torsion three_torsion() {
  return torsion("3^78", ec_basis_load_3_torsion, Big(3, 78), ec_dlog_3);
}

TEST(DlogConstants, MatchTheirDefinitions) {
  const Big N(3, 78);
  EXPECT_EQ(Big(THREEpF).hex(), N.hex());
  EXPECT_EQ(Big(THREEpFdiv2).hex(), N.half().hex());
  EXPECT_EQ(Big(THREEpE).hex(), Big(3, 39).hex());
  EXPECT_EQ(Big(TWOpFm1).hex(), Big(2, 125).hex());
}

// The four-word helpers of the logarithms on every pair of numbers whose words are 0, 1, 2^63 or
// 2^64 - 1: carries and borrows out of each word, through all-ones and through equal words.
TEST(DlogWords, SubCmpMatchGmpAtCarryEdges) {
  const std::uint64_t edge[4] = {0, 1, 1ULL << 63, ~0ULL};
  std::vector<std::array<std::uint64_t, 4>> values;
  for (int code = 0; code < 256; ++code) {
    values.push_back(
        {edge[code & 3], edge[(code >> 2) & 3], edge[(code >> 4) & 3], edge[code >> 6]});
  }
  const Big two256(2, 256);
  int failures = 0;
  for (const auto& a : values) {
    for (const auto& b : values) {
      const Big A(a.data()), B(b.data());
      std::uint64_t diff[4], want_diff[4];
      A.minus(B).mod(two256).words(want_diff);
      ec_detail::mp_sub4(diff, a.data(), b.data());
      std::uint64_t in_a[4] = {a[0], a[1], a[2], a[3]}, in_b[4] = {b[0], b[1], b[2], b[3]};
      ec_detail::mp_sub4(in_a, in_a, b.data());  // c is a
      ec_detail::mp_sub4(in_b, a.data(), in_b);  // c is b
      const int cmp = A.cmp(B);
      const bool ok = std::memcmp(diff, want_diff, sizeof diff) == 0 &&
                      std::memcmp(in_a, want_diff, sizeof in_a) == 0 &&
                      std::memcmp(in_b, want_diff, sizeof in_b) == 0 &&
                      ec_detail::mp_cmp4_vartime(a.data(), b.data()) == (cmp > 0) - (cmp < 0);
      if (!ok && ++failures <= 5) ADD_FAILURE() << "a = " << A.hex() << ", b = " << B.hex();
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(Dlog, RandomRoundTrips) {
  std::mt19937_64 rng(kSeed);
  for (const Torsion& t : {two_torsion(), three_torsion()}) {
    for (int i = 0; i < 12; ++i) t.round_trip(random_below(rng, t.n), random_below(rng, t.n));
  }
}

// Projective inputs: the basis, R and the curve each carry their own non-trivial Z (and C).
TEST(Dlog, ProjectiveInputsGiveTheSameResult) {
  std::mt19937_64 rng(kSeed + 1);
  for (Torsion t : {two_torsion(), three_torsion()}) {
    const Big a = random_below(rng, t.n), b = random_below(rng, t.n);
    SCOPED_TRACE(testing::Message() << t.name << " a=" << a.hex() << " b=" << b.hex());
    const ec_point_t R = scaled(t.point(a, b), random_fp2(rng));
    t.B.P = scaled(t.B.P, random_fp2(rng));
    t.B.Q = scaled(t.B.Q, random_fp2(rng));
    t.B.PQ = scaled(t.B.PQ, random_fp2(rng));
    const fp2_t c = random_fp2(rng);
    fp2_mul(t.E.C, t.E.C, c);  // (0 : c), still y^2 = x^3 + x
    t.expect_log(R, a, b);
  }
}

TEST(Dlog2, CanonicalBoundariesAndZeroChunks) {
  const Torsion t = two_torsion();
  const Big one(1, 0), h(2, 125), n(2, 126);
  std::mt19937_64 rng(kSeed + 2);
  const Big b_hi = h.plus(random_below(rng, h)).plus(one);  // 2^125 < b < 2^126
  const Big b_lo = random_below(rng, h);
  struct Case {
    Big a, b;
  };
  const Case cases[] = {
      {Big(), b_hi},                  // R = [b]Q, b > 2^125: (0, 2^126 - b)
      {Big(), h},                     // order 2
      {h, b_hi},                          // (2^125, 2^126 - b)
      {h, b_lo},                          // (2^125, b)
      {h, h},                             // order 2: P + Q halved
      {h, Big()},                     // R = [2^125]P: (2^125, 0)
      {Big(), one},                   // R = Q
      {one, Big()},                   // R = P
      {h.minus(one), one},                // largest a kept as is
      {h.plus(one), one},                 // smallest a negated
      {n.minus(one), n.minus(one)},       // -(P + Q)
      {Big(2, 32), Big()},            // chunk 0 all zero
      {Big(2, 63), Big(2, 63)},           // low half all zero
      {Big(2, 95), Big(2, 32).minus(one)},  // chunk 2 zero, chunk 0 all ones
      {Big(2, 63).minus(one), Big(2, 95).minus(one)},  // chunk boundaries all ones
      {Big(2, 124), b_lo},
  };
  for (const Case& c : cases) t.round_trip(c.a, c.b);
}

TEST(Dlog3, CanonicalBoundariesAndZeroChunks) {
  const Torsion t = three_torsion();
  const Big one(1, 0), n(3, 78), h = Big(3, 78).half(), e(3, 39), top(3, 77);
  std::mt19937_64 rng(kSeed + 3);
  const Big b_hi = h.plus(random_below(rng, h)).plus(one);  // h < b < 3^78
  const Big b_any = random_below(rng, n).plus(one);
  struct Case {
    Big a, b;
  };
  const Case cases[] = {
      {Big(), b_hi},            // R = [b]Q, b > h: (0, 3^78 - b)
      {Big(), h},               // kept
      {h, b_any},                   // (h, b)
      {h.plus(one), b_any},         // ((3^78 + 1)/2 -> h, 3^78 - b)
      {e, Big()},               // chunk 0 all zero
      {top, Big()},             // order 3: (3^77, 0)
      {top.times(2), Big()},    // order 3, negated: (3^77, 0)
      {top, top.times(2)},          // order 3 combinations
      {Big(), top},
      {e.minus(one), e.minus(one)},  // chunk 0 all twos
      {n.minus(one), one},
      {one, Big()},
  };
  for (const Case& c : cases) t.round_trip(c.a, c.b);
}

// Other bases of the same torsion: (P, Q, x(P + Q)) is the basis (P, -Q), and (P + Q, Q) a change
// of basis; R keeps its point, its logarithm follows the basis.
TEST(Dlog, OtherBasesOfTheTorsion) {
  std::mt19937_64 rng(kSeed + 10);
  const Big one(1, 0), zero;
  for (const Torsion& t : {two_torsion(), three_torsion()}) {
    const Big a = random_below(rng, t.n), b = random_below(rng, t.n);
    SCOPED_TRACE(testing::Message() << t.name << " a=" << a.hex() << " b=" << b.hex());
    const ec_point_t R = t.point(a, b);
    Torsion u = t;
    u.B.PQ = t.point(one, one);
    u.expect_log(R, a, t.n.minus(b));
    u.B = t.basis(one, one, zero, one);
    u.expect_log(R, a, b.plus(t.n).minus(a));
  }
}

// y^2 = x^3 + A x^2 + x with A = (a : 1) for a small integer a.
ec_curve_t curve_with_A(unsigned long a) {
  ec_curve_t E;
  ec_curve_set_start(E);
  fp2_set(E.A, a);
  fp2_tomont(E.A, E.A);
  return E;
}

// A random x-only point of the curve (on_curve) or of its twist.
ec_point_t random_x_point(std::mt19937_64& rng, const ec_curve_t& E, bool on_curve) {
  for (;;) {
    const ec_point_t P = scaled(load(random_fp2(rng)), random_fp2(rng));
    if (ec_point_is_on_curve_vartime(P, E) == on_curve) return P;
  }
}

ec_point_t times(const ec_point_t& P, const Big& k, const ec_curve_t& E) {
  std::uint64_t w[4];
  k.words(w);
  ec_point_t R;
  ec_mul(R, E, w, P);
  return R;
}

// Inputs without a logarithm, for both torsions and both routes: the point R (the other torsion,
// odd orders, the twist, another curve's point), the basis (degenerate, of a lower order,
// dependent, a wrong third point, the other torsion's) and the curve (singular, another one).
TEST(Dlog, InputsWithoutALogarithmFail) {
  std::mt19937_64 rng(kSeed + 11);
  const Torsion t2 = two_torsion(), t3 = three_torsion();
  const ec_curve_t E0 = t2.E, E6 = curve_with_A(6);
  const Big one(1, 0), two(2, 1), three(3, 1), zero;
  // A random point of E0 whose order has the factor 13 (so it lies in neither torsion), and its
  // multiple of order 13; a point of order 2^126 on y^2 = x^3 + 6x^2 + x.
  const ec_prime_power_t order_13[1] = {{13, 1}}, order_2[1] = {{2, 126}};
  ec_point_t full, of_13, on_E6;
  do {
    full = random_x_point(rng, E0, true);
    of_13 = times(times(full, Big(2, 126), E0), Big(3, 78), E0);
  } while (!ec_point_has_order_vartime(of_13, E0, order_13, 1));
  do {
    on_E6 = times(random_x_point(rng, E6, true), Big(3, 78).times(13), E6);
  } while (!ec_point_has_order_vartime(on_E6, E6, order_2, 1));
  ec_point_t null;
  fp2_set(null.x, 0);
  fp2_set(null.z, 0);
  ec_curve_t no_C = E0, A_is_2C = E0;
  fp2_set(no_C.C, 0);
  fp2_add(A_is_2C.A, E0.C, E0.C);

  for (const Torsion* tp : {&t2, &t3}) {
    const Torsion& t = *tp;
    const Torsion& other = tp == &t2 ? t3 : t2;
    const Big l = tp == &t2 ? two : three;  // the prime of the torsion
    ec_basis_t at_infinity = t.B, wrong_pq = t.B, pq_is_p = t.B, pq_random = t.B;
    ec_init(at_infinity.P);
    wrong_pq.PQ = t.point(two, zero);
    pq_is_p.PQ = t.B.P;
    pq_random.PQ = random_x_point(rng, E0, true);
    const struct {
      const char* what;
      ec_point_t R;
    } points[] = {
        {"R = (0 : 0)", null},
        {"R in the other torsion", other.B.P},
        {"R of order 13", of_13},
        {"R of an order with the factor 13", full},
        {"R on the twist", random_x_point(rng, E0, false)},
        {"R of order 2^126 on another curve", on_E6},
    };
    for (const auto& c : points) {
      SCOPED_TRACE(testing::Message() << t.name << ": " << c.what);
      t.expect_no_log(t.B, c.R, E0);
    }
    // Each basis or curve fails whatever R: a point of the genuine span, O, and the given P and Q
    // (which a degenerate basis does span).
    const struct {
      const char* what;
      ec_basis_t B;
      ec_curve_t E;
    } settings[] = {
        {"the other torsion's basis", other.B, E0},
        {"the basis with another curve", t.B, E6},
        {"C = 0", t.B, no_C},
        {"A = 2C", t.B, A_is_2C},
        {"P at infinity", at_infinity, E0},
        {"P = Q", t.basis(one, zero, one, zero), E0},
        {"Q = -P", t.basis(one, zero, t.n.minus(one), zero), E0},
        {"P of a lower order", t.basis(l, zero, zero, one), E0},
        {"Q = P + [l]Q: full orders, dependent", t.basis(one, zero, one, l), E0},
        {"third point x(2P)", wrong_pq, E0},
        {"third point x(P)", pq_is_p, E0},
        {"third point random", pq_random, E0},
    };
    ec_point_t O;
    ec_init(O);
    const ec_point_t R = t.point(random_below(rng, t.n), random_below(rng, t.n));
    for (const auto& c : settings) {
      const ec_point_t Rs[] = {R, O, c.B.P, c.B.Q};
      const char* const names[] = {"a point of the span", "O", "P", "Q"};
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << t.name << ": " << c.what << ", R = " << names[k]);
        t.expect_no_log(c.B, Rs[k], c.E);
      }
    }
  }
}

// R = O: every Z = 0 record but (0 : 0) gives (0, 0) and true; so does the 2-torsion point (0, 0)
// for the 2-power logarithm, which has it in its torsion ([2^125]Q), not the 3-power one.
TEST(Dlog, InfinityAndTheTwoTorsionPoint) {
  std::mt19937_64 rng(kSeed + 12);
  const Big zero, h(2, 125);
  ec_point_t canonical_O, scaled_O, origin;
  ec_init(canonical_O);
  scaled_O = canonical_O;
  scaled_O.x = random_fp2(rng);
  fp2_set(origin.x, 0);
  origin.z = canonical_O.x;  // (0 : 1)
  for (const Torsion& t : {two_torsion(), three_torsion()}) {
    SCOPED_TRACE(t.name);
    t.expect_log(canonical_O, zero, zero);
    t.expect_log(scaled_O, zero, zero);
  }
  const Torsion t2 = two_torsion(), t3 = three_torsion();
  ASSERT_TRUE(ec_is_equal(t2.point(zero, h), origin));
  t2.expect_log(origin, zero, h);
  t3.expect_no_log(t3.B, origin, t3.E);
}

// Full points of the basis with consistent signs, and their doubling / tripling tables.
struct Lifted {
  fp2_t A;
  jac_point_t P, Q;
};
Lifted lift(const Torsion& t) {
  Lifted L;
  test::lifted_basis_t l;
  EXPECT_TRUE(test::lift_basis(l, t.B, t.B.P, t.E));
  L.A = l.A;
  L.P = l.P;
  L.Q = l.Q;
  return L;
}

// Each shape solves random digits, and fails with digits 0 on an R outside the 2^n-torsion (of
// order 2^(n+1), or of order 3), on dependent tables, and on lengths out of range.
TEST(Dlog2Step, OtherChunkAndWindowLengths) {
  const Lifted L = lift(two_torsion());
  const jac_point_t of_order_3 = lift(three_torsion()).P;
  std::mt19937_64 rng(kSeed + 4);
  const int shapes[][2] = {{2, 2}, {8, 2}, {10, 10}, {17, 5}, {31, 16}, {32, 16}, {64, 32}, {64, 2}};
  for (const auto& s : shapes) {
    const int n = s[0], c = s[1];
    // T_X[k] = [2^(n-1-k)]X0 with X0 = [2^(126-n)]X, of order 2^n.
    std::vector<jac_point_t> TP(n), TQ(n), TPQ(n);
    TP[n - 1] = L.P;
    TQ[n - 1] = L.Q;
    for (int i = 0; i < 126 - n; ++i) {
      DBL(TP[n - 1], TP[n - 1], L.A);
      DBL(TQ[n - 1], TQ[n - 1], L.A);
    }
    ADD(TPQ[n - 1], TP[n - 1], TQ[n - 1], L.A);
    for (int k = n - 2; k >= 0; --k) {
      DBL(TP[k], TP[k + 1], L.A);
      DBL(TQ[k], TQ[k + 1], L.A);
      DBL(TPQ[k], TPQ[k + 1], L.A);
    }
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t mask = n == 64 ? ~0ULL : (1ULL << n) - 1;
      std::uint64_t da = rng() & mask, db = rng() & mask;
      if (i == 1) da = 0;
      if (i == 2) db = mask;
      SCOPED_TRACE(testing::Message() << "n=" << n << " c=" << c << " da=" << da << " db=" << db);
      jac_point_t R;
      DBLMUL(R, TP[n - 1], da, TQ[n - 1], db, L.A);
      std::uint64_t ga = 1, gb = 1;
      EXPECT_TRUE(ec_dlog_2_step(ga, gb, R, n, c, TP.data(), TQ.data(), TPQ.data(), L.A));
      EXPECT_EQ(ga, da);
      EXPECT_EQ(gb, db);
    }
    jac_point_t twice_too_big = L.P;  // [2^(125-n)]P, of order 2^(n+1)
    for (int i = 0; i < 125 - n; ++i) DBL(twice_too_big, twice_too_big, L.A);
    auto expect_fail = [&](const char* what, const jac_point_t& R, int len, int win,
                           const jac_point_t* T_Q) {
      std::uint64_t ga = 1, gb = 1;
      EXPECT_FALSE(ec_dlog_2_step(ga, gb, R, len, win, TP.data(), T_Q, TPQ.data(), L.A)) << what;
      EXPECT_TRUE(ga == 0 && gb == 0) << what;
    };
    SCOPED_TRACE(testing::Message() << "n=" << n << " c=" << c);
    expect_fail("R of order 2^(n+1)", twice_too_big, n, c, TQ.data());
    expect_fail("R of order 3", of_order_3, n, c, TQ.data());
    expect_fail("T_Q = T_P", TP[n - 1], n, c, TP.data());
    expect_fail("c = 1", TP[n - 1], n, 1, TQ.data());
    expect_fail("c > n", TP[n - 1], n, n + 1, TQ.data());
    if (n == 64) expect_fail("n = 65", TP[n - 1], 65, c, TQ.data());
  }
}

// ec_dlog_3_step and the literal route (reference/dlog_ref.hpp) solve the digits, and fail with
// digits 0 on an R of order 3^40 or of order 2; ec_dlog_3_step also on dependent tables.
TEST(Dlog3Step, FastAndLiteralRoutesGiveTheDigits) {
  const Lifted L = lift(three_torsion());
  std::vector<jac_point_t> TP(39), TQ(39);
  TP[38] = L.P;
  TQ[38] = L.Q;
  for (int i = 0; i < 39; ++i) {  // [3^39]X, of order 3^39
    TPL(TP[38], TP[38], L.A);
    TPL(TQ[38], TQ[38], L.A);
  }
  for (int k = 37; k >= 0; --k) {
    TPL(TP[k], TP[k + 1], L.A);
    TPL(TQ[k], TQ[k + 1], L.A);
  }
  const std::uint64_t e = THREEpE[0];
  std::mt19937_64 rng(kSeed + 5);
  const std::uint64_t digits[][2] = {{rng() % e, rng() % e}, {rng() % e, rng() % e}, {0, e - 1},
                                     {e - 1, 0}, {1, 2}, {e / 3, 0}};
  for (const auto& d : digits) {
    SCOPED_TRACE(testing::Message() << "da=" << d[0] << " db=" << d[1]);
    jac_point_t R;
    DBLMUL(R, TP[38], d[0], TQ[38], d[1], L.A);
    std::uint64_t fa = 7, fb = 7, ra = 7, rb = 7;
    EXPECT_TRUE(ec_dlog_3_step(fa, fb, R, TP.data(), TQ.data(), L.A));
    EXPECT_TRUE(test::dlog_3_step_literal(ra, rb, R, TP.data(), TQ.data(), L.A));
    EXPECT_EQ(fa, d[0]);
    EXPECT_EQ(fb, d[1]);
    EXPECT_EQ(ra, d[0]);
    EXPECT_EQ(rb, d[1]);
  }
  jac_point_t thrice_too_big = L.P;  // [3^38]P, of order 3^40
  for (int i = 0; i < 38; ++i) TPL(thrice_too_big, thrice_too_big, L.A);
  jac_point_t of_order_2 = lift(two_torsion()).P;
  for (int i = 0; i < 125; ++i) DBL(of_order_2, of_order_2, L.A);
  for (const jac_point_t* R : {&thrice_too_big, &of_order_2}) {
    SCOPED_TRACE(R == &of_order_2 ? "R of order 2" : "R of order 3^40");
    std::uint64_t fa = 7, fb = 7, ra = 7, rb = 7;
    EXPECT_FALSE(ec_dlog_3_step(fa, fb, *R, TP.data(), TQ.data(), L.A));
    EXPECT_FALSE(test::dlog_3_step_literal(ra, rb, *R, TP.data(), TQ.data(), L.A));
    EXPECT_TRUE(fa == 0 && fb == 0 && ra == 0 && rb == 0);
  }
  std::uint64_t fa = 7, fb = 7;
  EXPECT_FALSE(ec_dlog_3_step(fa, fb, TP[38], TP.data(), TP.data(), L.A)) << "T_Q = T_P";
  EXPECT_TRUE(fa == 0 && fb == 0);
}

// The PARI/GP table: each R (affine, plain) and the canonical logarithm PARI derived.
TEST(Dlog, PariTable) {
  const auto blocks = test::read_blocks(ISO254_DLOG_VECTORS);
  ASSERT_FALSE(blocks.empty()) << "no blocks in " << ISO254_DLOG_VECTORS;
  const Torsion t2 = two_torsion(), t3 = three_torsion();
  for (const auto& blk : blocks) {
    const std::string& op = blk.at("op");
    SCOPED_TRACE(testing::Message() << op << " a=" << blk.at("a") << " b=" << blk.at("b") << " ("
                                    << (blk.count("note") ? blk.at("note") : "") << ")");
    ASSERT_TRUE(op == "dlog2" || op == "dlog3");
    const Torsion& t = op == "dlog2" ? t2 : t3;
    std::istringstream rs(blk.at("R"));
    std::string re, im;
    rs >> re >> im;
    fp2_t x;
    Big::from_string(re).words(x.re.limb);
    Big::from_string(im).words(x.im.limb);
    const ec_point_t R = load(x);
    const Big ca = Big::from_string(blk.at("ca")), cb = Big::from_string(blk.at("cb"));
    // The table's canonical pair is the rule applied to (a, b), and the routine returns it.
    Big a = Big::from_string(blk.at("a")), b = Big::from_string(blk.at("b"));
    canonical(a, b, t.n);
    EXPECT_EQ(a.hex(), ca.hex());
    EXPECT_EQ(b.hex(), cb.hex());
    t.expect_log(R, ca, cb);
  }
}

// The library's logarithms (through pairings) and the chunk route of reference/dlog_ref.hpp give
// the same pairs on random points, on points of every small order, on the basis points and their
// sums, and on a second basis of the torsion (a random change of basis): two routes that share
// no arithmetic but the field.
TEST(Dlog, PairingAndChunkRoutesAgree) {
  std::mt19937_64 rng(kSeed + 21);
  struct Route {
    Torsion t;
    dlog_fn chunks;
    unsigned long l;
    unsigned long e;
  };
  const Route routes[] = {{two_torsion(), test::dlog_2_chunks, 2, 126},
                          {three_torsion(), test::dlog_3_chunks, 3, 78}};
  for (const Route& r : routes) {
    const Torsion& t = r.t;
    const Big one(1, 0), zero;
    std::vector<std::pair<Big, Big>> scalars = {{one, zero}, {zero, one}, {one, one},
                                                {one, t.n.minus(one)}};
    for (unsigned long k = 1; k <= r.e; k += 11) {  // small orders l^j: multiples of l^(e - j)
      const Big s(r.l, r.e - k);
      scalars.push_back({s, zero});
      scalars.push_back({random_below(rng, t.n), s});
      scalars.push_back({s.times(r.l - 1), s});
    }
    for (int i = 0; i < 12; ++i) scalars.push_back({random_below(rng, t.n), random_below(rng, t.n)});
    const ec_basis_t other = t.basis(random_below(rng, t.n), one, one, zero);  // ([k]P + Q, P)
    for (const ec_basis_t* B : {&t.B, &other}) {
      for (const auto& [a, b] : scalars) {
        SCOPED_TRACE(testing::Message() << t.name << (B == &t.B ? "" : " (other basis)")
                                        << " a=" << a.hex() << " b=" << b.hex());
        const ec_point_t R = t.point(a, b);
        std::uint64_t fa[4], fb[4], ra[4], rb[4];
        ASSERT_TRUE(t.dlog(fa, fb, *B, R, t.E));
        ASSERT_TRUE(r.chunks(ra, rb, *B, R, t.E));
        EXPECT_EQ(Big(fa).hex(), Big(ra).hex());
        EXPECT_EQ(Big(fb).hex(), Big(rb).hex());
      }
    }
  }
}

// A random point of y^2 = x^3 + A x^2 + x with a random Z.
jac_point_t random_point(std::mt19937_64& rng, const fp2_t& A) {
  jac_point_t P;
  fp2_t r;
  do {
    P.x = random_fp2(rng);
    fp2_t t;
    fp2_sqr(t, P.x);
    fp2_mul(r, t, A);
    fp2_add(r, r, P.x);
    fp2_mul(t, t, P.x);
    fp2_add(r, r, t);
  } while (!fp2_is_square(r));
  recover_y(P.y, P.x, A);
  const fp2_t l = random_fp2(rng);
  fp2_t l2;
  fp2_sqr(l2, l);
  fp2_mul(P.x, P.x, l2);
  fp2_mul(l2, l2, l);
  fp2_mul(P.y, P.y, l2);
  P.z = l;
  return P;
}

bool is_canonical_infinity(const jac_point_t& P) {
  jac_point_t O;
  jac_init(O);
  return std::memcmp(&P, &O, sizeof O) == 0;
}

// The short-Weierstrass formulas of the logarithms give the points of DBL, ADD, TPL and DBLMUL
// (compared on the Montgomery form), on E0 (a4 = 1) and on a curve with A != 0, including the
// special cases of the additions (P = Q, P = -Q, an input at infinity).
// The strategy traversal on a model where a point is its coordinates (x, y) in the chunk basis,
// modulo l^n: every leaf must come in order and see a point of order l (a multiple of l^(n-1)),
// every subtraction a height in [1, n), and the digits must add up to the secret, for every chunk
// length (1 to 64 bits, 1 to 39 trits) and strategies of very different cost ratios.
struct ScalarWalk {
  struct Pt {
    std::uint64_t x, y;
  };
  std::uint64_t l, M, top;  // M = l^n (0 standing for 2^64), top = l^(n-1)
  int n, next = 0;
  bool ok = true;
  std::uint64_t u = 0, v = 0, da = 0, db = 0, pow = 1;

  std::uint64_t red(std::uint64_t x) const { return M ? x % M : x; }
  std::uint64_t power(int e) const {
    std::uint64_t r = 1;
    for (int i = 0; i < e; ++i) r *= l;
    return r;
  }
  void mul(Pt& q, const Pt& p, int times) {
    ok &= times >= 1;
    q = p;
    for (int i = 0; i < times; ++i) q = {red(q.x * l), red(q.y * l)};
  }
  bool read(int j, const Pt& X) {
    ok &= j == next++ && X.x % top == 0 && X.y % top == 0;
    u = X.x / top;
    v = X.y / top;
    da += u * pow;
    db += v * pow;
    pow *= l;
    return (u | v) != 0;
  }
  void sub_digit(Pt& X, int h) {
    ok &= 1 <= h && h < n;
    const std::uint64_t s = power(n - 1 - h);
    X = {red(X.x + M - u * s), red(X.y + M - v * s)};
  }
};

TEST(DlogStrategy, WalkFindsEveryDigitForEveryLength) {
  const ec_detail::dlog_strategy_t strategies[] = {
      ec_detail::dlog_optimal_strategy(1330, 841), ec_detail::dlog_optimal_strategy(728, 709),
      ec_detail::dlog_optimal_strategy(1, 1000), ec_detail::dlog_optimal_strategy(1000, 1)};
  std::mt19937_64 rng(kSeed + 9);
  for (const std::uint64_t l : {2, 3}) {
    for (int n = 1; n <= (l == 2 ? 64 : 39); ++n) {
      ScalarWalk w0{l, 0, 0, n};
      w0.M = n == 64 ? 0 : w0.power(n);
      w0.top = w0.power(n - 1);
      const std::uint64_t max = w0.M - 1;  // 2^64 - 1 when M stands for 2^64
      const std::uint64_t secrets[][2] = {{0, 0}, {max, max}, {w0.red(rng()), w0.red(rng())}};
      for (const auto& s : strategies) {
        for (const auto& sec : secrets) {
          SCOPED_TRACE(testing::Message() << "l=" << l << " n=" << n << " a=" << sec[0]);
          ScalarWalk w = w0;
          ScalarWalk::Pt stack[ec_detail::DLOG_MAX_LEAVES];
          stack[0] = {sec[0], sec[1]};
          ec_detail::dlog_walk_vartime(w, stack, s, n);
          EXPECT_TRUE(w.ok && w.next == n);
          EXPECT_EQ(w.da, sec[0]);
          EXPECT_EQ(w.db, sec[1]);
        }
      }
    }
  }
}

TEST(DlogSwFormulas, SamePointsAsTheMontgomeryFormulas) {
  std::mt19937_64 rng(kSeed + 7);
  fp2_t zero;
  fp2_set(zero, 0);
  for (const fp2_t& A : {zero, random_fp2(rng)}) {
    const ec_detail::sw_curve_t c = ec_detail::make_sw_curve(A);
    auto to_sw = [&c](const jac_point_t& P) {
      jac_point_t Q;
      ec_detail::sw_from_montgomery(Q, P, c);
      return Q;
    };
    auto affine = [](const jac_point_t& P) {
      ec_detail::sw_affine_t T;
      const jac_point_t* const ptr[1] = {&P};
      fp2_t scratch[2];
      ec_detail::sw_to_affine(&T, ptr, 1, scratch);
      return T;
    };
    auto same = [&c](const jac_point_t& sw_point, const jac_point_t& want) {
      jac_point_t got = sw_point;  // back to the Montgomery model: X = U - (A/3) Z^2
      fp2_t t;
      fp2_sqr(t, got.z);
      fp2_mul(t, t, c.A3);
      fp2_sub(got.x, got.x, t);
      return is_jac_equal(got, want);
    };
    jac_point_t O;
    jac_init(O);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const jac_point_t P = random_point(rng, A), Q = random_point(rng, A);
      const jac_point_t Ps = to_sw(P), Qs = to_sw(Q);
      jac_point_t minus_p = P;
      fp2_neg(minus_p.y, P.y);
      jac_point_t want, got;

      DBL(want, P, A);
      ec_detail::sw_dbl(got, Ps, c);
      EXPECT_TRUE(same(got, want)) << "sw_dbl";
      jac_point_t chain[5];
      ec_detail::sw_dbl_chain(chain, 1, Ps, 5, c);
      jac_point_t w = P;
      for (int k = 0; k < 5; ++k) {
        DBL(w, w, A);
        EXPECT_TRUE(same(chain[k], w)) << "sw_dbl_chain " << k;
      }

      ADD(want, P, Q, A);
      ec_detail::sw_add(got, Ps, Qs, c);
      EXPECT_TRUE(same(got, want)) << "sw_add";
      ec_detail::sw_madd(got, Ps, affine(Qs), c);
      EXPECT_TRUE(same(got, want)) << "sw_madd";
      jac_point_t minus_q = Q;
      fp2_neg(minus_q.y, Q.y);
      ADD(want, P, minus_q, A);
      ec_detail::sw_sub(got, Ps, Qs, c);
      EXPECT_TRUE(same(got, want)) << "sw_sub";
      ec_detail::sw_msub(got, Ps, affine(Qs), c);
      EXPECT_TRUE(same(got, want)) << "sw_msub";

      TPL(want, P, A);
      ec_detail::sw_tpl(got, Ps, c);
      EXPECT_TRUE(same(got, want)) << "sw_tpl";

      // Special cases.
      DBL(want, P, A);
      ec_detail::sw_add(got, Ps, Ps, c);
      EXPECT_TRUE(same(got, want)) << "sw_add P + P";
      ec_detail::sw_madd(got, Ps, affine(Ps), c);
      EXPECT_TRUE(same(got, want)) << "sw_madd P + P";
      const jac_point_t Ms = to_sw(minus_p);
      ec_detail::sw_add(got, Ps, Ms, c);
      EXPECT_TRUE(is_canonical_infinity(got)) << "sw_add P - P";
      ec_detail::sw_madd(got, Ps, affine(Ms), c);
      EXPECT_TRUE(is_canonical_infinity(got)) << "sw_madd P - P";
      ec_detail::sw_add(got, O, Qs, c);
      EXPECT_EQ(0, std::memcmp(&got, &Qs, sizeof got)) << "sw_add O + Q";
      ec_detail::sw_add(got, Ps, O, c);
      EXPECT_EQ(0, std::memcmp(&got, &Ps, sizeof got)) << "sw_add P + O";
      ec_detail::sw_madd(got, O, affine(Qs), c);
      EXPECT_TRUE(same(got, Q)) << "sw_madd O + Q";
      ec_detail::sw_madd(got, Ps, affine(O), c);
      EXPECT_EQ(0, std::memcmp(&got, &Ps, sizeof got)) << "sw_madd P + O";
      EXPECT_TRUE(affine(O).inf);
    }
    jac_point_t got;
    ec_detail::sw_add(got, O, O, c);
    EXPECT_TRUE(is_canonical_infinity(got));
    ec_detail::sw_dbl(got, O, c);
    EXPECT_TRUE(is_canonical_infinity(got));
    ec_detail::sw_dbl_chain(&got, 0, O, 3, c);
    EXPECT_TRUE(is_canonical_infinity(got));
    ec_detail::sw_tpl(got, O, c);
    EXPECT_TRUE(is_canonical_infinity(got));
  }
}

}  // namespace
