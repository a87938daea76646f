// Compression on the canonical bases: round trips of points and bases on E0 and on a curve reached
// by a 2^126-chain, with the coefficients checked against the logarithms and the ladder; the byte
// forms; and the inputs that must be refused (outside the torsion, outside the class, dependent
// points, coefficients out of range, a singular matrix, a hint that names no basis).
#include <iso254/ec/compression.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <iso254/ec/basis.hpp>
#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/chain.hpp>

using namespace iso254;

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr u128 pow3(int e) {
  u128 r = 1;
  for (int i = 0; i < e; ++i) r *= 3;
  return r;
}

struct Torsion {
  int l;
  u128 n;
  bool (*compress)(ec_point_coeffs_t&, const ec_point_t&, const ec_curve_t&);
  bool (*compress_on)(ec_point_coeffs_t&, const ec_point_t&, const ec_curve_t&, const ec_basis_t&,
                      const ec_basis_hint_t&);
  bool (*decompress)(ec_point_t&, const ec_point_coeffs_t&, const ec_curve_t&);
  bool (*basis_compress)(ec_basis_coeffs_t&, const ec_basis_t&, const ec_curve_t&);
  bool (*basis_decompress)(ec_basis_t&, const ec_basis_coeffs_t&, const ec_curve_t&);
  bool (*search)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_t&);
  bool (*encode)(std::uint8_t*, const ec_point_coeffs_t&);
  bool (*decode)(ec_point_coeffs_t&, const std::uint8_t*);
  bool (*encode_basis)(std::uint8_t*, const ec_basis_coeffs_t&);
  bool (*decode_basis)(ec_basis_coeffs_t&, const std::uint8_t*);
};

const Torsion kTorsions[] = {
    {2, u128(1) << 126, ec_point_compress_2_vartime, ec_point_compress_2_vartime,
     ec_point_decompress_2, ec_basis_compress_2_vartime, ec_basis_decompress_2,
     [](ec_basis_t& B, ec_basis_hint_t& h, const ec_curve_t& E) { return ec_basis_2_vartime(B, h, E); },
     ec_point_coeffs_encode_2, ec_point_coeffs_decode_2, ec_basis_coeffs_encode_2,
     ec_basis_coeffs_decode_2},
    {3, pow3(78), ec_point_compress_3_vartime, ec_point_compress_3_vartime,
     ec_point_decompress_3, ec_basis_compress_3_vartime, ec_basis_decompress_3,
     [](ec_basis_t& B, ec_basis_hint_t& h, const ec_curve_t& E) { return ec_basis_3_vartime(B, h, E); },
     ec_point_coeffs_encode_3, ec_point_coeffs_decode_3, ec_basis_coeffs_encode_3,
     ec_basis_coeffs_decode_3},
};

void words(std::uint64_t w[4], u128 v) {
  w[0] = static_cast<std::uint64_t>(v);
  w[1] = static_cast<std::uint64_t>(v >> 64);
  w[2] = w[3] = 0;
}
u128 value(const std::uint64_t w[4]) { return u128(w[1]) << 64 | w[0]; }

u128 random_below(std::mt19937_64& rng, u128 n) { return (u128(rng()) << 64 | rng()) % n; }

ec_point_t combination(const ec_curve_t& E, const ec_basis_t& B, u128 a, u128 b) {
  std::uint64_t k[4], m[4];
  words(k, a);
  words(m, b);
  ec_point_t R;
  ec_biscalar_mul(R, E, k, m, B);
  return R;
}

// Field by field (the records have padding after the hint).
bool same(const ec_point_coeffs_t& x, const ec_point_coeffs_t& y) {
  return std::memcmp(x.a, y.a, sizeof x.a) == 0 && std::memcmp(x.b, y.b, sizeof x.b) == 0 &&
         x.hint.P == y.hint.P && x.hint.Q == y.hint.Q;
}
bool same(const ec_basis_coeffs_t& x, const ec_basis_coeffs_t& y) {
  return std::memcmp(x.a1, y.a1, sizeof x.a1) == 0 && std::memcmp(x.b1, y.b1, sizeof x.b1) == 0 &&
         std::memcmp(x.a2, y.a2, sizeof x.a2) == 0 && std::memcmp(x.b2, y.b2, sizeof x.b2) == 0 &&
         x.hint.P == y.hint.P && x.hint.Q == y.hint.Q;
}
bool all_zero(const ec_point_coeffs_t& x) { return same(x, ec_point_coeffs_t{}); }
bool all_zero(const ec_basis_coeffs_t& x) { return same(x, ec_basis_coeffs_t{}); }
template <class T>
bool all_zero(const T& x) {  // point records: no padding
  T z;
  std::memset(&z, 0, sizeof z);
  return std::memcmp(&x, &z, sizeof z) == 0;
}

