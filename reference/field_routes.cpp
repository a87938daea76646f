/*
 * Inverts a field element through one fixed power, without branching on its value.
 */
#include "reference/field_routes.hpp"

namespace iso254::test {

void fp_inv_by_exponentiation(fp_t& a) {
  fp_t t;
  fp_exp3div4(t, a);
  fp_sqr(t, t);
  fp_sqr(t, t);
  fp_mul(a, t, a);
}

}  // namespace iso254::test
