// Ideals of norm 2^e and 3^e against kernels and isogenies of E0. Independent checks: every basis
// element of I(K) kills K through the curve layer's endomorphism matrices; the round trips
// kernel -> ideal -> kernel and ideal -> kernel -> ideal; the kernel point against the ladder on
// the shipped basis; an alpha of norm p + 1 = 2^126 3^78 13 whose 2-, 3- and 13-parts, composed
// as isogenies, come back to E0; equivalent ideals and the product of ideals against the chains;
// refusals.
#include <iso254/quaternion/ideal_isogeny.hpp>

#include <gtest/gtest.h>
#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/norm_equation.hpp>
#include "tests/deuring/deuring_util.hpp"
#include "tests/isogeny/isogeny_test_util.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::deuring_test;
using iso254::isotest::same_point;

namespace {

struct kernel_case {
  int ell, e;
  const char* a;
  const char* b;
};
// Generators of both forms (P_e + [k]Q_e, [k]P_e + Q_e), not normalised (a != 1), at e = 1, small
// and largest e, and the 2-torsion points of E0, (0, 0) = [2^125]Q among them.
const kernel_case kKernels[] = {
    {2, 126, "1", "0x2b1e6f0c9d3a4758e1c2b3a495867f1"},
    {2, 126, "0x3c5a91e27b4d6f08a1b2c3d4e5f60718", "1"},
    {2, 126, "0x1f0e2d3c4b5a69788796a5b4c3d2e1f", "0x7a6b5c4d3e2f1001f2e3d4c5b6a7988"},
    {2, 126, "0", "1"},
    {2, 7, "5", "0x6a"},
    {2, 2, "2", "3"},
    {2, 1, "1", "0"},
    {2, 1, "0", "1"},
    {2, 1, "1", "1"},
    {3, 78, "1", "0x5e1d2c3b4a5968778695a4b3c2d1e0f"},
    {3, 78, "0x9f8e7d6c5b4a39281706f5e4d3c2b1b", "0x4c3b2a1908f7e6d5c4b3a2918070605"},
    {3, 78, "0x2c8f", "1"},
    {3, 5, "3", "-1"},
    {3, 1, "0", "1"},
    {3, 1, "2", "2"},
};

// The canonical pair of <(a, b)> modulo l^e: (1, b/a) when l does not divide a, else (a/b, 1).
void canonical(mpz_t x, mpz_t y, int ell, int e, const mpz_t a, const mpz_t b) {
  Z N, inv;
  mpz_ui_pow_ui(N.v, static_cast<unsigned long>(ell), static_cast<unsigned long>(e));
  const bool a_unit = mpz_fdiv_ui(a, static_cast<unsigned long>(ell)) != 0;
  ASSERT_NE(mpz_invert(inv.v, a_unit ? a : b, N.v), 0);
  mpz_mul(a_unit ? y : x, inv.v, a_unit ? b : a);
  mpz_mod(a_unit ? y : x, a_unit ? y : x, N.v);
  mpz_set_ui(a_unit ? x : y, 1);
}

TEST(QuatIdealKernel, KernelIdealRoundTrips) {
  for (const kernel_case& c : kKernels) {
    SCOPED_TRACE(testing::Message() << c.ell << "^" << c.e << " (" << c.a << ", " << c.b << ")");
    Z a(c.a), b(c.b), N, ca, cb;
    mpz_ui_pow_ui(N.v, static_cast<unsigned long>(c.ell), static_cast<unsigned long>(c.e));
    canonical(ca.v, cb.v, c.ell, c.e, a.v, b.v);
    Ideal I;
    ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, a.v, b.v, c.ell, c.e));
    EXPECT_EQ(mpz_cmp(mpq_numref(I.v.norm), N.v), 0);
    EXPECT_EQ(mpz_cmp_ui(mpq_denref(I.v.norm), 1), 0);
    Elem beta;
    for (int t = 0; t < 4; t++) {
      quat_lattice_basis_elem(beta.v, I.v.lattice, t);
      EXPECT_TRUE(kills(beta.v, c.ell, c.e, a.v, b.v)) << "basis vector " << t;
    }
    Z ka, kb;
    int ell = 0, e = 0;
    ASSERT_TRUE(quat_left_ideal_kernel(ka.v, kb.v, ell, e, I.v));
    EXPECT_EQ(ell, c.ell);
    EXPECT_EQ(e, c.e);
    EXPECT_EQ(mpz_cmp(ka.v, ca.v), 0);
    EXPECT_EQ(mpz_cmp(kb.v, cb.v), 0);
    Ideal J;
    ASSERT_TRUE(quat_left_ideal_from_kernel(J.v, ka.v, kb.v, ell, e));
    EXPECT_TRUE(quat_left_ideal_equal(I.v, J.v));

