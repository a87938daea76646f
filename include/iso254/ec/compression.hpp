// iso254/ec/compression.hpp: points of E[2^126] and E[3^78], and bases of these groups, as their
// coefficients on the canonical basis of the curve (ec/basis.hpp), and those coefficients as bytes.
//
// Representation
//   n = 2^126 or 3^78; (P, Q) the canonical basis of E[n], ec_basis_hint_t its hint. A point R is
//   written as (a, b) with R = +-([a]P + [b]Q): x-only points fix R only up to sign, and of the
//   pairs +-(a, b) mod n the one stored is the canonical pair of ec_dlog_2 / ec_dlog_3 (dlog.hpp;
//   for n = 3^78: a <= (n - 1)/2, and b <= (n - 1)/2 when a = 0). A basis (R, S, R - S) is written
//   as the rows (a1, b1), (a2, b2) of its change-of-basis matrix, R = [a1]P + [b1]Q and
//   S = [a2]P + [b2]Q, where (a1, b1) is R's canonical pair and (a2, b2) the coefficients of the S
//   with that R and the given x(R - S) (the x-only basis fixes (R, S) up to the common sign, and
//   the canonical first row fixes that sign). Scalars are four words, least significant first,
//   below n; every record carries the hint, so the decompressing side regenerates the canonical
//   basis without the search.
//   Bytes: the hint (P's index, Q's index), then each coefficient as 16 bytes little-endian (both
//   n are below 2^128): 34 bytes for a point, 66 for a basis.
//
// Timing
//   Compression runs discrete logarithms and is variable time (the names say so): for public
//   points. Decompression is constant time in the coefficients (the double-scalar ladder, masked
//   range and independence checks); the regeneration of the basis from the hint is variable time
//   in the curve only, which is public. Encoding and decoding are constant time.
//
// Failure
//   Every routine returns a [[nodiscard]] bool and writes zero on false: all words and the hint of
//   a coefficient record, the bytes of an encoding, (0 : 0) records for a point or a basis.
//   Compression is false when the curve is not of the class (no canonical basis), when R is not
//   in E[n] (a point of the twist, of the other torsion, of order with another prime factor), for
//   a basis when R and S do not generate E[n] or x(R - S) is neither x(R - S) nor x(R + S) of the
//   lifts. Decompression is false when a coefficient is not below n, when the hint gives no basis
//   (a curve outside the class, a hint that names no valid candidates), and for a basis when the
//   matrix is not invertible mod n (R and S would be dependent). Decoding is false when a
//   coefficient is not below n. Decompression does not check that the given canonical basis is
//   the curve's (the forms that take it trust the caller).
//
// Aliasing: outputs first; they never overlap the inputs (distinct types, separate buffers).
// Memory: no heap; the stack of a discrete logarithm (EC_DLOG_STACK_BYTES) for compression.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/basis.hpp>
#include <iso254/ec/ec.hpp>

