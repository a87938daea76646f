// poly/poly_mul_long.hpp (internal): products of long polynomials by number-theoretic transforms
// (poly/poly-mul-long.cpp).
//
// The products of poly-mul.hpp take these routines when both lengths they multiply reach
// POLY_MUL_LONG_LENGTH and the product has at most POLY_MUL_LONG_MAX coefficients
// (poly_mul_uses_transform); below that length the Karatsuba recursion is faster. Products are
// exact, so both routes give the same coefficients bit for bit.
#pragma once

#include <iso254/poly/poly-mul.hpp>

namespace iso254::poly_detail {

// The longest product the transforms form: their primes are 1 mod 2^26.
inline constexpr int POLY_MUL_LONG_MAX = 1 << 26;

// poly_mul_uses_transform: whether the products of poly-mul.hpp multiply operands of lengths
// lenf and leng (already cut to the truncation of poly_mul_low) by the transforms: both reach
// POLY_MUL_LONG_LENGTH and the product fits POLY_MUL_LONG_MAX. Every public product decides its
// route here.
constexpr bool poly_mul_uses_transform(int lenf, int leng) {
  return lenf >= POLY_MUL_LONG_LENGTH && leng >= POLY_MUL_LONG_LENGTH &&
         static_cast<long>(lenf) + leng - 1 <= POLY_MUL_LONG_MAX;
}

// poly_mul_long: h[0 .. lenf+leng-2] = f*g, for lenf, leng >= 1 and lenf + leng - 1 <=
// POLY_MUL_LONG_MAX: transforms of length n, the
// power of two from lenf + leng - 1, modulo nine word primes (two transforms fewer per prime when
// f and g are the same array of the same length). Reads all of its inputs before it writes h, so
// h may share storage with either input in any arrangement. Constant time in the coefficients.
// Memory: about 5n + 12 (lenf + leng) 64-bit words of heap, released before return; a failed
// allocation stops the program with a message on standard error.
void poly_mul_long(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng);

// poly_mul_low_long, poly_mul_middle_long: poly_mul_low and poly_mul_middle (their contracts,
// with lenf >= leng for the middle product) from the whole product by poly_mul_long, formed in a
// heap array.
void poly_mul_low_long(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng);
void poly_mul_middle_long(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf);

// poly_mul_karatsuba: h = f*g by the Karatsuba recursion at every length (poly_mul's contract);
// the benchmarks and the differential tests compare the two routes through it.
void poly_mul_karatsuba(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng);

}  // namespace iso254::poly_detail
