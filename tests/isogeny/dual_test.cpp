// Chains with the kernel of the dual and the pushed basis. Identities, independent of the chain's
// own formulas: the chain of the dual kernel ends on a model of the domain (the isomorphism routine
// finds it) and, composed with that isomorphism, equals [2^e] (or [3^e]) on random points of the
// curve and of its twist; the dual kernel has exact order 2^e. The full push: a 3^e chain carries
// the basis of E[2^126] to a basis of the codomain's, whose matrix on the codomain's canonical
// basis predicts the image of every combination (and the same for a 2^e chain and E[3^78]).
// Refusals write nothing.
#include <iso254/isogeny/dual.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <iso254/ec/basis.hpp>
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/isomorphism.hpp>
#include <iso254/ec/matrix.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/ec/validation.hpp>
#include <iso254/isogeny/chain.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

using dual_fn = bool (*)(ec_curve_a24_t&, ec_basis_t&, ec_point_t&, ec_point_t*, int,
                         const ec_curve_a24_t&, const ec_basis_t&, const std::uint64_t*, int);
using chain_fn = bool (*)(ec_curve_a24_t&, ec_point_t*, int, const ec_curve_a24_t&,
                          const ec_point_t&, int);
using basis_fn = bool (*)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_a24_t&);

struct kind {
  const char* name;
  std::uint64_t ell;
  int max_e;
  dual_fn dual;
  chain_fn chain;
  basis_fn basis;
  std::vector<int> exponents;
};

const kind kKinds[] = {
    {"2^e", 2, 126, isogeny_chain_2_dual, isogeny_chain_2, ec_basis_2_vartime, {1, 2, 3, 8, 63, 125, 126}},
    {"3^e", 3, 78, isogeny_chain_3_dual, isogeny_chain_3, ec_basis_3_vartime, {1, 2, 5, 40, 77, 78}},
};

ec_curve_t curve_of(const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  return E;
}

// E0 and y^2 = x^3 + 6x^2 + x, in A24 form.
std::vector<ec_curve_a24_t> domains() {
  fp2_t six;
  fp2_set_small(six, 6);
  ec_curve_a24_t E6;
  ec_curve_to_A24(E6, ec_curve_t{six, one()});
  return {start_curve(), E6};
}

// Random points of the x-line: some of the curve, some of the twist.
std::vector<ec_point_t> random_points(std::mt19937_64& gen, int n) {
  std::vector<ec_point_t> out;
  for (int i = 0; i < n; i++) {
    fp2_t x;
    for (auto& w : x.re.limb) w = gen();
    for (auto& w : x.im.limb) w = gen();
    fp2_tomont(x, x);
    out.push_back({x, one()});
  }
  return out;
}

TEST(IsogenyDual, DualComposesToMultiplication) {
  std::mt19937_64 gen(0xd0a1);
  for (const kind& t : kKinds)
    for (const ec_curve_a24_t& A24 : domains())
      for (int e : t.exponents) {
        SCOPED_TRACE(testing::Message() << t.name << " e=" << e << " A=" << hex_of(affine_A(A24)));
        ec_basis_t B;
        ec_basis_hint_t hint;
        ASSERT_TRUE(t.basis(B, hint, A24));
        std::uint64_t k[4] = {gen(), gen(), gen(), gen() >> 8};
        std::vector<ec_point_t> pts = random_points(gen, 4), orig = pts;
        ec_curve_a24_t C;
        ec_basis_t image;
        ec_point_t Kd;
        ASSERT_TRUE(t.dual(C, image, Kd, pts.data(), 4, A24, B, k, e));
        EXPECT_TRUE(has_order(Kd, {{t.ell, e}}, C));

        ec_curve_a24_t D;
        if (!t.chain(D, pts.data(), 4, C, Kd, e)) {
          // Only a kernel (0 : 1) of degree 2, which has no Montgomery quotient here.
          EXPECT_TRUE(t.ell == 2 && e == 1 && fp2_is_zero(Kd.x));
          continue;
        }
        ec_isom_t iso;
        ASSERT_TRUE(ec_isomorphism_vartime(iso, curve_of(D), curve_of(A24)));
        // On E0 the isomorphism is found up to iota: one of the two makes dual o phi = [l^e].
        bool plain = true, with_iota = true;
        for (std::size_t m = 0; m < pts.size(); m++) {
          ec_point_t R, Ri, want = mul_pow(orig[m], t.ell, e, A24);
          ec_isom_apply(R, iso, pts[m]);
          ec_endo_iota(Ri, R);
          plain = plain && same_point(R, want);
          with_iota = with_iota && same_point(Ri, want);
        }
        EXPECT_TRUE(plain || (with_iota && fp2_is_zero(affine_A(A24))));
      }
}