namespace iso254 {

// A point of E[n] on the canonical basis: R = +-([a]P + [b]Q).
struct ec_point_coeffs_t {
  std::uint64_t a[4];
  std::uint64_t b[4];
  ec_basis_hint_t hint;
};

// A basis (R, S, R - S) of E[n] on the canonical basis: R = [a1]P + [b1]Q, S = [a2]P + [b2]Q.
struct ec_basis_coeffs_t {
  std::uint64_t a1[4];
  std::uint64_t b1[4];
  std::uint64_t a2[4];
  std::uint64_t b2[4];
  ec_basis_hint_t hint;
};

inline constexpr std::size_t EC_POINT_COEFFS_ENCODED_BYTES = 34;
inline constexpr std::size_t EC_BASIS_COEFFS_ENCODED_BYTES = 66;

// c = the coefficients of R in E[2^126] on the canonical basis of E (Representation). The first form
// searches the basis (ec_basis_2_vartime); the second takes it with its hint, as that search or
// ec_basis_2_from_hint_vartime returned them, for several points on one curve. Cost: one
// ec_dlog_2 (and the search in the first form). Variable time.
[[nodiscard]] ISO254_API bool ec_point_compress_2_vartime(ec_point_coeffs_t& c, const ec_point_t& R,
                                                          const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_point_compress_2_vartime(ec_point_coeffs_t& c, const ec_point_t& R,
                                                          const ec_curve_t& E, const ec_basis_t& B,
                                                          const ec_basis_hint_t& hint);
// As ec_point_compress_2_vartime for E[3^78] (ec_basis_3_vartime, ec_dlog_3).
[[nodiscard]] ISO254_API bool ec_point_compress_3_vartime(ec_point_coeffs_t& c, const ec_point_t& R,
                                                          const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_point_compress_3_vartime(ec_point_coeffs_t& c, const ec_point_t& R,
                                                          const ec_curve_t& E, const ec_basis_t& B,
                                                          const ec_basis_hint_t& hint);

// R = x([a]P + [b]Q) on the canonical basis of E[2^126]: the first form regenerates it from c.hint
// (ec_basis_2_from_hint_vartime, variable time in E), the second takes it (c.hint is not read).
// Then one ec_biscalar_mul, constant time in a and b. Cost: about 1.3 xMUL for the basis and one
// double-scalar ladder (256 bits).
[[nodiscard]] ISO254_API bool ec_point_decompress_2(ec_point_t& R, const ec_point_coeffs_t& c,
                                                    const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_point_decompress_2(ec_point_t& R, const ec_point_coeffs_t& c,
                                                    const ec_curve_t& E, const ec_basis_t& B);
// As ec_point_decompress_2 for E[3^78].
[[nodiscard]] ISO254_API bool ec_point_decompress_3(ec_point_t& R, const ec_point_coeffs_t& c,
                                                    const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_point_decompress_3(ec_point_t& R, const ec_point_coeffs_t& c,
                                                    const ec_curve_t& E, const ec_basis_t& B);

// c = the change-of-basis matrix of the basis X = (R, S, R - S) of E[2^126] to the canonical one
// (Representation); the second form takes the canonical basis and its hint. Cost: two ec_dlog_2
// and one double-scalar ladder (the sign of S from x(R - S)). Variable time.
[[nodiscard]] ISO254_API bool ec_basis_compress_2_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X,
                                                          const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_compress_2_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X,
                                                          const ec_curve_t& E, const ec_basis_t& B,
                                                          const ec_basis_hint_t& hint);
// As ec_basis_compress_2_vartime for E[3^78].
[[nodiscard]] ISO254_API bool ec_basis_compress_3_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X,
                                                          const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_compress_3_vartime(ec_basis_coeffs_t& c, const ec_basis_t& X,
                                                          const ec_curve_t& E, const ec_basis_t& B,
                                                          const ec_basis_hint_t& hint);

// X = (R, S, R - S) from the matrix c on the canonical basis of E[2^126] (from c.hint, or given):
// three double-scalar ladders, constant time in the coefficients. Cost: the basis (first form) and
// three ec_biscalar_mul.
[[nodiscard]] ISO254_API bool ec_basis_decompress_2(ec_basis_t& X, const ec_basis_coeffs_t& c,
                                                    const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_decompress_2(ec_basis_t& X, const ec_basis_coeffs_t& c,
                                                    const ec_curve_t& E, const ec_basis_t& B);
// As ec_basis_decompress_2 for E[3^78].
[[nodiscard]] ISO254_API bool ec_basis_decompress_3(ec_basis_t& X, const ec_basis_coeffs_t& c,
                                                    const ec_curve_t& E);
[[nodiscard]] ISO254_API bool ec_basis_decompress_3(ec_basis_t& X, const ec_basis_coeffs_t& c,
                                                    const ec_curve_t& E, const ec_basis_t& B);

// The byte forms (Representation) for n = 2^126 (_2) and n = 3^78 (_3). Encoding is false, with
// zero bytes, when a coefficient is not below n; decoding is false, with a zero record, when one
// is not. Constant time.
[[nodiscard]] ISO254_API bool ec_point_coeffs_encode_2(std::uint8_t out[EC_POINT_COEFFS_ENCODED_BYTES],
                                                       const ec_point_coeffs_t& c);
[[nodiscard]] ISO254_API bool ec_point_coeffs_encode_3(std::uint8_t out[EC_POINT_COEFFS_ENCODED_BYTES],
                                                       const ec_point_coeffs_t& c);
[[nodiscard]] ISO254_API bool ec_point_coeffs_decode_2(ec_point_coeffs_t& c,
                                                       const std::uint8_t in[EC_POINT_COEFFS_ENCODED_BYTES]);
[[nodiscard]] ISO254_API bool ec_point_coeffs_decode_3(ec_point_coeffs_t& c,
                                                       const std::uint8_t in[EC_POINT_COEFFS_ENCODED_BYTES]);
[[nodiscard]] ISO254_API bool ec_basis_coeffs_encode_2(std::uint8_t out[EC_BASIS_COEFFS_ENCODED_BYTES],
                                                       const ec_basis_coeffs_t& c);
[[nodiscard]] ISO254_API bool ec_basis_coeffs_encode_3(std::uint8_t out[EC_BASIS_COEFFS_ENCODED_BYTES],
                                                       const ec_basis_coeffs_t& c);
[[nodiscard]] ISO254_API bool ec_basis_coeffs_decode_2(ec_basis_coeffs_t& c,
                                                       const std::uint8_t in[EC_BASIS_COEFFS_ENCODED_BYTES]);
[[nodiscard]] ISO254_API bool ec_basis_coeffs_decode_3(ec_basis_coeffs_t& c,
                                                       const std::uint8_t in[EC_BASIS_COEFFS_ENCODED_BYTES]);

}  // namespace iso254
