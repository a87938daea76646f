// E0's endomorphisms against PARI/GP (tests/vectors/endomorphisms.txt, made by
// tools/oracle/endomorphism_vectors.gp, which evaluates each alpha on full points, halves over
// GF(p^4) included, and reads matrices off by logarithms): matrices, images of the bases and of
// points, iota and frob, kernels, refusals. Identities: the shipped matrices against the x-only
// formulas of iota and frob; alpha o conj(alpha) = [norm]; the ibz_t form against the word form.
#include <iso254/ec/endomorphisms.hpp>

#include <gtest/gtest.h>
#include <gmp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <iso254/ec/endomorphisms_ibz.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include "ec_reference.hpp"
#include "tests/support/vector_file.hpp"

using namespace iso254;
using iso254::test::hex_words;
using iso254::test::parse_fp2;
using iso254::test::read_blocks;
using iso254::test::vector_block;

namespace {

const std::vector<vector_block>& blocks() {
  static const std::vector<vector_block> b = read_blocks(ISO254_ENDOMORPHISM_VECTORS);
  return b;
}

std::vector<vector_block> blocks_of(const std::string& kind) { return test::blocks_of_kind(blocks(), kind); }

// The two torsions under one interface.
struct torsion {
  const char* name;
  bool (*matrix)(ec_matrix_t&, const ec_endo_t&);
  void (*apply)(std::uint64_t*, std::uint64_t*, const ec_matrix_t&, const std::uint64_t*,
                const std::uint64_t*);
  void (*eval)(ec_point_t&, const ec_matrix_t&, const std::uint64_t*, const std::uint64_t*);
  void (*image)(ec_basis_t&, const ec_matrix_t&);
  bool (*kernel)(ec_point_t&, const ec_matrix_t&, int);
  void (*load)(ec_basis_t&);
  const ec_endo_basis_matrices_t* gens;
  const char* modulus;  // decimal
  int max_e;
};

const torsion kTorsions[] = {
    {"2", ec_endo_matrix_2, ec_endo_apply_2, ec_endo_eval_2, ec_endo_image_basis_2,
     ec_endo_kernel_2, ec_basis_load_2_torsion, &EC_ENDO_E0_2,
     "85070591730234615865843651857942052864", 126},
    {"3", ec_endo_matrix_3, ec_endo_apply_3, ec_endo_eval_3, ec_endo_image_basis_3,
     ec_endo_kernel_3, ec_basis_load_3_torsion, &EC_ENDO_E0_3,
     "16423203268260658146231467800709255289", 78},
};

const torsion& torsion_of(const vector_block& b) {
  return b.at("torsion") == "2" ? kTorsions[0] : kTorsions[1];
}

// w = z mod 2^(64 EC_ENDO_WORDS): the two's-complement words of z (in the word range).
void to_signed_words(std::uint64_t w[EC_ENDO_WORDS], const mpz_t z) {
  mpz_t r;
  mpz_init(r);
  mpz_fdiv_r_2exp(r, z, 64 * EC_ENDO_WORDS);
  std::memset(w, 0, 8 * EC_ENDO_WORDS);
  mpz_export(w, nullptr, -1, 8, 0, 0, r);
  mpz_clear(r);
}

// A signed hexadecimal integer ("-0x..." or "0x...") as EC_ENDO_WORDS two's-complement words.
void signed_words(const std::string& text, std::uint64_t w[EC_ENDO_WORDS]) {
  const bool negative = text[0] == '-';
  mpz_t z;
  mpz_init_set_str(z, text.c_str() + (negative ? 3 : 2), 16);  // after "0x"
  if (negative) mpz_neg(z, z);
  to_signed_words(w, z);
  mpz_clear(z);
}

// w[0..3] = z mod m, for z = x n.
void mul_mod_words(std::uint64_t w[4], const std::uint64_t x[4], const mpz_t n, const mpz_t m) {
  mpz_t t;
  mpz_init(t);
  mpz_import(t, 4, -1, 8, 0, 0, x);
  mpz_mul(t, t, n);
  mpz_mod(t, t, m);
  std::memset(w, 0, 32);
  mpz_export(w, nullptr, -1, 8, 0, 0, t);
  mpz_clear(t);
}

ec_endo_t alpha_of(const vector_block& b) {
  ec_endo_t alpha;
  signed_words(b.at("a"), alpha.a);
  signed_words(b.at("b"), alpha.b);
  signed_words(b.at("c"), alpha.c);
  signed_words(b.at("d"), alpha.d);
  return alpha;
}

// x-coordinate "re im", or "inf".
bool same_x(const ec_point_t& R, const std::string& text) {
  if (text == "inf") return ec_is_zero(R);
  ec_point_t T;
  ec_point_from_x(T, parse_fp2(text));
  return ec_is_equal(R, T);
}

void scalar(const vector_block& b, const char* key, std::uint64_t w[4]) { hex_words(b.at(key), w); }

ec_matrix_t filled(std::uint64_t pattern) {
  ec_matrix_t M;
  std::memset(&M, static_cast<int>(pattern), sizeof M);
  return M;
}

TEST(Endomorphisms, MatchPari) {
  int tested = 0;
  for (const vector_block& b : blocks_of("alpha")) {
    if (b.at("in_O0") != "1") continue;
    const torsion& t = torsion_of(b);
    SCOPED_TRACE(testing::Message() << "torsion " << t.name << " a=" << b.at("a") << " b=" << b.at("b"));
    ec_matrix_t M;
    ASSERT_TRUE(t.matrix(M, alpha_of(b)));
    const char* keys[2][2] = {{"m00", "m01"}, {"m10", "m11"}};
    for (int r = 0; r < 2; r++)
      for (int c = 0; c < 2; c++) {
        std::uint64_t w[4];
        scalar(b, keys[r][c], w);
        EXPECT_EQ(0, std::memcmp(w, M.m[r][c], sizeof w)) << keys[r][c];
      }
    ec_basis_t B;
    t.image(B, M);
    EXPECT_TRUE(same_x(B.P, b.at("P")));
    EXPECT_TRUE(same_x(B.Q, b.at("Q")));
    EXPECT_TRUE(same_x(B.PQ, b.at("PQ")));
    std::uint64_t x[4], y[4];
    scalar(b, "x", x);
    scalar(b, "y", y);
    ec_point_t R;
    t.eval(R, M, x, y);
    EXPECT_TRUE(same_x(R, b.at("R")));

    // iota and frob by their formulas on S = [x]P + [y]Q.
    ec_basis_t B0;
    t.load(B0);
    ec_curve_t E0;
    ec_curve_set_start(E0);
    ec_point_t S;
    ec_biscalar_mul(S, E0, x, y, B0);
    ec_endo_iota(R, S);
    EXPECT_TRUE(same_x(R, b.at("iotaR")));
    ec_endo_frob(S, S);  // in place
    EXPECT_TRUE(same_x(S, b.at("frobR")));
    tested++;
  }
  EXPECT_GE(tested, 20);
}

TEST(Endomorphisms, RefusesElementsOutsideO0) {
  int tested = 0;
  for (const vector_block& b : blocks_of("alpha")) {
    if (b.at("in_O0") != "0") continue;
    const torsion& t = torsion_of(b);
    SCOPED_TRACE(testing::Message() << "torsion " << t.name << " a=" << b.at("a"));
    ec_matrix_t M = filled(0x5a), before = M;
    EXPECT_FALSE(t.matrix(M, alpha_of(b)));
    EXPECT_EQ(0, std::memcmp(&M, &before, sizeof M));
    tested++;
  }
  EXPECT_EQ(tested, 4);
}

TEST(Endomorphisms, KernelsMatchPari) {
  int cyclic = 0, refused = 0;
  for (const vector_block& b : blocks_of("kernel")) {
    const torsion& t = torsion_of(b);
    const int e = std::stoi(b.at("e"));
    SCOPED_TRACE(testing::Message() << "torsion " << t.name << " e=" << e << " a=" << b.at("a"));
    ec_matrix_t M;
    ASSERT_TRUE(t.matrix(M, alpha_of(b)));
    ec_point_t K;
    std::memset(&K, 0x33, sizeof K);
    const ec_point_t before = K;
    if (b.at("cyclic") == "1") {
      ASSERT_TRUE(t.kernel(K, M, e));
      EXPECT_TRUE(same_x(K, b.at("K")));
      cyclic++;
    } else {
      EXPECT_FALSE(t.kernel(K, M, e));
      EXPECT_EQ(0, std::memcmp(&K, &before, sizeof K));
      refused++;
    }
  }
  EXPECT_GE(cyclic, 8);
  EXPECT_GE(refused, 4);
}

TEST(Endomorphisms, KernelRefusesExponentsOutOfRange) {
  for (const torsion& t : kTorsions) {
    SCOPED_TRACE(t.name);
    ec_point_t K;
    for (int e : {0, -1, t.max_e + 1}) EXPECT_FALSE(t.kernel(K, t.gens->i, e)) << e;
  }
}

// iota, frob and iota o frob by their x-only formulas on the basis points, against the images by
// the shipped matrices: ties the PARI-derived constants to the formulas of this library.
TEST(Endomorphisms, MatricesOfIotaAndFrobMatchTheirFormulas) {
  for (const torsion& t : kTorsions) {
    SCOPED_TRACE(t.name);
    ec_basis_t B, Bi, Bj, Bk;
    t.load(B);
    t.image(Bi, t.gens->i);
    t.image(Bj, t.gens->j);
    t.image(Bk, t.gens->k);
    const ec_point_t* pts[3] = {&B.P, &B.Q, &B.PQ};
    const ec_point_t* imi[3] = {&Bi.P, &Bi.Q, &Bi.PQ};
    const ec_point_t* imj[3] = {&Bj.P, &Bj.Q, &Bj.PQ};
    const ec_point_t* imk[3] = {&Bk.P, &Bk.Q, &Bk.PQ};
    for (int n = 0; n < 3; n++) {
      ec_point_t R;
      ec_endo_iota(R, *pts[n]);
      EXPECT_TRUE(ec_is_equal(R, *imi[n])) << n;
      ec_endo_frob(R, *pts[n]);
      EXPECT_TRUE(ec_is_equal(R, *imj[n])) << n;
      ec_endo_iota(R, R);
      EXPECT_TRUE(ec_is_equal(R, *imk[n])) << n;
    }
  }
}

// Random elements (coordinates of up to 500 bits, both signs): conj(alpha) = (a - bi - cj - dk)/2
// is in O0 with alpha, and alpha o conj(alpha) = [n], n = (a^2 + b^2 + p (c^2 + d^2))/4, on the
// coefficients of random points. The ibz_t form gives the same matrices, for coordinates past the
// word range too (shifted by multiples of 2^128 3^78).
TEST(Endomorphisms, ConjugateComposesToTheNorm) {
  ec_test::Rng rng(0xc0);
  mpz_t coord[4], n, t, mod, L, pz;
  for (auto& z : coord) mpz_init(z);
  mpz_inits(n, t, mod, L, pz, nullptr);
  mpz_ui_pow_ui(L, 3, 78);
  mpz_mul_ui(pz, L, 13);
  mpz_mul_2exp(pz, pz, 126);
  mpz_sub_ui(pz, pz, 1);  // p
  mpz_mul_2exp(L, L, 128);
  for (const torsion& tor : kTorsions) {
    mpz_set_str(mod, tor.modulus, 10);
    for (int iter = 0; iter < 40; iter++) {
      SCOPED_TRACE(testing::Message() << tor.name << " iteration " << iter);
      const int bits = 1 + static_cast<int>(rng.word() % 500);
      ec_endo_t alpha, conj;
      for (int i = 0; i < 4; i++) {
        std::uint64_t w[8];
        for (auto& x : w) x = rng.word();
        mpz_import(coord[i], 8, -1, 8, 0, 0, w);
        mpz_fdiv_r_2exp(coord[i], coord[i], bits);
        if (rng.word() & 1) mpz_neg(coord[i], coord[i]);
      }
      // Parity: d and c follow a and b.
      if (mpz_odd_p(coord[0]) != mpz_odd_p(coord[3])) mpz_add_ui(coord[3], coord[3], 1);
      if (mpz_odd_p(coord[1]) != mpz_odd_p(coord[2])) mpz_add_ui(coord[2], coord[2], 1);
      std::uint64_t* words[4] = {alpha.a, alpha.b, alpha.c, alpha.d};
      std::uint64_t* cwords[4] = {conj.a, conj.b, conj.c, conj.d};
      for (int i = 0; i < 4; i++) {
        to_signed_words(words[i], coord[i]);
        mpz_neg(t, coord[i]);
        to_signed_words(cwords[i], i == 0 ? coord[i] : t);
      }
      ec_matrix_t Ma, Mc;
      ASSERT_TRUE(tor.matrix(Ma, alpha));
      ASSERT_TRUE(tor.matrix(Mc, conj));
      // n mod N.
      mpz_mul(n, coord[0], coord[0]);
      mpz_addmul(n, coord[1], coord[1]);
      mpz_mul(t, coord[2], coord[2]);
      mpz_addmul(t, coord[3], coord[3]);
      mpz_addmul(n, t, pz);
      ASSERT_TRUE(mpz_divisible_ui_p(n, 4));
      mpz_fdiv_q_2exp(n, n, 2);
      mpz_mod(n, n, mod);
      std::uint64_t x[4], y[4], u[4], v[4], nx[4], ny[4];
      rng.scalar(x);
      rng.scalar(y);
      tor.apply(u, v, Mc, x, y);
      tor.apply(u, v, Ma, u, v);  // aliased
      mul_mod_words(nx, x, n, mod);
      mul_mod_words(ny, y, n, mod);
      EXPECT_EQ(0, std::memcmp(u, nx, sizeof u));
      EXPECT_EQ(0, std::memcmp(v, ny, sizeof v));

      // The ibz_t form, with every coordinate moved by a multiple of 2^128 3^78 beyond 512 bits.
      ibz_t z[4];
      for (int i = 0; i < 4; i++) {
        mpz_init(z[i]);
        mpz_mul_ui(t, L, rng.word());
        mpz_mul_2exp(t, t, 600);
        mpz_add(z[i], coord[i], t);
      }
      ec_endo_t from_ibz;
      ec_endo_from_ibz(from_ibz, z[0], z[1], z[2], z[3]);
      ec_matrix_t Mi;
      ASSERT_TRUE(tor.matrix(Mi, from_ibz));
      EXPECT_EQ(0, std::memcmp(&Mi, &Ma, sizeof Mi));
      for (auto& zi : z) mpz_clear(zi);
    }
  }
  for (auto& z : coord) mpz_clear(z);
  mpz_clears(n, t, mod, L, pz, nullptr);
}

}  // namespace
