// bench/poly_mul_previous.hpp: the previous route of poly_mul, kept for same-run comparisons in
// bench_poly (bench/poly_mul_previous.cpp).
#pragma once

#include <iso254/poly/poly-mul.hpp>

namespace iso254_bench {

// poly_mul_previous: h[0 .. lenf+leng-2] = f*g (poly_mul's contract) by the Karatsuba route that
// poly_mul took before its leaves became straight-line code; bit-identical results.
void poly_mul_previous(iso254::fp2_t* h, const iso254::fp2_t* f, int lenf, const iso254::fp2_t* g,
                       int leng);

}  // namespace iso254_bench
