// bench/pari_support.hpp: what the PARI peers of the benchmarks share. Included only by the *_pari.cpp
// translation units: PARI's headers define many short macros.
//
// Elements cross the boundary as plain (not Montgomery) integers of four words, least significant
// first; GF(p^2) elements as such a pair (re, im) for re + i im.
#pragma once

#include <pari/pari.h>

#include <cstdint>
#include <string>

namespace iso254_bench {

// Starts PARI on the first call (a 256 MB stack) and defines the GP globals p, w (GF(p^2) as
// GF(p)[w]/(w^2 + 1)) and E, the curve y^2 = x^3 + x over it; returns E (a clone, kept for good).
GEN pari_e0();

// The GP expression "0x<64 hex digits>" of a 256-bit integer.
std::string hex256(const std::uint64_t w[4]);

// The GP expression of the GF(p^2) element re + im w.
std::string fp2_expr(const std::uint64_t re[4], const std::uint64_t im[4]);

// The GP expression of a point of E with abscissa re + im w (PARI's first ordinate), or 0 if there
// is none. Needs pari_e0().
std::string point_expr(const std::uint64_t re[4], const std::uint64_t im[4]);

// The low 256 bits of the integer n as four words.
void to_words(GEN n, std::uint64_t w[4]);

// The element x of PARI's finite-field type as (re, im).
void ff_to_words(GEN x, std::uint64_t re[4], std::uint64_t im[4]);

}  // namespace iso254_bench