// E0 and the codomain of a 2^126-chain from it (kernel P + [k]Q on E0's canonical basis).
std::vector<ec_curve_t> curves() {
  std::vector<ec_curve_t> out(2);
  ec_curve_set_start(out[0]);
  ec_curve_a24_t E0, to;
  ec_curve_set_start_a24(E0);
  ec_basis_t B;
  ec_basis_hint_t hint;
  EXPECT_TRUE(ec_basis_2_vartime(B, hint, E0));
  const std::uint64_t k[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0, 0};
  ec_point_t K;
  isogeny_kernel_from_basis(K, B, k, E0);
  EXPECT_TRUE(isogeny_chain_2(to, nullptr, 0, E0, K, 126));
  // (A : C) from (A + 2C : 4C).
  fp2_t t;
  fp2_add(t, to.z, to.z);
  fp2_add(out[1].A, to.x, to.x);
  fp2_add(out[1].A, out[1].A, out[1].A);
  fp2_sub(out[1].A, out[1].A, t);  // 4 a24 - 2 c24 = 4A
  out[1].C = to.z;                  // c24 = 4C
  return out;
}

// Points: the coefficients are the logarithm's canonical pair on the canonical basis, both forms
// agree, the hint is the search's, and decompression (from the hint, and through the bytes) gives
// the point back; special scalars included.
TEST(Compression, PointRoundTrips) {
  std::mt19937_64 rng(0xc0de);
  for (const ec_curve_t& E : curves()) {
    for (const Torsion& t : kTorsions) {
      ec_basis_t B;
      ec_basis_hint_t hint;
      ASSERT_TRUE(t.search(B, hint, E));
      const u128 scalars[][2] = {{0, 0}, {1, 0}, {0, 1}, {t.n - 1, 1}, {t.n / 2, t.n / 3},
                                 {random_below(rng, t.n), random_below(rng, t.n)},
                                 {random_below(rng, t.n), random_below(rng, t.n)}};
      for (const auto& s : scalars) {
        SCOPED_TRACE(testing::Message() << "l=" << t.l << " a=" << static_cast<double>(s[0]));
        const ec_point_t R = combination(E, B, s[0], s[1]);
        ec_point_coeffs_t c, c2, d;
        ASSERT_TRUE(t.compress(c, R, E));
        ASSERT_TRUE(t.compress_on(c2, R, E, B, hint));
        EXPECT_TRUE(same(c, c2));
        EXPECT_TRUE(c.hint.P == hint.P && c.hint.Q == hint.Q);
        std::uint64_t la[4], lb[4];
        ASSERT_TRUE((t.l == 2 ? ec_dlog_2 : ec_dlog_3)(la, lb, B, R, E));
        EXPECT_TRUE(value(c.a) == value(la) && value(c.b) == value(lb));
        std::uint8_t bytes[EC_POINT_COEFFS_ENCODED_BYTES];
        ASSERT_TRUE(t.encode(bytes, c));
        ASSERT_TRUE(t.decode(d, bytes));
        EXPECT_TRUE(same(c, d));
        ec_point_t back;
        ASSERT_TRUE(t.decompress(back, d, E));
        EXPECT_TRUE(ec_is_equal(back, R));
      }
    }
  }
}