    ec_curve_t E;
    ec_point_t K;
    ASSERT_TRUE(quat_left_ideal_isogeny(E, K, nullptr, 0, I.v));
    EXPECT_TRUE(same_point(K, kernel_point(c.ell, c.e, ca.v, cb.v)));
  }
}

// j(E) for a curve (A : C).
fp2_t j_of(const ec_curve_t& E) {
  fp2_t j;
  ec_j_inv(j, E);
  return j;
}

fp2_t j_1728() {
  ec_curve_t E0;
  ec_curve_set_start(E0);
  return j_of(E0);
}

// alpha = 1 + j and 1 - j (and i + j, i (1 - k)) have reduced norm p + 1 = 2^126 3^78 13, and as
// endomorphisms ker(1 + j) = {frob(R) = -R}, ker(1 - j) = {frob(R) = R}. alpha = psi o phi_I
// for I = O0 alpha + O0 2^126: the 3^78-part kernel (E0[O0 alpha + O0 3^78]) pushed through
// phi_I, then the 13-part (a point of order 13 with x in GF(p), its y in GF(p) or in i GF(p)
// by the sign), end on E0 again.
TEST(QuatIdealIsogeny, NormPPlusOneComesBackToE0) {
  struct alpha_case {
    int c0, c1, c2, c3;  // alpha = c0 + c1 i + c2 j + c3 k
    bool frob_fixes;     // kernel of alpha: frob(R) = R, else frob(R) = -R
  };
  const alpha_case cases[] = {{1, 0, 1, 0, false}, {1, 0, -1, 0, true}};
  for (const alpha_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c0 << " + " << c.c2 << " j");
    Elem alpha;
    ASSERT_TRUE(quat_elem_set_si(alpha.v, 1, c.c0, c.c1, c.c2, c.c3));
    Ideal I2, I3;
    ASSERT_TRUE(quat_left_ideal_create(I2.v, alpha.v, TORSION_PLUS_2POWER));
    ASSERT_TRUE(quat_left_ideal_create(I3.v, alpha.v, TORSION_PLUS_3POWER));

    ec_curve_t E;
    ec_point_t K3, unused;
    ASSERT_TRUE(quat_left_ideal_isogeny(E, K3, nullptr, 0, I3.v));
    // A point of order 13 in ker(alpha): x in GF(p) with x^3 + x a square in GF(p) or not.
    ec_curve_t E0;
    ec_curve_set_start(E0);
    Z cof;
    mpz_divexact_ui(cof.v, CHARACTERISTIC, 1);
    mpz_add_ui(cof.v, cof.v, 1);
    mpz_divexact_ui(cof.v, cof.v, 13);
    std::uint64_t cofw[4];
    words_of(cofw, cof.v);
    ec_point_t K13;
    for (std::uint64_t x = 2;; x++) {
      Z v, pp;
      mpz_set_ui(v.v, x * x * x + x);
      const bool square = mpz_legendre(v.v, CHARACTERISTIC) == 1;
      if (square != c.frob_fixes) continue;
      ec_point_t R;
      fp2_set_small(R.x, x);
      fp2_set_one(R.z);
      ec_mul(K13, E0, cofw, R);
      if (!ec_is_zero(K13)) break;
    }

    ec_point_t pts[2] = {K3, K13};
    ASSERT_TRUE(quat_left_ideal_isogeny(E, unused, pts, 2, I2.v));
    ec_curve_a24_t A24, B;
    ec_curve_to_A24(A24, E);
    ASSERT_TRUE(isogeny_chain_3(B, &pts[1], 1, A24, pts[0], 78));
    ASSERT_TRUE(kps_t_sized(13, pts[1], B));
    ec_curve_a24_t C;
    xisog_t_sized(C, B);
    ec_curve_t EC;
    ec_curve_from_A24(EC, C);
    EXPECT_TRUE(fp2_is_equal(j_of(EC), j_1728()));
  }
}

