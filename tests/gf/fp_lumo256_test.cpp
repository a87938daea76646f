// The Montgomery core: every fiat_p256_* operation against GMP, and the two backends against
// each other in one binary.
#include <iso254/gf/fp_lumo256.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

// Word order -1 puts the least significant limb first, so x[0] has weight 1 and x[n - 1] weight
// 2^(64(n - 1)). The result is never negative: a two's complement value has to go through signed5
// instead.
mpz_class limbs_to_mpz(const std::uint64_t* x, int n) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(std::uint64_t), 0, 0, x);
  return r;
}

// Shifts an mpz rather than a machine word, because the exponents used here reach 320 and 735.
mpz_class pow2(unsigned k) {
  mpz_class r = 1;
  r <<= k;
  return r;
}

// Five-limb two's complement <-> signed integer.
mpz_class signed5(const std::uint64_t x[5]) {
  mpz_class v = limbs_to_mpz(x, 5);
  // Bit 319 is the sign bit, so a value with it set stands for itself less 2^320. Five limbs of
  // all ones import as 2^320 - 1 and come out as -1.
  if (x[4] >> 63) v -= pow2(320);
  return v;
}

// The inverse of signed5 for -2^319 <= v < 2^319. A negative v is first moved up by 2^320, since
// mpz_export writes the magnitude and drops the sign: -1 becomes 2^320 - 1, five limbs of all
// ones.
void to_signed5(std::uint64_t out[5], const mpz_class& v) {
  mpz_class u = v < 0 ? mpz_class(v + pow2(320)) : v;
  // mpz_export writes just the words the value needs, and none for zero, so the upper limbs would
  // otherwise keep whatever the caller's array held.
  for (int i = 0; i < 5; ++i) out[i] = 0;
  mpz_export(out, nullptr, -1, sizeof(std::uint64_t), 0, 0, u.get_mpz_t());
}

// The outputs are recombined into one exact integer and compared with the GMP result, which checks
// the low word and the carry, borrow or high word in a single equation.
TEST(Lumo256, CarryPrimitivesMatchGmp) {
  TestRng rng(test_seed() + 40);
  for (int k = 0; k < 4000; ++k) {
    const std::uint64_t a = rng.word(), b = rng.word();
    const fiat_p256_uint1 cin = static_cast<fiat_p256_uint1>(rng.below(2));
    const mpz_class A = limbs_to_mpz(&a, 1), B = limbs_to_mpz(&b, 1);
    std::uint64_t out, hi;
    fiat_p256_uint1 cout;
    fiat_p256_addcarryx_u64(&out, &cout, cin, a, b);
    const mpz_class sum = A + B + cin;
    // The carry out has weight 2^64. For a = 2^64 - 1, b = 0 and cin = 1 the word is 0 and the
    // carry 1, which recombine to 2^64.
    ASSERT_EQ(limbs_to_mpz(&out, 1) + cout * pow2(64), sum);
    fiat_p256_subborrowx_u64(&out, &cout, cin, a, b);
    // The borrow counts negatively. For a = b = 0 and cin = 1 the word is 2^64 - 1 and the borrow
    // 1, which recombine to -1.
    ASSERT_EQ(limbs_to_mpz(&out, 1) - cout * pow2(64), A - B - cin);
    fiat_p256_mulx_u64(&out, &hi, a, b);
    ASSERT_EQ(limbs_to_mpz(&out, 1) + limbs_to_mpz(&hi, 1) * pow2(64), A * B);
    fiat_p256_cmovznz_u64(&out, cin, a, b);
    ASSERT_EQ(out, cin ? b : a);
  }
}

