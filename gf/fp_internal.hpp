// gf/fp_internal.hpp (internal): reference routes of the field layer, kept for the tests and the
// benchmarks that compare the library's routes with them.
#pragma once

#include <iso254/gf/fp.hpp>

namespace iso254::gf_detail {

// a = a^(p - 2) = a^-1 (0 stays 0): fp_exp3div4, two squarings and a product; constant time.
// The route fp_inv had before the division steps.
void fp_inv_by_exponentiation(fp_t& a);

}  // namespace iso254::gf_detail
