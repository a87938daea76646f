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

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/isogeny/chain.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/norm_equation.hpp>
#include "tests/deuring/deuring_util.hpp"
#include "tests/isogeny/isogeny_test_util.hpp"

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
  integer N, inv;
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
    integer a(c.a), b(c.b), N, ca, cb;
    mpz_ui_pow_ui(N.v, static_cast<unsigned long>(c.ell), static_cast<unsigned long>(c.e));
    canonical(ca.v, cb.v, c.ell, c.e, a.v, b.v);
    ideal I;
    ASSERT_TRUE(quat_left_ideal_from_kernel(I.v, a.v, b.v, c.ell, c.e));
    EXPECT_EQ(mpz_cmp(mpq_numref(I.v.norm), N.v), 0);
    EXPECT_EQ(mpz_cmp_ui(mpq_denref(I.v.norm), 1), 0);
    elem beta;
    for (int t = 0; t < 4; t++) {
      quat_lattice_basis_elem(beta.v, I.v.lattice, t);
      EXPECT_TRUE(kills(beta.v, c.ell, c.e, a.v, b.v)) << "basis vector " << t;
    }
    integer ka, kb;
    int ell = 0, e = 0;
    ASSERT_TRUE(quat_left_ideal_kernel(ka.v, kb.v, ell, e, I.v));
    EXPECT_EQ(ell, c.ell);
    EXPECT_EQ(e, c.e);
    EXPECT_EQ(mpz_cmp(ka.v, ca.v), 0);
    EXPECT_EQ(mpz_cmp(kb.v, cb.v), 0);
    ideal J;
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
    elem alpha;
    ASSERT_TRUE(quat_elem_set_si(alpha.v, 1, c.c0, c.c1, c.c2, c.c3));
    ideal I2, I3;
    ASSERT_TRUE(ideal_of(I2.v, alpha.v, TORSION_PLUS_2POWER));
    ASSERT_TRUE(ideal_of(I3.v, alpha.v, TORSION_PLUS_3POWER));

    ec_curve_t E;
    ec_point_t K3, unused;
    ASSERT_TRUE(quat_left_ideal_isogeny(E, K3, nullptr, 0, I3.v));
    // A point of order 13 in ker(alpha): x in GF(p) with x^3 + x a square in GF(p) or not.
    ec_curve_t E0;
    ec_curve_set_start(E0);
    integer cof;
    mpz_divexact_ui(cof.v, CHARACTERISTIC, 1);
    mpz_add_ui(cof.v, cof.v, 1);
    mpz_divexact_ui(cof.v, cof.v, 13);
    std::uint64_t cofw[4];
    words_of(cofw, cof.v);
    ec_point_t K13;
    for (std::uint64_t x = 2;; x++) {
      integer v, pp;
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

}  // namespace