TEST(Lumo256, FieldOpsMatchGmp) {
  TestRng rng(test_seed() + 41);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  std::vector<fp_t> xs = fp_edge_values();
  for (int i = 0; i < test_iters(1000); ++i) xs.push_back(rng.fp());
  const mpz_class& P = prime();
  // A Montgomery product of raw values A and B is A * B / R mod p, so the expected values below
  // carry one factor rinv per reduction. Everything is compared on raw limbs, without converting
  // to plain values first.
  mpz_class rinv;
  mpz_invert(rinv.get_mpz_t(), mont_R().get_mpz_t(), P.get_mpz_t());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const fp_t& a = xs[i];
    // A stride through the list pairs edge values with other entries without testing all pairs:
    // index 0 meets 1, index 1 meets 12, and the modulus wraps the later ones round.
    const fp_t& b = xs[(i * 11 + 1) % xs.size()];
    const mpz_class A = raw_to_mpz(a), B = raw_to_mpz(b);
    SCOPED_TRACE(testing::Message() << "a=" << fp_hex(a) << " b=" << fp_hex(b));
    fp_t c;
    fiat_p256_mul(c.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * B * rinv));
    fiat_p256_square(c.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * A * rinv));
    fiat_p256_add(c.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A + B));
    fiat_p256_sub(c.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A - B));
    fiat_p256_opp(c.limb, a.limb);
    // For A = 0 the expected raw value is 0, so an opp that returned p for zero would fail here.
    ASSERT_EQ(raw_to_mpz(c), ref_mod(-A));
    fiat_p256_from_montgomery(c.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * rinv));
    fiat_p256_to_montgomery(c.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * mont_R()));
    // In place.
    c = a;
    // With the output on an input, a limb stored before its last read would corrupt the product.
    // The separate-output calls above cannot show that.
    fiat_p256_mul(c.limb, c.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * B * rinv));
    c = a;
    fiat_p256_opp(c.limb, c.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(-A));
  }
}

TEST(Lumo256, SelectionBytesAndConstants) {
  TestRng rng(test_seed() + 42);
  for (int k = 0; k < 200; ++k) {
    // These operations treat the limbs as a plain 256-bit string, so the inputs need not be below
    // p, and the byte round trip must return them unreduced.
    const fp_t a = rng.raw256(), b = rng.raw256();
    std::uint64_t nz;
    fiat_p256_nonzero(&nz, a.limb);
    ASSERT_EQ(nz != 0, raw_to_mpz(a) != 0);
    fp_t s;
    fiat_p256_selectznz(s.limb, 0, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(s), raw_to_mpz(a));
    fiat_p256_selectznz(s.limb, 1, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(s), raw_to_mpz(b));
    // want starts at zero because mpz_export leaves out high zero bytes; memcmp still looks at all
    // 32.
    std::uint8_t bytes[32], want[32] = {};
    fiat_p256_to_bytes(bytes, a.limb);
    const mpz_class A = raw_to_mpz(a);
    mpz_export(want, nullptr, -1, 1, 0, 0, A.get_mpz_t());  // little-endian bytes
    ASSERT_EQ(std::memcmp(bytes, want, 32), 0);
    fp_t back;
    fiat_p256_from_bytes(back.limb, bytes);
    ASSERT_EQ(raw_to_mpz(back), A);
  }
  const fp_t zero = {{0, 0, 0, 0}};
  // Starts at 1 so that a call which left nz untouched would fail the check.
  std::uint64_t nz = 1;
  fiat_p256_nonzero(&nz, zero.limb);
  EXPECT_EQ(nz, 0u);

  fp_t one;
  fiat_p256_set_one(one.limb);
  // One in Montgomery form is 1 * R mod p, not the raw limbs {1, 0, 0, 0}.
  EXPECT_EQ(raw_to_mpz(one), ref_mod(mont_R()));
  std::uint64_t msat[5];
  fiat_p256_msat(msat);
  EXPECT_EQ(signed5(msat), prime());
  fp_t pre;
  fiat_p256_divstep_precomp(pre.limb);
  mpz_class inv2_735, two735 = pow2(735);
  mpz_invert(inv2_735.get_mpz_t(), two735.get_mpz_t(), prime().get_mpz_t());
  // The raw constant is 2^-735 * R. A Montgomery product with it divides by R again, so the net
  // effect is a multiplication by 2^-735, which is how DivstepsInvert uses it.
  EXPECT_EQ(raw_to_mpz(pre), ref_mod(inv2_735 * mont_R()));
}

