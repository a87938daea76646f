// iso254/ec/encoding.hpp: curves and x-only points as bytes.
//
// A curve (A : C) is encoded as its normalised affine coefficient A/C, a point (X : Z) as its
// affine x = X/Z, each as the 64 bytes of fp2_encode (see gf/encoding.hpp: re then im, each the
// 32-byte little-endian plain integer). The point at infinity is encoded as 64 bytes of 0xFF, which
// is no field element (both halves would be 2^256 - 1 >= p), so the encodings never collide.
// Decoding accepts exactly the canonical encodings and the infinity pattern, nothing else. It
// checks no curve equation: whether a decoded curve is well formed and of the class of E0, and
// whether a decoded point lies on it, are the questions of ec/validation.hpp.
// Aliasing: the byte buffers must not overlap the records.
// Timing: constant time (the normalisation inverts by a fixed exponentiation; infinity and
// validity are handled by masks, not branches; a returned flag is the only branch, the caller's).
// Failure: ec_curve_encode and the decoders return a [[nodiscard]] flag. A decoder's output holds
// the decoded record on success and is zero (all bytes cleared) on failure; it is only written,
// never read, so it may be an uninitialised record.
// Memory: nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/gf/encoding.hpp>

namespace iso254 {

inline constexpr std::size_t EC_CURVE_ENCODED_BYTES = FP2_ENCODED_BYTES;
inline constexpr std::size_t EC_POINT_ENCODED_BYTES = FP2_ENCODED_BYTES;

// ec_curve_encode: out = fp2_encode(A/C), and true. For C = 0, which is no curve: out = 64 bytes
// of 0xFF, which is no curve encoding (ec_curve_decode refuses it), and false. Constant time in E,
// C = 0 included.
[[nodiscard]] ISO254_API bool ec_curve_encode(std::uint8_t out[EC_CURVE_ENCODED_BYTES], const ec_curve_t& E);

// ec_curve_decode: E = (A : 1) for the element A encoded in in, and true; false (E = (0 : 0), all
// bytes zero) if in is not the canonical encoding of an element.
[[nodiscard]] ISO254_API bool ec_curve_decode(ec_curve_t& E, const std::uint8_t in[EC_CURVE_ENCODED_BYTES]);

// ec_point_encode: out = 64 bytes of 0xFF if Z = 0 (any point at infinity, also the degenerate
// (0 : 0)), else fp2_encode(X/Z).
ISO254_API void ec_point_encode(std::uint8_t out[EC_POINT_ENCODED_BYTES], const ec_point_t& P);

// ec_point_decode: P = (1 : 0) for 64 bytes of 0xFF, (x : 1) for the canonical encoding of an
// element x, and true; false (P = (0 : 0), all bytes zero, the record that stands for no point) for
// anything else.
[[nodiscard]] ISO254_API bool ec_point_decode(ec_point_t& P, const std::uint8_t in[EC_POINT_ENCODED_BYTES]);

}  // namespace iso254