// Against PARI (tools/oracle/ideal_isogeny_vectors.gp): for I = O0 alpha + O0 l^e, the kernel's
// canonical pair and point from alpha's action on full points, the codomain's j from a chain of
// ellisogeny steps.
TEST(QuatIdealIsogeny, MatchesPari) {
  const std::vector<test::vector_block> blocks =
      test::blocks_of_kind(test::read_blocks(ISO254_IDEAL_ISOGENY_VECTORS), "ideal");
  ASSERT_FALSE(blocks.empty());
  for (const test::vector_block& v : blocks) {
    const int ell = std::stoi(v.at("torsion")), e = std::stoi(v.at("e"));
    SCOPED_TRACE(testing::Message() << ell << "^" << e << ", a = " << v.at("a"));
    Z c[4], two(2L), N, ka, kb;
    const char* keys[4] = {"a", "b", "c", "d"};
    for (int r = 0; r < 4; r++) ASSERT_EQ(mpz_set_str(c[r].v, v.at(keys[r]).c_str(), 0), 0);
    Elem alpha;
    ASSERT_TRUE(quat_elem_set(alpha.v, two.v, c[0].v, c[1].v, c[2].v, c[3].v));
    mpz_ui_pow_ui(N.v, static_cast<unsigned long>(ell), static_cast<unsigned long>(e));
    Ideal I;
    ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, N.v));
    int l = 0, n = 0;
    ASSERT_TRUE(quat_left_ideal_kernel(ka.v, kb.v, l, n, I.v));
    EXPECT_EQ(l, ell);
    EXPECT_EQ(n, e);
    EXPECT_EQ(mpz_cmp(ka.v, Z(v.at("ka").c_str()).v), 0);
    EXPECT_EQ(mpz_cmp(kb.v, Z(v.at("kb").c_str()).v), 0);
    ec_curve_t E;
    ec_point_t K;
    ASSERT_TRUE(quat_left_ideal_isogeny(E, K, nullptr, 0, I.v));
    ec_point_t want;
    fp2_t one;
    fp2_set_one(one);
    want.x = test::parse_fp2(v.at("K"));
    want.z = one;
    EXPECT_TRUE(same_point(K, want));
    EXPECT_EQ(isotest::hex_of(j_of(E)), v.at("j"));
  }
}

// I ~ I i (i a unit of O0): the same norm, in general another ideal, the same codomain up to
// isomorphism.
TEST(QuatIdealIsogeny, EquivalentIdealsHaveEqualJ) {
  for (const kernel_case& c : kKernels) {
    SCOPED_TRACE(testing::Message() << c.ell << "^" << c.e << " (" << c.a << ", " << c.b << ")");
    Z a(c.a), b(c.b);
    Ideal I, J;
    ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, a.v, b.v, c.ell, c.e));
    Elem unit;
    ASSERT_TRUE(quat_elem_set_si(unit.v, 1, 0, 1, 0, 0));
    ASSERT_TRUE(quat_left_ideal_mul_elem(J.v, I.v, unit.v));
    ec_curve_t EI, EJ;
    ec_point_t K;
    ASSERT_TRUE(quat_left_ideal_isogeny(EI, K, nullptr, 0, I.v));
    ASSERT_TRUE(quat_left_ideal_isogeny(EJ, K, nullptr, 0, J.v));
    EXPECT_TRUE(fp2_is_equal(j_of(EI), j_of(EJ)));
  }
}