// divstep on (d, f, g, v, r) against exact integer arithmetic.
TEST(Lumo256, DivstepMatchesDefinition) {
  TestRng rng(test_seed() + 43);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  // Corner values of delta as a signed word: 0, 1, 2, -1, the minimum, the maximum, 100 and -100.
  // The first 64 rounds go through the table eight times, each time with fresh f, g, v and r.
  const std::uint64_t ds[] = {0, 1, 2, ~0ULL, 1ULL << 63, (1ULL << 63) - 1, 100, 0 - 100ULL};
  for (int k = 0; k < 3000; ++k) {
    // 0 minus a small unsigned number wraps to the two's complement form of its negative, so later
    // rounds draw delta from -999 to 999.
    const std::uint64_t d = k < 64 ? ds[k % 8] : (rng.below(2) ? rng.below(1000) : 0 - rng.below(1000));
    // |f|, |g| < 2^300, f odd (as in an inversion), g of either parity and sign.
    mpz_class f = raw_to_mpz(rng.raw256()) * pow2(static_cast<unsigned>(rng.below(40))) + 1;
    // f is even here only if the shift was 0 and the raw value odd. The step needs f odd: that is
    // what makes g - f and g + f even when g is odd.
    if (f % 2 == 0) f += 1;
    mpz_class g = raw_to_mpz(rng.raw256()) * pow2(static_cast<unsigned>(rng.below(40)));
    if (k % 3 == 0) g += 1;
    if (rng.below(2)) f = -f;
    if (rng.below(2)) g = -g;
    // Once g is 0 the step must leave f alone and keep g at 0 while v still doubles. A run of
    // fixed length depends on this after it has converged.
    if (k % 17 == 0) g = 0;
    const fp_t v = rng.fp(), r = rng.fp();
    std::uint64_t fa[5], ga[5];
    to_signed5(fa, f);
    to_signed5(ga, g);

    std::uint64_t d_out, f_out[5], g_out[5];
    fp_t v_out, r_out;
    fiat_p256_divstep(&d_out, f_out, g_out, v_out.limb, r_out.limb, d, fa, ga, v.limb, r.limb);

    const bool g_odd = mpz_odd_p(g.get_mpz_t()) != 0;
    // The comparison is signed, so a delta of 0 or with the top bit set never swaps, although the
    // latter is a large unsigned word. dw below stays unsigned, so 1 + d wraps at the signed
    // maximum just as the 64-bit word does.
    const bool swap = static_cast<std::int64_t>(d) > 0 && g_odd;
    const mpz_class V = raw_to_mpz(v), R = raw_to_mpz(r);
    mpz_class gw;
    std::uint64_t dw;
    mpz_class fw, vw, rw;
    if (swap) {
      dw = 1 - d;
      fw = g;
      gw = g - f;
      // g is halved but r is not; v is doubled instead, which avoids a division by 2 mod p. If v =
      // k f and r = k g (mod p) before the step, then afterwards v = 2k f and r = 2k g for the new
      // f and g, so n steps leave a factor 2^n.
      vw = ref_mod(2 * R);
      rw = ref_mod(R - V);
    } else {
      dw = 1 + d;
      fw = f;
      gw = g + (g_odd ? f : mpz_class(0));
      vw = ref_mod(2 * V);
      rw = ref_mod(R + (g_odd ? V : mpz_class(0)));
    }
    mpz_class g_half;
    // gw is even in both branches, so the floor shift is an exact signed halving. With d > 0, g =
    // -3 and f = 5, gw is -8 and the new g is -4.
    mpz_fdiv_q_2exp(g_half.get_mpz_t(), gw.get_mpz_t(), 1);
    ASSERT_EQ(d_out, dw) << "d=" << d;
    ASSERT_EQ(signed5(f_out), fw);
    ASSERT_EQ(signed5(g_out), g_half) << "f=" << f << " g=" << g << " d=" << static_cast<std::int64_t>(d);
    ASSERT_EQ(raw_to_mpz(v_out), vw);
    ASSERT_EQ(raw_to_mpz(r_out), rw);

    // In place: outputs aliasing the inputs.
    std::uint64_t d2 = d;
    fp_t v2 = v, r2 = r;
    // Repeats the step with all five outputs on their inputs, the way DivstepsInvert runs its
    // loop. fa, ga and the copies of v and r are overwritten, so the expected values come from the
    // integers computed above.
    fiat_p256_divstep(&d2, fa, ga, v2.limb, r2.limb, d2, fa, ga, v2.limb, r2.limb);
    ASSERT_EQ(d2, d_out);
    ASSERT_EQ(signed5(fa), fw);
    ASSERT_EQ(signed5(ga), g_half);
    ASSERT_EQ(raw_to_mpz(v2), vw);
    ASSERT_EQ(raw_to_mpz(r2), rw);
  }
}

