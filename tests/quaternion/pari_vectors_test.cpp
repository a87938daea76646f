// The quaternion routines against PARI/GP (tools/oracle/quaternion_vectors.gp): products, reduced
// norms and traces of elements (algmul, algnorm, algtrace), Hermite normal forms (mathnf), the
// ideals O0 alpha + O0 N with their norms and least norms (qfminim), and lattice products.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <iso254/quaternion/reduction.hpp>

#include "tests/quaternion/quat_fixture.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

// Splits on runs of whitespace, so empty or blank text gives an empty vector. The size checks in
// the parsers below rely on this to reject short records.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Base 0 lets GMP choose the radix from the prefix: "0x10" reads as 16, "10" as ten, "010" as 8. A
// failed ASSERT returns only from this helper, so the calling test is marked failed but keeps
// running.
void parse_int(mpz_ptr r, const std::string& w) {
  ASSERT_EQ(mpz_set_str(r, w.c_str(), 0), 0) << w;
}

void parse_elem(quat_elem_t& x, const std::string& text) {
  const auto w = words(text);
  ASSERT_EQ(w.size(), 5u) << text;
  parse_int(x.denom, w[0]);
  for (int n = 0; n < 4; n++) parse_int(x.coord[n], w[n + 1]);
}

// Numerator and denominator are stored as written, with no mpq_canonicalize. mpq_equal compares
// canonical forms, so the file must give lowest terms with a positive denominator: "2 4" would not
// equal 1/2.
void parse_rat(ibq_t& q, const std::string& text) {
  const auto w = words(text);
  ASSERT_EQ(w.size(), 2u) << text;
  parse_int(mpq_numref(q), w[0]);
  parse_int(mpq_denref(q), w[1]);
}

// Eleven words: the denominator, then the ten entries on and above the diagonal, row by row. Row 0
// takes words 1 to 4, row 1 words 5 to 7, row 2 words 8 and 9, row 3 word 10.
void parse_lattice(quat_lattice_t& L, const std::string& text) {
  const auto w = words(text);
  ASSERT_EQ(w.size(), 11u) << text;
  parse_int(L.denom, w[0]);
  std::size_t n = 1;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      // n advances only here, since the zeros below the diagonal have no word in the file.
      if (c >= r)
        parse_int(L.basis[r][c], w[n++]);
      else
        ibz_set(L.basis[r][c], 0);
    }
}

// Records as written, compared field by field (both sides are normal forms).
bool same_elem(const quat_elem_t& x, const quat_elem_t& y) {
  bool same = ibz_cmp(x.denom, y.denom) == 0;
  for (int n = 0; n < 4; n++) same = same && ibz_cmp(x.coord[n], y.coord[n]) == 0;
  return same;
}

class QuatPari : public ::testing::Test {
 protected:
  // The file is read once for the whole suite, and the tests only read the shared blocks.
  static void SetUpTestSuite() { blocks_ = read_blocks(ISO254_QUATERNION_VECTORS); }
  static std::vector<vector_block> blocks_;
};
std::vector<vector_block> QuatPari::blocks_;

TEST_F(QuatPari, ElementProductsNormsAndTraces) {
  const auto blocks = blocks_of_kind(blocks_, "elem");
  // Without a minimum count, an empty or unreadable file would leave the loop with nothing to
  // compare.
  ASSERT_GE(blocks.size(), 8u);
  for (const auto& b : blocks) {
    Elem x, y, xy, got;
    Q nrd, trd, n, t;
    parse_elem(x.v, b.at("x"));
    parse_elem(y.v, b.at("y"));
    parse_elem(xy.v, b.at("xy"));
    parse_rat(nrd.v, b.at("nrd"));
    parse_rat(trd.v, b.at("trd"));
    // The order of the factors matters, as quaternions do not commute.
    quat_elem_mul(got.v, x.v, y.v);
    EXPECT_TRUE(same_elem(got.v, xy.v)) << b.at("x");
    quat_elem_norm(n.v, x.v);
    quat_elem_trace(t.v, x.v);
    EXPECT_TRUE(n == nrd);
    EXPECT_TRUE(t == trd);
  }
}

TEST_F(QuatPari, HermiteNormalForms) {
  const auto blocks = blocks_of_kind(blocks_, "hnf");
  ASSERT_GE(blocks.size(), 5u);
  for (const auto& b : blocks) {
    const std::size_t cols = std::stoul(b.at("cols"));
    const auto w = words(b.at("matrix"));
    ASSERT_EQ(w.size(), 4 * cols);
    // Sized up front because Z can be neither copied nor moved.
    std::vector<Z> entries(4 * cols);
    std::vector<__mpz_struct> packed;
    for (std::size_t n = 0; n < w.size(); n++) {
      parse_int(entries[n].v, w[n]);
      // A shallow copy that shares its limbs with entries[n], which stays the owner. It must
      // follow the parse, which may reallocate the limbs, and packed must never be cleared.
      packed.push_back(*entries[n].v);
    }
    Z denom;
    parse_int(denom.v, b.at("denom"));
    Lattice got, want;
    parse_lattice(want.v, b.at("lattice"));
    ASSERT_TRUE(quat_lattice_from_matrix(got.v, denom.v,
                                         reinterpret_cast<const ibz_t*>(packed.data()), cols));
    EXPECT_TRUE(quat_lattice_equal(got.v, want.v)) << b.at("lattice");
  }
}

TEST_F(QuatPari, IdealsNormsLeastNormsAndProducts) {
  const auto blocks = blocks_of_kind(blocks_, "ideal");
  ASSERT_GE(blocks.size(), 3u);
  for (const auto& b : blocks) {
    Elem alpha, alpha2, x;
    Z N, N2;
    parse_elem(alpha.v, b.at("alpha"));
    parse_elem(alpha2.v, b.at("alpha2"));
    parse_int(N.v, b.at("N"));
    parse_int(N2.v, b.at("N2"));
    Lattice want, want2, product, got;
    parse_lattice(want.v, b.at("lattice"));
    parse_lattice(want2.v, b.at("lattice2"));
    parse_lattice(product.v, b.at("product"));
    Q norm, min, least;
    parse_rat(norm.v, b.at("norm"));
    parse_rat(min.v, b.at("min"));
    Ideal I, I2;
    ASSERT_TRUE(quat_left_ideal_create(I.v, alpha.v, N.v));
    ASSERT_TRUE(quat_left_ideal_create(I2.v, alpha2.v, N2.v));
    EXPECT_TRUE(quat_lattice_equal(I.v.lattice, want.v));
    EXPECT_TRUE(quat_lattice_equal(I2.v.lattice, want2.v));
    EXPECT_TRUE(mpq_equal(I.v.norm, norm.v));
    // Only the norm is compared: x and -x have the same norm, so the shortest element is not
    // unique.
    quat_lattice_least_norm(x.v, least.v, I.v.lattice);
    EXPECT_TRUE(least == min) << least.str() << " vs " << min.str();
    // The expected product is conj(I) I2, in that order; got is both an operand and the
    // destination of the multiplication.
    quat_lattice_conj(got.v, I.v.lattice);
    quat_lattice_mul(got.v, got.v, I2.v.lattice);
    EXPECT_TRUE(quat_lattice_equal(got.v, product.v));
  }
}

}  // namespace
