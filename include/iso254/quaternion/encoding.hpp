// iso254/quaternion/encoding.hpp: fixed-size byte encodings of elements of B and of left
// O0-ideals.
//
// Fields: every integer takes QUAT_ENCODING_FIELD_BYTES = 64 bytes, little-endian. A coordinate
// of an element is a signed field (two's complement, from -2^511 to 2^511 - 1); a denominator and
// the entries of a Hermite basis are unsigned fields (from 1, resp. 0, to 2^512 - 1).
//   element: denom, coord[0..3]                                   (5 fields, 320 bytes)
//   ideal:   lattice denom, then the upper triangle of the basis row by row,
//            basis[0][0..3], basis[1][1..3], basis[2][2..3], basis[3][3]  (11 fields, 704 bytes)
// (an ideal's norm is not stored: it follows from its lattice).
// Only normal forms are encoded, so each element and each ideal has one encoding.
// Errors: an encoder returns false, with out zeroed, for a value outside its field; a decoder
// returns false, with the output set to zero (0/1, resp. the ideal O0), for an encoding that is
// not the normal form of an element (zero denominator, common factor), resp. of a left O0-ideal
// (a diagonal entry 0, an entry not reduced modulo its diagonal, a denominator with a common
// factor, a lattice whose left order is not O0).
// Aliasing: the byte arrays and the records never overlap. Timing: variable time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>

namespace iso254 {

inline constexpr std::size_t QUAT_ENCODING_FIELD_BYTES = 64;
inline constexpr std::size_t QUAT_ELEM_ENCODED_BYTES = 5 * QUAT_ENCODING_FIELD_BYTES;
inline constexpr std::size_t QUAT_LEFT_IDEAL_ENCODED_BYTES = 11 * QUAT_ENCODING_FIELD_BYTES;

// quat_elem_encode: out = the encoding of x's normal form. False, out zeroed, if a field
// overflows.
[[nodiscard]] ISO254_API bool quat_elem_encode(std::uint8_t (&out)[QUAT_ELEM_ENCODED_BYTES],
                                               const quat_elem_t& x);
// quat_elem_decode: x = the element encoded in in. False, x = 0, if in is not a normal form.
[[nodiscard]] ISO254_API bool quat_elem_decode(quat_elem_t& x,
                                               const std::uint8_t (&in)[QUAT_ELEM_ENCODED_BYTES]);
// quat_left_ideal_encode: out = the encoding of I's lattice. False, out zeroed, if a field
// overflows.
[[nodiscard]] ISO254_API bool quat_left_ideal_encode(
    std::uint8_t (&out)[QUAT_LEFT_IDEAL_ENCODED_BYTES], const quat_left_ideal_t& I);
// quat_left_ideal_decode: I = the left O0-ideal encoded in in, with its norm. False, I = O0, if
// in is not the normal form of a left O0-ideal.
[[nodiscard]] ISO254_API bool quat_left_ideal_decode(
    quat_left_ideal_t& I, const std::uint8_t (&in)[QUAT_LEFT_IDEAL_ENCODED_BYTES]);

}  // namespace iso254
