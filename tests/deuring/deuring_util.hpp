// Helpers of the norm-equation and ideal tests (with the owned records of
// tests/quaternion/quat_fixture.hpp): points of E0 from coefficients on the shipped bases, and the
// action of elements of O0 on them through the curve layer's matrices.
#pragma once

#include <gmp.h>

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/endomorphisms.hpp>
#include <iso254/ec/endomorphisms_ibz.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>

#include "tests/quaternion/quat_fixture.hpp"

namespace iso254::deuring_test {

using test::Elem;
using test::Ideal;
using test::Z;

// The exponent of the shipped basis of E0[l^E].
inline int full_exponent(int ell) { return ell == 2 ? 126 : 78; }

// The four words of x mod 2^256 (x >= 0 below that).
inline void words_of(std::uint64_t w[4], const mpz_t x) {
  for (int k = 0; k < 4; k++) w[k] = 0;
  mpz_export(w, nullptr, -1, 8, 0, 0, x);
}

// The coefficients ([l^(E - e)] a, [l^(E - e)] b) on the basis of E0[l^E] of the point
// [a]P_e + [b]Q_e of E0[l^e], as words (a, b read modulo l^e).
inline void full_coefficients(std::uint64_t x[4], std::uint64_t y[4], int ell, int e,
                              const mpz_t a, const mpz_t b) {
  Z s, t, full;
  mpz_ui_pow_ui(full.v, static_cast<unsigned long>(ell), static_cast<unsigned long>(full_exponent(ell)));
  mpz_ui_pow_ui(s.v, static_cast<unsigned long>(ell), static_cast<unsigned long>(full_exponent(ell) - e));
  mpz_mul(t.v, s.v, a);
  mpz_mod(t.v, t.v, full.v);
  words_of(x, t.v);
  mpz_mul(t.v, s.v, b);
  mpz_mod(t.v, t.v, full.v);
  words_of(y, t.v);
}

// K = [a]P_e + [b]Q_e on E0, by the double-scalar ladder on the shipped basis.
inline ec_point_t kernel_point(int ell, int e, const mpz_t a, const mpz_t b) {
  std::uint64_t x[4], y[4];
  full_coefficients(x, y, ell, e, a, b);
  ec_basis_t B;
  if (ell == 2)
    ec_basis_load_2_torsion(B);
  else
    ec_basis_load_3_torsion(B);
  ec_curve_t E0;
  ec_curve_set_start(E0);
  ec_point_t K;
  ec_biscalar_mul(K, E0, x, y, B);
  return K;
}

// Whether beta in O0 kills [a]P_e + [b]Q_e: beta's matrix on the shipped basis applied to the
// point's coefficients (ec_endo_eval_2 / _3) gives the point at infinity.
inline bool kills(const quat_elem_t& beta, int ell, int e, const mpz_t a, const mpz_t b) {
  Z c[4];
  for (int r = 0; r < 4; r++) {
    mpz_mul_2exp(c[r].v, beta.coord[r], 1);
    mpz_divexact(c[r].v, c[r].v, beta.denom);
  }
  ec_endo_t endo;
  ec_endo_from_ibz(endo, c[0].v, c[1].v, c[2].v, c[3].v);
  ec_matrix_t M;
  if (!(ell == 2 ? ec_endo_matrix_2(M, endo) : ec_endo_matrix_3(M, endo))) return false;
  std::uint64_t x[4], y[4];
  full_coefficients(x, y, ell, e, a, b);
  ec_point_t R;
  if (ell == 2)
    ec_endo_eval_2(R, M, x, y);
  else
    ec_endo_eval_3(R, M, x, y);
  return ec_is_zero(R);
}

}  // namespace iso254::deuring_test
