// GF(p) against GMP: every operation on boundary and seeded edge-biased values, with aliasing.
#include <iso254/gf/fp.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gf/fp_internal.hpp"
#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

// Boundary values first, then seeded random ones.
std::vector<fp_t> inputs(TestRng& rng, int n_random) {
  std::vector<fp_t> v = fp_edge_values();
  for (int i = 0; i < n_random; ++i) v.push_back(rng.fp());
  return v;
}

// Compares limbs, not residues: x and x + p count as different here, and the check does not lean
// on fp_is_equal, which is itself under test.
bool same(const fp_t& a, const fp_t& b) {
  for (int i = 0; i < 4; ++i)
    if (a.limb[i] != b.limb[i]) return false;
  return true;
}

::testing::AssertionResult canonical(const fp_t& a) {
  if (raw_to_mpz(a) < prime()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fp_hex(a) << " is not below p";
}

// Plain modular power on GMP integers, with the result in [0, p). A zero base with a positive
// exponent gives 0, which is what the inverse and root tests expect for a zero input.
mpz_class powm(const mpz_class& b, const mpz_class& e) {
  mpz_class r;
  mpz_powm(r.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), prime().get_mpz_t());
  return r;
}

// One library function with its GMP counterpart. fn works on Montgomery limbs and writes to its
// first argument; ref works on the plain values that fp_value extracts.
struct BinOp {
  const char* name;
  void (*fn)(fp_t&, const fp_t&, const fp_t&);
  mpz_class (*ref)(const mpz_class&, const mpz_class&);
};

const BinOp kBinOps[] = {
    {"fp_add", fp_add, [](const mpz_class& a, const mpz_class& b) { return ref_mod(a + b); }},
    {"fp_sub", fp_sub, [](const mpz_class& a, const mpz_class& b) { return ref_mod(a - b); }},
    {"fp_mul", fp_mul, [](const mpz_class& a, const mpz_class& b) { return ref_mod(a * b); }},
};

TEST(Fp, BinaryOpsMatchGmpAndAlias) {
  TestRng rng(test_seed());
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp_t> xs = inputs(rng, 24);
  std::vector<std::pair<fp_t, fp_t>> pairs;
  // All ordered pairs, so each boundary value meets itself and every other one on both sides; the
  // order matters for fp_sub.
  for (const fp_t& a : xs)
    for (const fp_t& b : xs) pairs.emplace_back(a, b);
  for (int i = 0; i < test_iters(2000); ++i) pairs.emplace_back(rng.fp(), rng.fp());

  for (const BinOp& op : kBinOps) {
    for (const auto& [a, b] : pairs) {
      SCOPED_TRACE(testing::Message() << op.name << " a=" << fp_hex(a) << " b=" << fp_hex(b));
      fp_t c;
      op.fn(c, a, b);
      // Checked apart from the value, because fp_value gives the same number for c and c + p and
      // would hide a missing final reduction.
      ASSERT_TRUE(canonical(c));
      ASSERT_EQ(fp_value(c), op.ref(fp_value(a), fp_value(b)));
      fp_t x = a;
      op.fn(x, x, b);  // output is the first input
      ASSERT_TRUE(same(x, c));
      fp_t y = b;
      op.fn(y, a, y);  // output is the second input
      ASSERT_TRUE(same(y, c));
      // The expected a op a goes to a separate zz first, since the aliased call overwrites both of
      // its inputs.
      fp_t z = a, zz;
      op.fn(zz, a, a);
      op.fn(z, z, z);  // all three the same object
      ASSERT_TRUE(same(z, zz));
    }
  }
}

struct UnOp {
  const char* name;
  // std::function rather than a plain pointer, because some of the reference lambdas capture P and
  // a capturing lambda does not convert to a function pointer.
  std::function<void(fp_t&, const fp_t&)> fn;
  std::function<mpz_class(const mpz_class&)> ref;  // on plain values
};