// Running divsteps to completion inverts: with f = p, g = a, v = 0, r = 1 (plain), after enough
// steps f = +-1 and v = +-a^-1 * 2^steps; the pre-computation scales by 2^-735 * R.
TEST(Lumo256, DivstepsInvert) {
  TestRng rng(test_seed() + 44);
  const mpz_class& P = prime();
  for (int k = 0; k < 8; ++k) {
    const fp_t a = rng.fp();
    // Zero has no inverse, and with g = 0 from the start f would stay p and never reach 1 or -1.
    if (raw_to_mpz(a) == 0) continue;
    std::uint64_t d = 1, f[5], g[5];
    fiat_p256_msat(f);
    to_signed5(g, raw_to_mpz(a));
    fp_t v = {{0, 0, 0, 0}}, r;
    fiat_p256_set_one(r.limb);  // Montgomery one
    // The count must be exactly the 735 whose power of two the pre-computed constant cancels.
    // Steps taken after g reaches 0 still double v, so stopping early would leave the wrong scale.
    for (int i = 0; i < 735; ++i) fiat_p256_divstep(&d, f, g, v.limb, r.limb, d, f, g, v.limb, r.limb);
    const mpz_class F = signed5(f);
    ASSERT_TRUE(F == 1 || F == -1);
    EXPECT_EQ(signed5(g), 0);
    fp_t pre, inv;
    fiat_p256_divstep_precomp(pre.limb);
    fiat_p256_mul(inv.limb, v.limb, pre.limb);
    // The steps may end at f = -1, in which case v carries the opposite sign and has to be
    // negated.
    if (F == -1) fiat_p256_opp(inv.limb, inv.limb);
    // inv is the Montgomery form of a^-1 * R^-1 ... compare through GMP: a * inv_plain = 1.
    mpz_class want;
    // The steps ran on the raw limbs A, starting from r = R, so inv has raw form R / A and plain
    // value 1 / A. The reference therefore inverts the raw integer, not fp_value(a).
    const mpz_class A = raw_to_mpz(a);
    mpz_invert(want.get_mpz_t(), A.get_mpz_t(), P.get_mpz_t());
    EXPECT_EQ(fp_value(inv), want) << fp_hex(a);
  }
}

// The cores' internal entry points on the ranges the lazy GF(p^2) code uses: Montgomery products
// of unreduced factors below 2p, and reductions of double-width values below 2^256 * p.
template <class Core>
void check_core_ranges(std::uint64_t seed) {
  TestRng rng(seed);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const mpz_class& P = prime();
  mpz_class rinv;
  mpz_invert(rinv.get_mpz_t(), mont_R().get_mpz_t(), P.get_mpz_t());
  const mpz_class two_p_minus_1 = 2 * P - 1;
  for (int k = 0; k < test_iters(3000); ++k) {
    mpz_class A = raw_to_mpz(rng.fp()), B = raw_to_mpz(rng.fp());
    // The two conditions mix reduced and unreduced factors: k = 1 raises A alone, k = 2 neither, k
    // = 3 both. k = 0 is then replaced by the largest pair, 2p - 1 twice. The products must still
    // come out fully reduced.
    if (k % 2) A += P;  // below 2p
    if (k % 3 == 0) B += P;
    if (k == 0) A = B = two_p_minus_1;
    const fp_t a = mpz_to_raw(A), b = mpz_to_raw(B);
    SCOPED_TRACE(testing::Message() << "a=" << fp_hex(a) << " b=" << fp_hex(b));
    fp_t c;
    Core::mul(c.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * B * rinv));
    std::uint64_t w[8];
    Core::mul_wide(w, a.limb, b.limb);
    ASSERT_EQ(limbs_to_mpz(w, 8), A * B);
    Core::sqr_wide(w, a.limb);
    ASSERT_EQ(limbs_to_mpz(w, 8), A * A);
    Core::square(c.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(A * A * rinv));
    // redc on t = x*2^256 + y just below 2^256 * p and on random values in range.
    mpz_class T = (k == 0) ? mpz_class(mont_R() * P - 1) : mpz_class(ref_mod(A * B) * mont_R() / 2 + B);
    // T stays in the range of redc: for k > 0 it is at most (p - 1) * R / 2 + 2p - 1, below R * p.
    // The array is cleared because mpz_export skips high zero limbs.
    std::uint64_t tw[8] = {};
    mpz_export(tw, nullptr, -1, 8, 0, 0, T.get_mpz_t());
    Core::redc(c.limb, tw);
    ASSERT_EQ(raw_to_mpz(c), ref_mod(T * rinv));
  }
}

