// reference/dlog_ref.hpp: the digits of one chunk of the 3-power logarithm by the literal route,
// on the public Jacobian formulas of the Montgomery form, for the tests of ec_dlog_3_step.
#pragma once

#include <cstdint>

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
