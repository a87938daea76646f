// reference/field_routes.hpp: field routes that define results through the library's public
// operations, step by step, for the tests to hold the faster routes to.
#pragma once

#include <iso254/gf/fp.hpp>

namespace iso254::test {

// a = a^(p - 2) = a^-1 (0 stays 0) by Fermat's little theorem: fp_exp3div4 gives a^((p - 3)/4),
// two squarings a^(p - 3) and a product a^(p - 2). Constant time.
void fp_inv_by_exponentiation(fp_t& a);

}  // namespace iso254::test