// For K of order 2^(a + b) and I = I(K): I_a = I + 2^a O0 is the ideal of [2^b]K, I = I_a J with
// J = conj(I_a) I / 2^a, and the codomains of I_a and I are those of the chain of [2^b]K and of
// that chain followed by the chain of the image of K.
TEST(QuatIdealIsogeny, ProductMatchesComposedChains) {
  struct split_case {
    int a, b;
    const char* k;
  };
  const split_case cases[] = {{60, 66, "0x3a5c7e9b1d2f4a6c8e0b2d4f6a8c0e1"},
                              {3, 100, "0x1234567890abcdef1234567890abcd"},
                              {125, 1, "0x2468ace13579bdf02468ace13579bd"}};
  for (const split_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "2^" << c.a << " * 2^" << c.b);
    const int e = c.a + c.b;
    Z one(1L), k(c.k), Na;
    mpz_ui_pow_ui(Na.v, 2, static_cast<unsigned long>(c.a));
    Ideal I, Ia, prod;
    ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, one.v, k.v, 2, e));

    quat_lattice_t O0, L, J;
    quat_lattice_init(O0);
    quat_lattice_init(L);
    quat_lattice_init(J);
    quat_lattice_O0(O0);
    mpq_t s;
    mpq_init(s);
    mpq_set_z(s, Na.v);
    ASSERT_TRUE(quat_lattice_scalar_mul(L, s, O0));
    quat_lattice_add(L, L, I.v.lattice);
    ASSERT_TRUE(quat_left_ideal_from_lattice(Ia.v, L));
    Z ka, kb, km;
    int ell = 0, ea = 0;
    ASSERT_TRUE(quat_left_ideal_kernel(ka.v, kb.v, ell, ea, Ia.v));
    mpz_mod(km.v, k.v, Na.v);
    EXPECT_EQ(ea, c.a);
    EXPECT_EQ(mpz_cmp_ui(ka.v, 1), 0);
    EXPECT_EQ(mpz_cmp(kb.v, km.v), 0);

    quat_lattice_conj(J, Ia.v.lattice);
    quat_lattice_mul(J, J, I.v.lattice);
    mpq_inv(s, s);
    ASSERT_TRUE(quat_lattice_scalar_mul(J, s, J));
    ASSERT_TRUE(quat_left_ideal_mul(prod.v, Ia.v, J));
    EXPECT_TRUE(quat_left_ideal_equal(prod.v, I.v));

    ec_point_t K = kernel_point(2, e, one.v, k.v);
    const ec_point_t Ka = isotest::mul_pow(K, 2, c.b, isotest::start_curve());
    ec_curve_a24_t E1, E2;
    ASSERT_TRUE(isogeny_chain_2(E1, &K, 1, isotest::start_curve(), Ka, c.a));
    ASSERT_TRUE(isogeny_chain_2(E2, nullptr, 0, E1, K, c.b));
    ec_curve_t EI, EIa;
    ec_point_t unused;
    ASSERT_TRUE(quat_left_ideal_isogeny(EI, unused, nullptr, 0, I.v));
    ASSERT_TRUE(quat_left_ideal_isogeny(EIa, unused, nullptr, 0, Ia.v));
    EXPECT_TRUE(fp2_is_equal(j_of(EIa), isotest::j_of(E1)));
    EXPECT_TRUE(fp2_is_equal(j_of(EI), isotest::j_of(E2)));
    mpq_clear(s);
    quat_lattice_finalize(J);
    quat_lattice_finalize(L);
    quat_lattice_finalize(O0);
  }
}