TEST(Fp, UnaryOpsMatchGmpAndAlias) {
  const mpz_class& P = prime();
  // fp_inv and fp_sqrt work in place, so their wrappers copy the input first. The references are
  // total: 0^(p-2) is 0, and a^((p+1)/4) is defined for non-squares too, so no input needs to be
  // skipped. Both divisions by 4 are exact because p = 3 mod 4.
  const UnOp ops[] = {
      {"fp_neg", fp_neg, [](const mpz_class& a) { return ref_mod(-a); }},
      {"fp_sqr", fp_sqr, [](const mpz_class& a) { return ref_mod(a * a); }},
      {"fp_copy", fp_copy, [](const mpz_class& a) { return a; }},
      {"fp_exp3div4", fp_exp3div4, [&](const mpz_class& a) { return powm(a, (P - 3) / 4); }},
      {"fp_inv", [](fp_t& c, const fp_t& a) { c = a; fp_inv(c); },
       [&](const mpz_class& a) { return powm(a, P - 2); }},
      {"fp_sqrt", [](fp_t& c, const fp_t& a) { c = a; fp_sqrt(c); },
       [&](const mpz_class& a) { return powm(a, (P + 1) / 4); }},
  };
  TestRng rng(test_seed() + 1);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp_t> xs = inputs(rng, test_iters(300));
  for (const UnOp& op : ops) {
    for (const fp_t& a : xs) {
      SCOPED_TRACE(testing::Message() << op.name << " a=" << fp_hex(a));
      fp_t c;
      op.fn(c, a);
      ASSERT_TRUE(canonical(c));
      ASSERT_EQ(fp_value(c), op.ref(fp_value(a)));
      fp_t x = a;
      op.fn(x, x);
      ASSERT_TRUE(same(x, c));
    }
  }
}

TEST(Fp, PredicatesMatchGmp) {
  TestRng rng(test_seed() + 2);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const std::vector<fp_t> xs = inputs(rng, test_iters(200));
  for (const fp_t& a : xs) {
    SCOPED_TRACE(fp_hex(a));
    EXPECT_EQ(fp_is_zero(a), raw_to_mpz(a) == 0);
    EXPECT_EQ(fp_is_square(a), ref_fp_is_square(fp_value(a)));
    EXPECT_TRUE(fp_is_equal(a, a));
    for (int k = 0; k < 4; ++k) {  // one differing limb is enough
      fp_t b = a;
      // Flips a single bit of limb k, so a comparison that left out any one limb would wrongly
      // report equality.
      b.limb[k] ^= 1ULL << (rng.next() % 64);
      // p lies below 2^254, so setting bit 62 or 63 of limb 3, for example, always leaves the
      // valid range.
      if (!canonical(b)) continue;  // the predicates take elements (below p)
      EXPECT_FALSE(fp_is_equal(a, b));
      EXPECT_FALSE(fp_is_equal(b, a));
    }
  }
}

TEST(Fp, MontgomeryConversionsMatchGmp) {
  TestRng rng(test_seed() + 3);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const mpz_class& P = prime();
  const mpz_class top = mont_R() - 1;
  // fp_tomont must reduce any 256-bit pattern, including values >= p.
  std::vector<fp_t> raws = fp_edge_values();
  // Multiples of p and the top of the range: 6p is still below 2^256, so one conditional
  // subtraction could not reduce the largest patterns.
  for (const mpz_class& x : {mpz_class(P), mpz_class(P + 1), mpz_class(2 * P - 1), mpz_class(2 * P),
                             mpz_class(3 * P + 5), mpz_class(mont_R() / 2), mpz_class(top - P),
                             mpz_class(top)})
    raws.push_back(mpz_to_raw(x));
  // The same number as top, but written as limbs, so it does not depend on mpz_to_raw.
  raws.push_back({{~0ULL, ~0ULL, ~0ULL, ~0ULL}});
  raws.push_back({{0, 0, 0, ~0ULL}});
  raws.push_back({{~0ULL, 0, ~0ULL, 0xc000000000000000ULL}});
  for (int i = 0; i < test_iters(500); ++i) raws.push_back(rng.raw256());
  for (const fp_t& a : raws) {
    SCOPED_TRACE(fp_hex(a));
    const mpz_class x = raw_to_mpz(a);
    fp_t c;
    fp_tomont(c, a);
    ASSERT_TRUE(canonical(c));
    // Here the input is a plain integer x and the output its Montgomery form, x * R mod p, hence
    // raw_to_mpz on both sides and not fp_value.
    ASSERT_EQ(raw_to_mpz(c), ref_mod(x * mont_R()));
    fp_t y = a;
    fp_tomont(y, y);
    ASSERT_TRUE(same(y, c));
    // fp_frommont is a*R^-1 mod p, also for raw patterns >= p.
    fp_t d;
    fp_frommont(d, a);
    ASSERT_TRUE(canonical(d));
    ASSERT_EQ(raw_to_mpz(d), fp_value(a));
    y = a;
    fp_frommont(y, y);
    ASSERT_TRUE(same(y, d));
    // Round trip for values below p.
    if (x < P) {
      // Converting back gives x mod p, so the pattern p + 1 would return as 1; only values below p
      // can be compared limb for limb.
      fp_frommont(d, c);
      ASSERT_TRUE(same(d, a));
    }
  }
}

