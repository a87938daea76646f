// reference/dlog_ref.hpp: the digits of one chunk of the 3-power logarithm by the literal route,
// on the public Jacobian formulas of the Montgomery form, for the tests of ec_dlog_3_step; the
// logarithms by chunks, the reference of ec_dlog_2 and ec_dlog_3.
#pragma once

#include <cstdint>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/jacobian.hpp>

namespace iso254::test {

// The digits (da, db) in [0, 3^39) of R = [da]P0 + [db]Q0 for the tables T_X[k] = [3^(38-k)]X0
// (k = 0..38) of ec_dlog_3_step, read trit by trit: trit i is the pair (u, v) with
// [3^(38-i)](R - D) = [u]T_P[0] + [v]T_Q[0] (O for (0, 0)), D the combination of the trits found
// before, found by TPL, ADD and is_jac_equal against the eight points of order 3. False, with
// da = db = 0, when a comparison point is neither O nor one of them (R outside the span). Much
// slower than ec_dlog_3_step (741 TPL); variable time.
[[nodiscard]] bool dlog_3_step_literal(std::uint64_t& da, std::uint64_t& db, const jac_point_t& R,
                                       const jac_point_t* T_P, const jac_point_t* T_Q,
                                       const fp2_t& A);

}  // namespace iso254::test

namespace iso254::test {

// The x-only inputs of a logarithm as full points (z = 1) on y^2 = x^3 + A x^2 + x, A = A/C: y_P and
// y_R as recover_y gives them, the sign of y_Q such that P - Q has x-coordinate x(B.PQ). R at
// infinity becomes (0 : 1 : 0). False when C = 0, a Z is 0 (but R's), an x lies on the twist, or
// no sign of y_Q fits. Public operations only (fp2_inv, recover_y, ADD); variable time.
struct lifted_basis_t {
  fp2_t A;
  jac_point_t P, Q, R;
};
[[nodiscard]] bool lift_basis(lifted_basis_t& L, const ec_basis_t& B, const ec_point_t& R,
                              const ec_curve_t& E);

// The logarithms by chunks (the route of the chunk solvers, an independent reference for
// ec_dlog_2 and ec_dlog_3): the lift above, tables of DBL (TPL), chunks of 32, 31, 32, 31 bits
// (39, 39 trits) by ec_dlog_2_step (ec_dlog_3_step), corrections by DBLMUL, and the canonical form
// of dlog.hpp. On a basis that generates and an R of its torsion: true and the pair ec_dlog_2
// (ec_dlog_3) returns. Otherwise false where the lift or a chunk solver fails, a = b = 0. About
// twice the time of the library's routines.
[[nodiscard]] bool dlog_2_chunks(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B,
                                 const ec_point_t& R, const ec_curve_t& E);
[[nodiscard]] bool dlog_3_chunks(std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B,
                                 const ec_point_t& R, const ec_curve_t& E);

}  // namespace iso254::test