// A namespace cannot be a template argument, so this type forwards to the portable functions and
// lets the range checks take a backend as a parameter.
struct PortableCore {
  static void mul(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_portable::mul(o, a, b); }
  static void mul_wide(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_portable::mul_wide(o, a, b); }
  static void sqr_wide(std::uint64_t* o, const std::uint64_t* a) { lumo_portable::sqr_wide(o, a); }
  static void redc(std::uint64_t* o, const std::uint64_t* t) { lumo_portable::redc(o, t); }
  static void square(std::uint64_t* o, const std::uint64_t* a) { lumo_portable::square(o, a); }
  static void mul_lazy(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_portable::mul_lazy(o, a, b); }
  static void square_lazy(std::uint64_t* o, const std::uint64_t* a) { lumo_portable::square_lazy(o, a); }
  static void square_n_lazy(std::uint64_t* x, unsigned n) { lumo_portable::square_n_lazy(x, n); }
};

// The lazy products (no final subtraction) at the ends of their range, against GMP: every pair of
// the corner inputs 0, 1, p - 1, p, p + 1, 2p - 1 and random values in [p, 2p); then products whose
// Montgomery quotient Q is just below 2^256 with a = 2p - 1, which puts the unreduced output
// (a*b + Q*p) / 2^256 at the top of its range (about 1.63p: 4p^2 / 2^256 + p). Each output must
// be below 2p, congruent to a*b/R, and one masked subtraction of p must give the fully reduced
// product bit for bit.
template <class Core>
void check_lazy_extremes(std::uint64_t seed) {
  TestRng rng(seed);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const mpz_class& P = prime();
  const mpz_class& R = mont_R();
  mpz_class rinv, pinv;
  mpz_invert(rinv.get_mpz_t(), R.get_mpz_t(), P.get_mpz_t());
  std::vector<mpz_class> xs = {0, 1, P - 1, P, P + 1, 2 * P - 1};
  for (int k = 0; k < 8; ++k) xs.push_back(raw_to_mpz(rng.fp()) + P);
  std::vector<std::pair<mpz_class, mpz_class>> pairs;
  for (const mpz_class& a : xs)
    for (const mpz_class& b : xs) pairs.emplace_back(a, b);
  const mpz_class a_top = 2 * P - 1;
  mpz_class a_inv;
  mpz_invert(a_inv.get_mpz_t(), a_top.get_mpz_t(), R.get_mpz_t());
  int top = 0;
  // Walks the quotient q down from R - 1 and solves for the b that produces it, keeping b when it
  // is in range, until 16 pairs are found. 2p - 1 is odd, so its inverse mod R exists.
  for (mpz_class q = R - 1; top < 16; q -= 1) {
    mpz_class b = -q * P * a_inv;  // a*b = -q*p (mod R): the quotient of a*b is q
    // The floor remainder brings the negative b into [0, R); the % operator would keep its sign.
    mpz_fdiv_r(b.get_mpz_t(), b.get_mpz_t(), R.get_mpz_t());
    if (b < 2 * P) {
      pairs.emplace_back(a_top, b);
      ++top;
    }
  }
  int unreduced = 0;
  for (const auto& [A, B] : pairs) {
    const fp_t a = mpz_to_raw(A), b = mpz_to_raw(B);
    SCOPED_TRACE(testing::Message() << "a=" << fp_hex(a) << " b=" << fp_hex(b));
    fp_t lazy, full, reduced;
    Core::mul_lazy(lazy.limb, a.limb, b.limb);
    Core::mul(full.limb, a.limb, b.limb);
    const mpz_class L = raw_to_mpz(lazy);
    ASSERT_LT(L, 2 * P) << "mul_lazy";
    ASSERT_EQ(ref_mod(L), ref_mod(A * B * rinv)) << "mul_lazy";
    gf_detail::reduce_once(reduced.limb, lazy.limb[0], lazy.limb[1], lazy.limb[2], lazy.limb[3]);
    ASSERT_EQ(std::memcmp(&reduced, &full, sizeof full), 0) << "mul_lazy reduced once";
    // Counts lazy outputs in [p, 2p), the ones that a missing final subtraction leaves unreduced.
    unreduced += L >= P;
    Core::square_lazy(lazy.limb, a.limb);
    Core::square(full.limb, a.limb);
    const mpz_class S = raw_to_mpz(lazy);
    ASSERT_LT(S, 2 * P) << "square_lazy";
    ASSERT_EQ(ref_mod(S), ref_mod(A * A * rinv)) << "square_lazy";
    gf_detail::reduce_once(reduced.limb, lazy.limb[0], lazy.limb[1], lazy.limb[2], lazy.limb[3]);
    ASSERT_EQ(std::memcmp(&reduced, &full, sizeof full), 0) << "square_lazy reduced once";
    unreduced += S >= P;
    // n squarings in one call: the same bits as n calls of square_lazy.
    for (unsigned n : {1u, 2u, 5u}) {
      fp_t x = a, y = a;
      // Chaining is allowed because a lazy output is below 2p, which is also the input range of
      // square_lazy.
      Core::square_n_lazy(x.limb, n);
      for (unsigned k = 0; k < n; ++k) Core::square_lazy(y.limb, y.limb);
      ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "square_n_lazy, n = " << n;
    }
    // In place.
    fp_t c = a;
    Core::mul_lazy(c.limb, c.limb, b.limb);
    Core::mul_lazy(lazy.limb, a.limb, b.limb);
    ASSERT_EQ(std::memcmp(&c, &lazy, sizeof c), 0) << "mul_lazy in place";
    c = a;
    Core::square_lazy(c.limb, c.limb);
    Core::square_lazy(lazy.limb, a.limb);
    ASSERT_EQ(std::memcmp(&c, &lazy, sizeof c), 0) << "square_lazy in place";
  }
  // The top-of-range products all come out at p or above (the case the subtraction would fix).
  EXPECT_GE(unreduced, top);
}