// The exponentiation as first written: right-to-left square-and-multiply over 254 bits of
// (p - 3)/4. The library uses a window plan; both must agree on every input.
void exp3div4_square_and_multiply(fp_t& c, const fp_t& a) {
  // Copied before c is written, so c and a may be the same object.
  fp_t b = a;
  // The accumulator must start as the field element 1; raw 1 becomes that only after fp_tomont.
  fp_set(c, 1);
  fp_tomont(c, c);
  // Least significant word first. Exp3div4MatchesSquareAndMultiply checks the same number, written
  // as a hex string, against GMP; the two literals must stay equal.
  std::uint64_t e[4] = {0xffffffffffffffffULL, 0x4fffffffffffffffULL, 0xa90e0ba1ffe77162ULL,
                        0x0a09eebaf572395bULL};
  // In round i, b holds a^(2^i) and bit 0 of e is bit i of the exponent. For exponent 5, rounds 0
  // and 2 multiply in a and a^4. The exponent has 252 bits, so the last two rounds leave c
  // unchanged.
  for (int i = 0; i < 254; ++i) {
    if (e[0] & 1) fp_mul(c, c, b);
    fp_sqr(b, b);
    mp_shiftr(e, 1, 4);
  }
}

TEST(Fp, Exp3div4MatchesSquareAndMultiply) {
  TestRng rng(test_seed() + 4);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  EXPECT_EQ(raw_to_mpz(fp_from_hex("0x0a09eebaf572395ba90e0ba1ffe771624fffffffffffffffffffffffffffffff")),
            (prime() - 3) / 4);
  for (const fp_t& a : inputs(rng, test_iters(50))) {
    SCOPED_TRACE(fp_hex(a));
    fp_t c, r;
    fp_exp3div4(c, a);
    exp3div4_square_and_multiply(r, a);
    ASSERT_TRUE(same(c, r));
  }
}

// The chains on lazy products (fp_exp3div4, fp_sqrt, fp_is_square) end fully reduced, on the values
// GMP gives; the lazy chain stays below 2p, also on an input in [p, 2p).
TEST(Fp, LazyChainsMatchGmp) {
  const mpz_class& P = prime();
  TestRng rng(test_seed() + 5);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  for (const fp_t& a : inputs(rng, test_iters(40))) {
    SCOPED_TRACE(fp_hex(a));
    const mpz_class x = fp_value(a);
    fp_t c, r;
    fp_exp3div4(c, a);
    ASSERT_TRUE(canonical(c));
    ASSERT_EQ(fp_value(c), powm(x, (P - 3) / 4)) << "fp_exp3div4";
    EXPECT_EQ(fp_is_square(a), ref_fp_is_square(x));
    c = a;
    fp_sqrt(c);
    ASSERT_TRUE(canonical(c));
    ASSERT_EQ(fp_value(c), powm(x, (P + 1) / 4)) << "fp_sqrt";
    // The same element as a + p, the lazy chain's whole input range.
    const mpz_class A = raw_to_mpz(a) + prime();
    if (A >= 2 * prime()) continue;
    const fp_t up = mpz_to_raw(A);
    gf_detail::fp_lazy_t z;
    gf_detail::fp_exp3div4_lazy(z, {{up.limb[0], up.limb[1], up.limb[2], up.limb[3]}});
    // Only a carrier so that raw_to_mpz can read the limbs; the value may be p or more, so it is
    // not a valid field element yet.
    const fp_t zr = {{z.limb[0], z.limb[1], z.limb[2], z.limb[3]}};
    ASSERT_LT(raw_to_mpz(zr), 2 * prime());
    gf_detail::fp_from_lazy(c, z);
    fp_exp3div4(r, a);
    ASSERT_TRUE(same(c, r)) << "fp_exp3div4_lazy on a + p";
  }
}