// The ideal of norm 2 with kernel (0, 0) = [2^125]Q goes through 1 + i: codomain E0, (0, 0) to
// infinity, the other points of order 2 to (0, 0).
TEST(QuatIdealIsogeny, KernelZeroZeroIsOnePlusI) {
  Z zero(0L), one(1L);
  Ideal I;
  ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, zero.v, one.v, 2, 1));
  const ec_point_t P2 = kernel_point(2, 1, one.v, zero.v), Q2 = kernel_point(2, 1, zero.v, one.v),
                   PQ2 = kernel_point(2, 1, one.v, one.v);
  ec_point_t pts[3] = {P2, Q2, PQ2};
  ec_curve_t E;
  ec_point_t K;
  ASSERT_TRUE(quat_left_ideal_isogeny(E, K, pts, 3, I.v));
  EXPECT_TRUE(fp2_is_zero(K.x) && !fp2_is_zero(K.z));
  EXPECT_TRUE(same_point(K, Q2));
  EXPECT_TRUE(fp2_is_equal(j_of(E), j_1728()));
  EXPECT_TRUE(fp2_is_zero(pts[0].x) && !fp2_is_zero(pts[0].z));
  EXPECT_TRUE(ec_is_zero(pts[1]));
  EXPECT_TRUE(fp2_is_zero(pts[2].x) && !fp2_is_zero(pts[2].z));
}