TEST(Lumo256Backends, PortableCoreOnLazyRanges) { check_core_ranges<PortableCore>(test_seed() + 46); }

TEST(Lumo256Backends, PortableLazyProductsAtTheirExtremes) { check_lazy_extremes<PortableCore>(test_seed() + 49); }

#if defined(__x86_64__)
// CPUID leaf 7: EBX bit 8 = BMI2, bit 19 = ADX (read directly: not every compiler's
// __builtin_cpu_supports knows "adx").
bool cpu_has_bmi2_adx() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The call returns 0 when the CPU has no leaf 7, which counts as lacking both extensions.
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx >> 8 & 1) && (ebx >> 19 & 1);
}

struct Bmi2Core {
  static void mul(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_bmi2::mul(o, a, b); }
  static void mul_wide(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_bmi2::mul_wide(o, a, b); }
  static void sqr_wide(std::uint64_t* o, const std::uint64_t* a) { lumo_bmi2::sqr_wide(o, a); }
  static void redc(std::uint64_t* o, const std::uint64_t* t) { lumo_bmi2::redc(o, t); }
  static void square(std::uint64_t* o, const std::uint64_t* a) { lumo_bmi2::square(o, a); }
  static void mul_lazy(std::uint64_t* o, const std::uint64_t* a, const std::uint64_t* b) { lumo_bmi2::mul_lazy(o, a, b); }
  static void square_lazy(std::uint64_t* o, const std::uint64_t* a) { lumo_bmi2::square_lazy(o, a); }
  static void square_n_lazy(std::uint64_t* x, unsigned n) { lumo_bmi2::square_n_lazy(x, n); }
};