TEST(Fp, EdgeCases) {
  const mpz_class& P = prime();
  const fp_t zero = fp_from_u64(0), one = fp_from_u64(1), two = fp_from_u64(2), four = fp_from_u64(4);
  const fp_t pm1 = fp_from_value(P - 1);
  fp_t c;

  EXPECT_TRUE(same(p, mpz_to_raw(P)));
  fp_mont_setone(c);
  EXPECT_TRUE(same(c, one));
  // This is 2^256 mod p, the Montgomery form of 1, which equals 2^256 - 6p.
  EXPECT_EQ(fp_hex(c), "0x0f119e78fd4a9f6826aee8d0024d5ec88000000000000000" "0000000000000006");

  fp_neg(c, zero);
  EXPECT_TRUE(fp_is_zero(c)) << "-0 must be 0, not p";
  fp_neg(c, pm1);
  EXPECT_TRUE(same(c, one));
  // The raw forms of -1 and 1 add up to exactly p, so the reduction must also fire on equality,
  // not just above p.
  fp_add(c, pm1, one);
  EXPECT_TRUE(fp_is_zero(c));
  fp_sub(c, zero, one);
  EXPECT_TRUE(same(c, pm1));

  // Without conversion, raw 1 stands for R^-1 mod p.
  fp_set(c, 1);
  EXPECT_FALSE(fp_is_equal(c, one)) << "raw 1 is not the field element 1";
  fp_frommont(c, one);
  EXPECT_EQ(raw_to_mpz(c), 1);

  // Inverting zero reports no error and yields 0, as 0^(p-2) does; callers have to test for zero
  // themselves.
  c = zero;
  fp_inv(c);
  EXPECT_TRUE(fp_is_zero(c));

  // Zero counts as a non-square here, although 0 = 0^2. -1 is a non-square because p = 3 mod 4.
  EXPECT_FALSE(fp_is_square(zero));
  EXPECT_FALSE(fp_is_square(pm1));
  EXPECT_TRUE(fp_is_square(four));
  EXPECT_TRUE(fp_is_square(two));  // p = 7 mod 8

  c = four;
  // 4^((p+1)/4) = 2^((p+1)/2) = 2 * 2^((p-1)/2), and the last factor is 1 because 2 is a square.
  fp_sqrt(c);
  EXPECT_TRUE(same(c, two)) << "the root returned is the square one, 2 (not -2)";

  // A non-square a gives s with s^2 = -a.
  TestRng rng(test_seed() + 5);
  // Counts accepted values only: zero and squares are drawn again until eight non-squares have
  // been tried.
  for (int found = 0; found < 8;) {
    const fp_t a = rng.fp();
    if (fp_value(a) == 0 || ref_fp_is_square(fp_value(a))) continue;
    ++found;
    fp_t s = a, s2, na;
    // s^2 = a^((p+1)/2) = a * a^((p-1)/2), and the last factor is -1 for a non-square. (p+1)/4 is
    // even since p = 7 mod 8, so s is a square whatever a was.
    fp_sqrt(s);
    fp_sqr(s2, s);
    fp_neg(na, a);
    EXPECT_TRUE(same(s2, na)) << fp_hex(a);
    EXPECT_TRUE(ref_fp_is_square(fp_value(s))) << "the returned root is itself a square";
  }
}

TEST(Fp, InverseTimesInputIsOne) {
  TestRng rng(test_seed() + 6);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  fp_t one;
  fp_mont_setone(one);
  for (const fp_t& a : inputs(rng, test_iters(50))) {
    // Zero has no inverse: fp_inv leaves it 0 and the product would be 0, not 1.
    if (fp_is_zero(a)) continue;
    fp_t b = a, c;
    fp_inv(b);
    fp_mul(c, a, b);
    EXPECT_TRUE(same(c, one)) << fp_hex(a);
  }
}

TEST(FpWords, MulIsTheFullProduct) {
  struct Case {
    std::uint64_t a, b, lo, hi;
  };
  // First row: (2^64 - 1)^2 = 2^128 - 2^65 + 1, so the low word is 1 and the high word 2^64 - 2.
  // The fourth row is the largest product of two 32-bit values and still fits the low word.
  const Case cases[] = {
      {~0ULL, ~0ULL, 1, ~0ULL - 1},
      {0, ~0ULL, 0, 0},
      {1ULL << 32, 1ULL << 32, 0, 1},
      {0xffffffffULL, 0xffffffffULL, 0xfffffffe00000001ULL, 0},
      {0x123456789abcdef0ULL, 0x0fedcba987654321ULL, 0x2236d88fe5618cf0ULL, 0x0121fa00ad77d742ULL},
  };
  for (const Case& t : cases) {
    std::uint64_t c[2];
    MUL(c, t.a, t.b);
    EXPECT_EQ(c[0], t.lo) << t.a << " * " << t.b;
    EXPECT_EQ(c[1], t.hi) << t.a << " * " << t.b;
  }
  TestRng rng(test_seed() + 7);
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t a = rng.word(), b = rng.word();
    std::uint64_t c[2];
    MUL(c, a, b);
    // fp_t serves only as a container for raw_to_mpz here: c[1] in limb 1 weighs 2^64, and nothing
    // is reduced mod p.
    const fp_t pa = {{a, 0, 0, 0}}, pb = {{b, 0, 0, 0}}, pc = {{c[0], c[1], 0, 0}};
    ASSERT_EQ(raw_to_mpz(pc), raw_to_mpz(pa) * raw_to_mpz(pb));
  }
}