// phi on the torsion of the other prime: the pushed basis of E[N] and its matrix M on the
// codomain's canonical basis give x(phi([x]P + [y]Q)) as x([u]P' + [v]Q'), (u, v) = M (x, y).
TEST(IsogenyDual, FullPushMatchesItsMatrix) {
  std::mt19937_64 gen(0xf011);
  struct push {
    const kind& chain;
    void (*load)(ec_basis_t&);  // the basis pushed (of the other prime)
    basis_fn codomain_basis;
    bool (*matrix)(ec_matrix_t&, const ec_basis_t&, const ec_basis_t&, const ec_curve_t&);
    void (*apply)(std::uint64_t*, std::uint64_t*, const ec_matrix_t&, const std::uint64_t*,
                  const std::uint64_t*);
    int e;
  };
  const push pushes[] = {
      {kKinds[1], ec_basis_load_2_torsion, ec_basis_2_vartime, ec_basis_matrix_2_vartime, ec_endo_apply_2, 78},
      {kKinds[1], ec_basis_load_2_torsion, ec_basis_2_vartime, ec_basis_matrix_2_vartime, ec_endo_apply_2, 9},
      {kKinds[0], ec_basis_load_3_torsion, ec_basis_3_vartime, ec_basis_matrix_3_vartime, ec_endo_apply_3, 126},
      {kKinds[0], ec_basis_load_2_torsion, ec_basis_2_vartime, ec_basis_matrix_2_vartime, ec_endo_apply_2, 100},
  };
  const ec_curve_a24_t A24 = start_curve();
  const ec_curve_t E0 = curve_of(A24);
  for (const push& u : pushes) {
    SCOPED_TRACE(testing::Message() << u.chain.name << " e=" << u.e);
    ec_basis_t B, other;
    ec_basis_hint_t hint;
    ASSERT_TRUE(u.chain.basis(B, hint, A24));
    u.load(other);
    std::uint64_t k[4] = {gen(), gen(), 0, 0}, x[4] = {gen(), gen(), gen(), gen()},
                  y[4] = {gen(), gen(), gen(), gen()};
    ec_point_t pts[4] = {other.P, other.Q, other.PQ, {}};
    ec_biscalar_mul(pts[3], E0, x, y, other);
    ec_curve_a24_t C;
    ec_basis_t image;
    ec_point_t Kd;
    ASSERT_TRUE(u.chain.dual(C, image, Kd, pts, 4, A24, B, k, u.e));
    const ec_curve_t EC = curve_of(C);
    ec_basis_t canonical;
    ASSERT_TRUE(u.codomain_basis(canonical, hint, C));
    ec_matrix_t M;
    ASSERT_TRUE(u.matrix(M, ec_basis_t{pts[0], pts[1], pts[2]}, canonical, EC));
    std::uint64_t s[4], v[4];
    u.apply(s, v, M, x, y);
    ec_point_t R;
    ec_biscalar_mul(R, EC, s, v, canonical);
    EXPECT_TRUE(same_point(R, pts[3]));
  }
}

TEST(IsogenyDual, RefusalsWriteNothing) {
  const ec_curve_a24_t A24 = start_curve();
  ec_basis_t B2, B3, dependent;
  ec_basis_load_2_torsion(B2);
  ec_basis_load_3_torsion(B3);
  dependent = {B2.P, B2.P, {one(), fp2_t{}}};  // Q = P: the kernel P + [k]Q is not of order 2^e
  const std::uint64_t k[4] = {5, 0, 0, 0};
  struct refusal {
    const kind& t;
    const ec_basis_t& B;
    int n, e;
  };
  const refusal cases[] = {
      {kKinds[0], B2, 1, 0}, {kKinds[0], B2, 1, 127}, {kKinds[0], B2, -1, 5},
      {kKinds[0], B2, ISOGENY_DUAL_MAX_POINTS + 1, 5}, {kKinds[0], dependent, 1, 126},
      {kKinds[0], B3, 1, 10}, {kKinds[1], B3, 1, 79}, {kKinds[1], B2, 1, 10},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t.name << " n=" << c.n << " e=" << c.e);
    ec_curve_a24_t C;
    ec_basis_t image;
    ec_point_t Kd;
    std::vector<ec_point_t> pts(ISOGENY_DUAL_MAX_POINTS + 1, B2.P);
    std::memset(&C, 0x41, sizeof C);
    std::memset(&image, 0x42, sizeof image);
    std::memset(&Kd, 0x43, sizeof Kd);
    const ec_curve_a24_t C0 = C;
    const ec_basis_t image0 = image;
    const ec_point_t Kd0 = Kd;
    EXPECT_FALSE(c.t.dual(C, image, Kd, pts.data(), c.n, A24, c.B, k, c.e));
    EXPECT_EQ(0, std::memcmp(&C, &C0, sizeof C));
    EXPECT_EQ(0, std::memcmp(&image, &image0, sizeof image));
    EXPECT_EQ(0, std::memcmp(&Kd, &Kd0, sizeof Kd));
    EXPECT_TRUE(same_point(pts[0], B2.P));
  }
}

}  // namespace