TEST(Lumo256Backends, Bmi2CoreOnLazyRanges) {
  // The check must come before the first call into lumo_bmi2: on a CPU without these instructions
  // the call would raise an illegal-instruction fault instead of failing a test.
  if (!cpu_has_bmi2_adx()) GTEST_SKIP() << "CPU lacks BMI2/ADX";
  check_core_ranges<Bmi2Core>(test_seed() + 47);
}

TEST(Lumo256Backends, Bmi2LazyProductsAtTheirExtremes) {
  if (!cpu_has_bmi2_adx()) GTEST_SKIP() << "CPU lacks BMI2/ADX";
  check_lazy_extremes<Bmi2Core>(test_seed() + 50);
}

TEST(Lumo256Backends, Bmi2AndPortableAgree) {
  if (!cpu_has_bmi2_adx()) GTEST_SKIP() << "CPU lacks BMI2/ADX";
  TestRng rng(test_seed() + 45);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  std::vector<fp_t> xs = fp_edge_values();
  // Neither value is below p: 2^256 - 1 fills every limb and 2^255 sets the top bit alone. They
  // reach just the wide products, which take arbitrary 256-bit factors.
  for (const fp_t& x : {fp_t{{~0ULL, ~0ULL, ~0ULL, ~0ULL}}, fp_t{{0, 0, 0, 1ULL << 63}}}) xs.push_back(x);
  for (int i = 0; i < test_iters(20000); ++i) xs.push_back(i % 4 == 0 ? rng.raw256() : rng.fp());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const fp_t& a = xs[i];
    const fp_t& b = xs[(i * 7 + 3) % xs.size()];
    SCOPED_TRACE(testing::Message() << "a=" << fp_hex(a) << " b=" << fp_hex(b));
    std::uint64_t w1[8], w2[8];
    lumo_portable::mul_wide(w1, a.limb, b.limb);
    lumo_bmi2::mul_wide(w2, a.limb, b.limb);
    ASSERT_EQ(std::memcmp(w1, w2, sizeof w1), 0) << "mul_wide";
    lumo_portable::sqr_wide(w1, a.limb);
    lumo_bmi2::sqr_wide(w2, a.limb);
    ASSERT_EQ(std::memcmp(w1, w2, sizeof w1), 0) << "sqr_wide";
    const bool reduced = raw_to_mpz(a) < prime() && raw_to_mpz(b) < prime();
    if (!reduced) continue;  // the products below assume inputs below p
    fp_t c1, c2;
    lumo_portable::mul(c1.limb, a.limb, b.limb);
    lumo_bmi2::mul(c2.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "mul";
    lumo_portable::square(c1.limb, a.limb);
    lumo_bmi2::square(c2.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "square";
    lumo_portable::mul_wide(w1, a.limb, b.limb);
    // Both reductions get the same portable wide product, so a mismatch here points at redc and
    // not at mul_wide.
    lumo_portable::redc(c1.limb, w1);
    lumo_bmi2::redc(c2.limb, w1);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "redc";
    c2 = a;
    lumo_bmi2::mul(c2.limb, c2.limb, b.limb);
    lumo_portable::mul(c1.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "bmi2 mul in place";
    c2 = a;
    lumo_bmi2::square(c2.limb, c2.limb);
    lumo_portable::square(c1.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "bmi2 square in place";
    lumo_portable::mul_lazy(c1.limb, a.limb, b.limb);
    lumo_bmi2::mul_lazy(c2.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "mul_lazy";
    lumo_portable::square_lazy(c1.limb, a.limb);
    lumo_bmi2::square_lazy(c2.limb, a.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "square_lazy";
    lumo_portable::add(c1.limb, a.limb, b.limb);
    lumo_bmi2::add(c2.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "add";
    ASSERT_EQ(raw_to_mpz(c1), (raw_to_mpz(a) + raw_to_mpz(b)) % prime()) << "add against GMP";
    c2 = b;
    // The output lies on the second operand this time, where the in-place mul above used the
    // first.
    lumo_bmi2::add(c2.limb, a.limb, c2.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "bmi2 add in place";
    lumo_portable::sub(c1.limb, a.limb, b.limb);
    lumo_bmi2::sub(c2.limb, a.limb, b.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "sub";
    // GMP's % takes the sign of the dividend, so p is added and the sum reduced again. For a = 0
    // and b = 1 the first remainder is -1 and the result p - 1.
    ASSERT_EQ(raw_to_mpz(c1), ((raw_to_mpz(a) - raw_to_mpz(b)) % prime() + prime()) % prime()) << "sub against GMP";
    c2 = b;
    lumo_bmi2::sub(c2.limb, a.limb, c2.limb);
    ASSERT_EQ(raw_to_mpz(c1), raw_to_mpz(c2)) << "bmi2 sub in place";
  }
}
// The GF(p^2) product block of the bmi2 core against GMP and against the C route on the selected core,
// with the output on a fresh object, on a and on b. The corners drive each combination to its
// bounds: a0*b0 - a1*b1 at its most negative and most positive, and im near 2p^2.
TEST(Lumo256Backends, Bmi2Fp2MulMatchesGmpAndTheCRoute) {
  if (!cpu_has_bmi2_adx()) GTEST_SKIP() << "CPU lacks BMI2/ADX";
  TestRng rng(test_seed() + 48);
  SCOPED_TRACE(testing::Message() << "seed=" << rng.seed());
  const fp_t pm1 = mpz_to_raw(prime() - 1), pm2 = mpz_to_raw(prime() - 2), zero{}, one{{1, 0, 0, 0}};
  // Used as real and imaginary parts these reach the bounds: a = b = (0, p - 1) gives the real
  // part -(p - 1)^2, a = b = (p - 1, 0) gives +(p - 1)^2, and p - 1 in all four places gives the
  // imaginary part 2(p - 1)^2.
  const fp_t corners[] = {zero, one, pm1, pm2, mpz_to_raw(mont_R() % prime())};
  std::vector<fp2_t> xs;
  for (const fp_t& re : corners)
    for (const fp_t& im : corners) xs.push_back({re, im});
  for (int i = 0; i < test_iters(2000); ++i) xs.push_back(rng.fp2());
  auto bmi2_mul = [](fp2_t& c, const fp2_t& a, const fp2_t& b) {
    // Just the address of re is passed, yet the block reads and writes both halves, so im must
    // follow re directly in fp2_t.
    lumo_bmi2::fp2_mul(c.re.limb, a.re.limb, b.re.limb);
  };
  auto same = [](const fp2_t& x, const fp2_t& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // Every pair of corners, then each random value against a few others.
  const std::size_t n = xs.size(), nc = std::size(corners) * std::size(corners);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < nc; ++i)
    for (std::size_t j = 0; j < nc; ++j) pairs.emplace_back(i, j);
  for (std::size_t i = nc; i < n; ++i)
    for (std::size_t j : {i, (i * 7 + 3) % n, (i + 1) % n}) pairs.emplace_back(i, j);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const fp2_t& a = xs[pairs[k].first];
    const fp2_t& b = xs[pairs[k].second];
    SCOPED_TRACE(testing::Message() << "a=" << fp2_hex(a) << " b=" << fp2_hex(b));
    fp2_t c, r;
    bmi2_mul(c, a, b);
    gf_detail::fp2_mul_lazy(r, a, b);
    ASSERT_TRUE(same(c, r)) << "fp2_mul against the C route";
    // The slower GMP reference covers all the corner pairs and then one pair in 64, while the
    // comparison with the C route runs on every pair.
    if (k < nc * nc || k % 64 == 0) {
      ASSERT_EQ(fp2_value(c), ref_mul(fp2_value(a), fp2_value(b)));
    }
    // x starts as a and y as b, so the two calls cover the output on the first and on the second
    // factor. A real part stored before the imaginary part had read its inputs would show up here.
    fp2_t x = a, y = b;
    bmi2_mul(x, x, b);
    bmi2_mul(y, a, y);
    ASSERT_TRUE(same(x, c) && same(y, c)) << "fp2_mul with the output on an input";
  }
}
#endif

}  // namespace