TEST(FpWords, ShiftEdgeCases) {
  std::uint64_t x[4] = {1, 0, 0, 0};
  EXPECT_EQ(mp_shiftr(x, 1, 4), 1u);
  EXPECT_EQ(x[0] | x[1] | x[2] | x[3], 0u);
  std::uint64_t y[4] = {0, 1, 0, 0};
  // The number is 2^64; halving it moves the bit down across the word boundary.
  EXPECT_EQ(mp_shiftr(y, 1, 4), 0u);
  EXPECT_EQ(y[0], 1ULL << 63);
  EXPECT_EQ(y[1] | y[2] | y[3], 0u);
  std::uint64_t z[4] = {1ULL << 63, 0, 0, 1ULL << 63};
  mp_shiftl(z, 1, 4);
  EXPECT_EQ(z[0], 0u);
  EXPECT_EQ(z[1], 1u);
  EXPECT_EQ(z[2] | z[3], 0u) << "the top bit of the last word is lost";
  // Shift 0 is a no-op; mp_shiftr still reports bit 0.
  std::uint64_t w[3] = {0x8000000000000003ULL, 5, 7};
  EXPECT_EQ(mp_shiftr(w, 0, 3), 1u);
  mp_shiftl(w, 0, 3);
  EXPECT_EQ(w[0], 0x8000000000000003ULL);
  EXPECT_EQ(w[1], 5u);
  EXPECT_EQ(w[2], 7u);
  // One word.
  std::uint64_t v = 0x8000000000000001ULL;
  // The return value is bit 0 of the input, not the last bit shifted out, which would be bit 62
  // and is 0 here.
  EXPECT_EQ(mp_shiftr(&v, 63, 1), 1u);
  EXPECT_EQ(v, 1u);
  mp_shiftl(&v, 63, 1);
  EXPECT_EQ(v, 1ULL << 63);
  // No words: nothing is read or written.
  EXPECT_EQ(mp_shiftr(nullptr, 5, 0), 0u);
  mp_shiftl(nullptr, 5, 0);
}

// Every shift, whole words and beyond the number included: x >> s and x << s mod 2^(64 n).
TEST(FpWords, ShiftsMatchGmp) {
  TestRng rng(test_seed() + 8);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  for (int iter = 0; iter < 4000; ++iter) {
    const unsigned n = 1 + static_cast<unsigned>(rng.below(4));
    // Word boundaries and their neighbours, the full width 64n and one past it, and the largest
    // unsigned value, which would expose a wrapping index computation.
    const unsigned edges[] = {0, 1, 63, 64, 65, 127, 128, 64 * n - 1, 64 * n, 64 * n + 1, ~0u};
    const unsigned s = iter % 2 ? static_cast<unsigned>(rng.below(64 * n + 66))
                                : edges[rng.below(sizeof edges / sizeof edges[0])];
    fp_t a = {{0, 0, 0, 0}};
    // Limbs from n upward stay zero, so x is the n-word number and a stray nonzero write past word
    // n changes the result read back.
    for (unsigned i = 0; i < n; ++i) a.limb[i] = rng.word();
    const mpz_class x = raw_to_mpz(a);
    mpz_class mask = 1;
    mask = (mask << (64 * n)) - 1;
    SCOPED_TRACE(testing::Message() << "n=" << n << " s=" << s << " x=" << fp_hex(a));
    fp_t r = a;
    const std::uint64_t bit = mp_shiftr(r.limb, s, n);
    EXPECT_EQ(bit, a.limb[0] & 1);
    EXPECT_EQ(raw_to_mpz(r), x >> s);
    fp_t l = a;
    mp_shiftl(l.limb, s, n);
    // Shifts of 64n or more take the constant branch; x << ~0u would make GMP build a number of
    // about 2^32 bits.
    EXPECT_EQ(raw_to_mpz(l), s < 64 * n ? mpz_class((x << s) & mask) : mpz_class(0));
  }
}

}  // namespace