// Ideals outside the range: not of prime-power norm, the norm 1, too large an exponent (cyclic
// or not), not cyclic, not integral. Every routine refuses and writes nothing.
TEST(QuatIdealIsogeny, RefusesBadIdeals) {
  struct bad_ideal {
    const char* name;
    bool (*make)(quat_left_ideal_t& I);
  };
  // alpha O0 + N O0 for alpha = 1 + j (norm p + 1) or for an alpha of norm l^e m from
  // quat_represent_integer; s * (an ideal I(K) of norm l^e).
  static auto of_one_plus_j = [](quat_left_ideal_t& I, unsigned long N) {
    Elem alpha;
    Z n(static_cast<long>(N));
    return quat_elem_set_si(alpha.v, 1, 1, 0, 1, 0) && quat_left_ideal_create(I, alpha.v, n.v);
  };
  static auto of_norm = [](quat_left_ideal_t& I, unsigned long ell, unsigned long e) {
    Z N, m("0x1c3b5a79e8d7f6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9");
    mpz_ui_pow_ui(N.v, ell, e);
    mpz_mul(m.v, m.v, N.v);
    Elem alpha;
    int tries = 0;
    return quat_represent_integer(alpha.v, tries, m.v, 1, QUAT_REPRESENT_INTEGER_TRIES) &&
           quat_left_ideal_create(I, alpha.v, N.v);
  };
  static auto scaled = [](quat_left_ideal_t& I, int ell, int e, long num, long den) {
    Z one(1L), k(5L);
    Ideal J;
    mpq_t s;
    mpq_init(s);
    mpq_set_si(s, num, static_cast<unsigned long>(den));
    quat_lattice_t L;
    quat_lattice_init(L);
    const bool ok = quat_left_ideal_from_kernel(J.v, one.v, k.v, ell, e) &&
                    quat_lattice_scalar_mul(L, s, J.v.lattice) && quat_left_ideal_from_lattice(I, L);
    quat_lattice_finalize(L);
    mpq_clear(s);
    return ok;
  };
  const bad_ideal cases[] = {
      {"O0 (norm 1)", [](quat_left_ideal_t&) { return true; }},
      {"norm 6", [](quat_left_ideal_t& I) { return of_one_plus_j(I, 6); }},
      {"norm 13", [](quat_left_ideal_t& I) { return of_one_plus_j(I, 13); }},
      {"norm 2^127, cyclic", [](quat_left_ideal_t& I) { return of_norm(I, 2, 127); }},
      {"norm 3^79, cyclic", [](quat_left_ideal_t& I) { return of_norm(I, 3, 79); }},
      {"2 I(K), norm 2^7", [](quat_left_ideal_t& I) { return scaled(I, 2, 5, 2, 1); }},
      {"3 I(K), norm 3^6", [](quat_left_ideal_t& I) { return scaled(I, 3, 4, 3, 1); }},
      {"2 O0, norm 4", [](quat_left_ideal_t& I) {
         quat_lattice_t L;
         quat_lattice_init(L);
         quat_lattice_O0(L);
         mpq_t two;
         mpq_init(two);
         mpq_set_ui(two, 2, 1);
         const bool ok = quat_lattice_scalar_mul(L, two, L) && quat_left_ideal_from_lattice(I, L);
         mpq_clear(two);
         quat_lattice_finalize(L);
         return ok;
       }},
      {"I(K) / 2, norm 2^8, not integral", [](quat_left_ideal_t& I) { return scaled(I, 2, 10, 1, 2); }},
      {"I(K) / 3, norm 3^3, not integral", [](quat_left_ideal_t& I) { return scaled(I, 3, 5, 1, 3); }},
  };
  for (const bad_ideal& c : cases) {
    SCOPED_TRACE(c.name);
    Ideal I;
    ASSERT_TRUE(c.make(I.v));
    Z a(7L), b(8L);
    int ell = -1, e = -1;
    EXPECT_FALSE(quat_left_ideal_kernel(a.v, b.v, ell, e, I.v));
    EXPECT_EQ(mpz_cmp_ui(a.v, 7), 0);
    EXPECT_EQ(mpz_cmp_ui(b.v, 8), 0);
    EXPECT_EQ(ell, -1);
    EXPECT_EQ(e, -1);
    ec_curve_t E, E_keep;
    ec_curve_set_start(E);
    E_keep = E;
    ec_point_t K{}, pt{};
    fp2_set_small(K.x, 3);
    fp2_set_small(pt.x, 4);
    const ec_point_t K_keep = K, pt_keep = pt;
    EXPECT_FALSE(quat_left_ideal_isogeny(E, K, &pt, 1, I.v));
    EXPECT_TRUE(fp2_is_equal(E.A, E_keep.A) && fp2_is_equal(E.C, E_keep.C));
    EXPECT_TRUE(fp2_is_equal(K.x, K_keep.x) && fp2_is_equal(K.z, K_keep.z));
    EXPECT_TRUE(fp2_is_equal(pt.x, pt_keep.x) && fp2_is_equal(pt.z, pt_keep.z));
  }
}

TEST(QuatIdealIsogeny, RefusesBadKernels) {
  struct bad_kernel {
    int ell, e;
    long a, b;
  };
  const bad_kernel cases[] = {{5, 1, 1, 0}, {2, 0, 1, 0}, {2, 127, 1, 0}, {3, 0, 1, 0},
                              {3, 79, 1, 0}, {2, 5, 2, 4},  {2, 3, 0, 0},   {3, 4, 3, -6}};
  for (const bad_kernel& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ell << "^" << c.e << " (" << c.a << ", " << c.b << ")");
    Z a(c.a), b(c.b);
    Ideal I, keep;
    EXPECT_FALSE(quat_left_ideal_from_kernel(I.v, a.v, b.v, c.ell, c.e));
    EXPECT_TRUE(quat_left_ideal_equal(I.v, keep.v));
  }
  Z one(1L);
  Ideal I;
  ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, one.v, one.v, 2, 4));
  ec_curve_t E;
  ec_point_t K;
  EXPECT_FALSE(quat_left_ideal_isogeny(E, K, nullptr, -1, I.v));
}

}  // namespace