// Bases: the matrix of (R, S, R - S) for a random invertible matrix M is +-M (the sign that makes
// the first row canonical), and decompression gives back the three x-coordinates.
TEST(Compression, BasisRoundTrips) {
  std::mt19937_64 rng(0xba515);
  for (const ec_curve_t& E : curves()) {
    for (const Torsion& t : kTorsions) {
      ec_basis_t B;
      ec_basis_hint_t hint;
      ASSERT_TRUE(t.search(B, hint, E));
      for (int i = 0; i < 3; ++i) {
        u128 m[4];
        do {
          for (u128& v : m) v = random_below(rng, t.n);
        } while (((m[0] % t.l) * (m[3] % t.l) + t.l * t.l - (m[1] % t.l) * (m[2] % t.l)) % t.l == 0);
        if (i == 0) m[1] = 0, m[2] = 0, m[0] = m[3] = 1;  // the canonical basis itself
        const ec_basis_t X = {combination(E, B, m[0], m[1]), combination(E, B, m[2], m[3]),
                              combination(E, B, (m[0] + t.n - m[2]) % t.n, (m[1] + t.n - m[3]) % t.n)};
        ec_basis_coeffs_t c, d;
        ASSERT_TRUE(t.basis_compress(c, X, E));
        const bool kept = value(c.a1) == m[0] && value(c.b1) == m[1];
        const auto neg = [&](u128 v) { return v == 0 ? v : t.n - v; };
        EXPECT_TRUE(kept || (value(c.a1) == neg(m[0]) && value(c.b1) == neg(m[1])));
        EXPECT_EQ(value(c.a2), kept ? m[2] : neg(m[2]));
        EXPECT_EQ(value(c.b2), kept ? m[3] : neg(m[3]));
        std::uint8_t bytes[EC_BASIS_COEFFS_ENCODED_BYTES];
        ASSERT_TRUE(t.encode_basis(bytes, c));
        ASSERT_TRUE(t.decode_basis(d, bytes));
        EXPECT_TRUE(same(c, d));
        ec_basis_t Y;
        ASSERT_TRUE(t.basis_decompress(Y, d, E));
        EXPECT_TRUE(ec_is_equal(Y.P, X.P) && ec_is_equal(Y.Q, X.Q) && ec_is_equal(Y.PQ, X.PQ));
      }
    }
  }
}

// Inputs without coefficients: false and zero outputs.
TEST(Compression, RefusesWhatHasNoCoefficients) {
  ec_curve_t E0;
  ec_curve_set_start(E0);
  ec_basis_t B2, B3;
  ec_basis_hint_t h2, h3;
  ASSERT_TRUE(ec_basis_2_vartime(B2, h2, E0));
  ASSERT_TRUE(ec_basis_3_vartime(B3, h3, E0));
  ec_curve_t ordinary = E0;  // y^2 = x^3 + 5x^2 + x, not of the class
  fp2_set_small(ordinary.A, 5);
  fp2_tomont(ordinary.A, ordinary.A);
  // The first x = k + i on the twist of E0, and the first on E0 itself: a point of E0 whose order
  // has the factor 13 (outside both torsions), with overwhelming probability.
  ec_point_t twist, mixed;
  bool have_twist = false, have_mixed = false;
  for (std::uint64_t k = 2; !(have_twist && have_mixed); ++k) {
    ec_point_t X;
    fp2_set_small(X.x, k, 1);
    fp2_tomont(X.x, X.x);
    fp2_set_one(X.z);
    fp2_t f, one;
    fp2_set_one(one);
    fp2_sqr(f, X.x);
    fp2_add(f, f, one);
    fp2_mul(f, f, X.x);
    const bool on_e = fp2_is_square(f);
    if (on_e && !have_mixed) mixed = X, have_mixed = true;
    if (!on_e && !have_twist) twist = X, have_twist = true;
  }
  struct Case {
    const char* what;
    int l;
    ec_point_t R;
    ec_curve_t E;
  };
  const Case cases[] = {{"a point of E[3^78] for E[2^126]", 2, B3.P, E0},
                        {"a point of E[2^126] for E[3^78]", 3, B2.P, E0},
                        {"a point of order divisible by 13 (2)", 2, mixed, E0},
                        {"a point of order divisible by 13 (3)", 3, mixed, E0},
                        {"a point of the twist (2)", 2, twist, E0},
                        {"a point of the twist (3)", 3, twist, E0},
                        {"a curve outside the class (2)", 2, B2.P, ordinary},
                        {"a curve outside the class (3)", 3, B3.P, ordinary}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ec_point_coeffs_t c;
    std::memset(&c, 0xa5, sizeof c);
    EXPECT_FALSE(kTorsions[k.l - 2].compress(c, k.R, k.E));
    EXPECT_TRUE(all_zero(c));
  }
  // Dependent points: (P, P) for the 2-power basis, (Q, [2]Q) for the 3-power one.
  ec_basis_t dependent = {B2.P, B2.P, B2.PQ};
  ec_init(dependent.PQ);  // x(P - P) = O
  ec_basis_coeffs_t bc;
  std::memset(&bc, 0xa5, sizeof bc);
  EXPECT_FALSE(ec_basis_compress_2_vartime(bc, dependent, E0));
  EXPECT_TRUE(all_zero(bc));
  const ec_basis_t dependent3 = {B3.Q, combination(E0, B3, 0, 2), B3.Q};
  EXPECT_FALSE(ec_basis_compress_3_vartime(bc, dependent3, E0));
  EXPECT_TRUE(all_zero(bc));
  // A basis whose third point is not x(R -+ S).
  const ec_basis_t wrong = {B2.P, B2.Q, combination(E0, B2, 3, 1)};
  EXPECT_FALSE(ec_basis_compress_2_vartime(bc, wrong, E0));
}

