// The transform route of the products against the Karatsuba route (itself checked against the
// schoolbook in poly_mul_test.cpp) and the schoolbook: short and unbalanced lengths on the route
// itself, the largest coefficients (the widest digits), squares, the route decision at its
// boundaries, and the public routines at and above the length where they switch routes, with
// overlapping output.
#include <gtest/gtest.h>

#include <vector>

#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_mul_long.hpp"
#include "reference/poly_ref.hpp"

using namespace iso254;
using namespace iso254::polytest;

namespace {

constexpr int kLong = POLY_MUL_LONG_LENGTH;

Poly karatsuba(const Poly& f, int lenf, const Poly& g, int leng) {
  Poly h(static_cast<std::size_t>(lenf + leng - 1));
  poly_detail::poly_mul_karatsuba(h.data(), f.data(), lenf, g.data(), leng);
  return h;
}

// A polynomial whose coefficients are all (p-1) + i(p-1): every digit at its largest.
Poly all_top(int len) {
  fp2_t t;
  t.re = p;
  t.re.limb[0] -= 1;
  t.im = t.re;
  return Poly(static_cast<std::size_t>(len), t);
}

TEST(PolyMulLong, MatchesKaratsubaAndSchoolbookOnTheRouteItself) {
  Rng rng(41);
  struct Pair {
    int lenf, leng;
  };
  std::vector<Pair> pairs = {{1, 1}, {1, 2}, {2, 1}, {1, 300}, {300, 1}, {7, 500}, {500, 7},
                             {200, 33}, {64, 65}, {127, 129}, {255, 256}, {511, 300}};
  for (int a = 1; a <= 12; a++)
    for (int b = 1; b <= 12; b += 3) pairs.push_back({a * 5, b * 7});
  for (const Pair& pr : pairs) {
    SCOPED_TRACE(testing::Message() << pr.lenf << " x " << pr.leng);
    const Poly f = rng.poly(pr.lenf), g = rng.poly(pr.leng);
    const Poly want = karatsuba(f, pr.lenf, g, pr.leng);
    Poly h(want.size());
    poly_detail::poly_mul_long(h.data(), f.data(), pr.lenf, g.data(), pr.leng);
    EXPECT_EQ(first_diff(h.data(), want, static_cast<int>(want.size())), -1);
    if (pr.lenf <= 40 && pr.leng <= 40) {
      EXPECT_EQ(first_diff(h.data(), schoolbook(f, g), static_cast<int>(want.size())), -1);
    }
  }
}

TEST(PolyMulLong, LargestCoefficientsAndSquares) {
  Rng rng(42);
  for (int len : {1, 2, 300, 1000}) {
    SCOPED_TRACE(testing::Message() << "length " << len);
    const Poly t = all_top(len), f = rng.poly(len);
    for (const Poly* x : {&t, &f}) {
      const Poly want = karatsuba(*x, len, *x, len);
      Poly h(want.size());
      poly_detail::poly_mul_long(h.data(), x->data(), len, x->data(), len);  // the square path
      EXPECT_EQ(first_diff(h.data(), want, static_cast<int>(want.size())), -1);
    }
    const Poly want = karatsuba(t, len, f, len);
    Poly h(want.size());
    poly_detail::poly_mul_long(h.data(), t.data(), len, f.data(), len);
    EXPECT_EQ(first_diff(h.data(), want, static_cast<int>(want.size())), -1);
  }
}

// The route decision on the boundaries: both lengths from POLY_MUL_LONG_LENGTH on, and products
// up to POLY_MUL_LONG_MAX coefficients, beyond which the primes have no transform of the length.
TEST(PolyMulLong, TheRouteTakesBothLengthsFromTheSwitchAndProductsThatFit) {
  using poly_detail::POLY_MUL_LONG_MAX;
  constexpr int half = POLY_MUL_LONG_MAX / 2;
  struct Lengths {
    int lenf, leng;
    bool transforms;
  };
  const Lengths cases[] = {{kLong - 1, kLong - 1, false}, {kLong - 1, kLong, false},
                           {kLong, kLong - 1, false},     {kLong - 1, 1 << 20, false},
                           {1 << 20, kLong - 1, false},   {0, kLong, false},
                           {-kLong, kLong, false},        {kLong, kLong, true},
                           {kLong, 1 << 20, true},        {1 << 20, kLong, true},
                           {half, half, true},            {half + 1, half, true},
                           {half, half + 1, true},        {half + 1, half + 1, false},
                           {kLong, POLY_MUL_LONG_MAX, false}};
  for (const Lengths& c : cases) {
    EXPECT_EQ(poly_detail::poly_mul_uses_transform(c.lenf, c.leng), c.transforms)
        << c.lenf << " x " << c.leng;
  }
}

// The public routines on both sides of the switch: kLong - 1 stays on the Karatsuba route, the
// others take the long one; the results must not show where the switch is.
TEST(PolyMulLong, PublicRoutinesAroundTheSwitch) {
  Rng rng(43);
  const int lengths[][2] = {{kLong - 1, kLong}, {kLong, kLong}, {kLong + 1, kLong + 700}};
  for (const auto& l : lengths) {
    const int lf = l[0], lg = l[1];
    SCOPED_TRACE(testing::Message() << lf << " x " << lg);
    const Poly f = rng.poly(lf), g = rng.poly(lg);
    const Poly want = karatsuba(f, lf, g, lg);
    // poly_mul into storage that holds f then g: the product overwrites both factors.
    Poly buf(want.size() + 1);
    std::copy(f.begin(), f.end(), buf.begin());
    std::copy(g.begin(), g.end(), buf.begin() + lf);
    poly_mul(buf.data(), buf.data(), lf, buf.data() + lf, lg);
    EXPECT_EQ(first_diff(buf.data(), want, static_cast<int>(want.size())), -1);

    Poly h(static_cast<std::size_t>(lf));
    poly_mul_low(h.data(), lf, f.data(), lf, g.data(), lg);
    EXPECT_EQ(first_diff(h.data(), want, lf), -1) << "poly_mul_low";

    // Middle product of g (lf coefficients) and f (lg >= lf): h[k] = want[lg - lf + k].
    const Poly m(want.begin() + (lg - lf), want.begin() + lg);
    poly_mul_middle(h.data(), f.data(), lf, g.data(), lg);
    EXPECT_EQ(first_diff(h.data(), m, lf), -1) << "poly_mul_middle";
  }
  // The balanced middle product at the switch: g of n, f of 2n - 1.
  const int n = kLong;
  const Poly g = rng.poly(n), f = rng.poly(2 * n - 1);
  const Poly want = karatsuba(g, n, f, 2 * n - 1);
  Poly h(static_cast<std::size_t>(n));
  quasi_poly_mul_middle(h.data(), g.data(), n, f.data());
  const Poly m(want.begin() + (n - 1), want.begin() + (2 * n - 1));
  EXPECT_EQ(first_diff(h.data(), m, n), -1);
}

}  // namespace
