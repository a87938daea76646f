// Pieces shared by the 2-power and 3-power discrete logarithms (not part of the public interface).
#pragma once

#include <cstdint>

#include "ec/ec.hpp"
#include "ec/jacobian.hpp"

namespace iso254::dlog_detail {

// The front end of both logarithms: one inversion turns B, R and E into affine data, the three
// x-coordinates are lifted to full points (z = 1), and the sign of Q is fixed so that P - Q has
// x-coordinate x(B.PQ). The signs of P and R stay as the square roots gave them.
struct lifted_t {
  fp2_t A;         // affine curve coefficient A/C
  jac_point_t P;   // (x_P, y_P, 1)
  jac_point_t Q;   // (x_Q, +-y_Q, 1) with x(P - Q) = x_PQ
  jac_point_t R;   // (x_R, y_R, 1)
};
void lift_basis_vartime(lifted_t& out, const ec_basis_t& B, const ec_point_t& R, const ec_curve_t& E);

// R = P - Q (ADD of the negation of Q).
void jac_sub_vartime(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const fp2_t& A);

// 1 if a > b, -1 if a < b, 0 if equal; four words compared from the top down.
int mp_cmp4_vartime(const std::uint64_t a[4], const std::uint64_t b[4]);

// c = a + b, c = a - b over four words (carry / borrow out of the top word dropped). c may be a or b.
void mp_add4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]);
void mp_sub4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]);

// True iff all four words are zero.
bool mp_is_zero4(const std::uint64_t a[4]);

// ec_dlog_3_step by the literal route (phase 2 triples the digit combination of the chunk basis
// instead of reading it from the tables): the same digits, more triplings. For tests.
void ec_dlog_3_step_reference_vartime(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                                      const jac_point_t* T_P, const jac_point_t* T_Q, const fp2_t& A);

}  // namespace iso254::dlog_detail