// Coefficients out of range, a singular matrix and a hint without a basis: decompression and the
// decoders refuse them and write zero.
TEST(Compression, DecompressionAndDecodingRefuseBadCoefficients) {
  ec_curve_t E0;
  ec_curve_set_start(E0);
  for (const Torsion& t : kTorsions) {
    SCOPED_TRACE(testing::Message() << "l=" << t.l);
    ec_basis_t B;
    ec_basis_hint_t hint;
    ASSERT_TRUE(t.search(B, hint, E0));
    const u128 bad[] = {t.n, t.n + 1, ~u128(0)};
    for (const u128 v : bad) {
      for (int slot = 0; slot < 2; ++slot) {
        ec_point_coeffs_t c{};
        c.hint = hint;
        words(slot == 0 ? c.a : c.b, v);
        ec_point_t R;
        EXPECT_FALSE(t.decompress(R, c, E0));
        EXPECT_TRUE(all_zero(R));
        std::uint8_t bytes[EC_POINT_COEFFS_ENCODED_BYTES];
        EXPECT_FALSE(t.encode(bytes, c));
        std::uint8_t zero[EC_POINT_COEFFS_ENCODED_BYTES] = {};
        EXPECT_EQ(std::memcmp(bytes, zero, sizeof zero), 0);
        // The same value written into a valid encoding.
        ec_point_coeffs_t ok{};
        ok.hint = hint;
        ASSERT_TRUE(t.encode(bytes, ok));
        for (int i = 0; i < 16; ++i) bytes[2 + 16 * slot + i] = static_cast<std::uint8_t>(v >> (8 * i));
        ec_point_coeffs_t d;
        std::memset(&d, 0xa5, sizeof d);
        EXPECT_FALSE(t.decode(d, bytes));
        EXPECT_TRUE(all_zero(d));
      }
      ec_basis_coeffs_t m{};
      m.hint = hint;
      words(m.b2, v);
      words(m.a1, 1);
      ec_basis_t X;
      EXPECT_FALSE(t.basis_decompress(X, m, E0));
      EXPECT_TRUE(all_zero(X));
    }
    // A singular matrix: rows (1, 1) and (l, l).
    ec_basis_coeffs_t m{};
    m.hint = hint;
    words(m.a1, 1);
    words(m.b1, 1);
    words(m.a2, static_cast<u128>(t.l));
    words(m.b2, static_cast<u128>(t.l));
    ec_basis_t X;
    EXPECT_FALSE(t.basis_decompress(X, m, E0));
    EXPECT_TRUE(all_zero(X));
    // A hint that names no valid candidate: the 3-power P twice; for the 2-power basis an index
    // before the search's (the search takes the first valid one).
    ec_point_coeffs_t c{};
    c.hint = hint;
    if (t.l == 3) {
      c.hint.Q = hint.P;
    } else if (hint.Q > 0) {
      --c.hint.Q;
    } else {
      ASSERT_GT(hint.P, 0);
      --c.hint.P;
    }
    words(c.a, 1);
    ec_point_t R;
    EXPECT_FALSE(t.decompress(R, c, E0));
    EXPECT_TRUE(all_zero(R));
  }
}

}  // namespace
