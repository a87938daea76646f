// iso254/ec/endomorphisms_ibz.hpp: elements of O0 (iso254/ec/endomorphisms.hpp) from big integers
// of the intbig layer. Header-only, so the curve layer itself needs no GMP: a program that includes
// it links iso254::intbig (or iso254::iso254) beside iso254::ec.
//
// Aliasing: the output is a plain record, the inputs GMP integers; nothing overlaps.
// Timing: variable time (GMP arithmetic): for public alpha only; a secret alpha goes through the
// word form of ec_endo_t directly.
// Memory: two GMP integers on the heap (and GMP's own scratch), released before the return.
#pragma once

#include <cstdint>

#include <iso254/ec/endomorphisms.hpp>
#include <iso254/intbig/intbig.hpp>

namespace iso254 {

// alpha = (a + b i + c j + d k)/2 for integers of any size: each coordinate is reduced modulo
// 2^128 3^78 into [0, 2^128 3^78), which keeps its parity and its residues modulo 2^127 and 3^78,
// all that the matrices read (the ec_endo_matrix routines then test the parity conditions as for
// any alpha). Variable time.
inline void ec_endo_from_ibz(ec_endo_t& alpha, const ibz_t& a, const ibz_t& b, const ibz_t& c,
                             const ibz_t& d) {
  ibz_t L, r;
  ibz_init(L);
  ibz_init(r);
  ibz_pow(L, ibz_const_three, 78);
  ibz_mul_2exp(L, L, 128);  // 2^128 3^78 < 2^252: four words
  const ibz_t* in[4] = {&a, &b, &c, &d};
  std::uint64_t* out[4] = {alpha.a, alpha.b, alpha.c, alpha.d};
  for (int n = 0; n < 4; n++) {
    ibz_mod(r, *in[n], L);
    std::uint64_t w[EC_ENDO_WORDS] = {};
    ibz_to_digits(w, r);
    for (int i = 0; i < EC_ENDO_WORDS; i++) out[n][i] = w[i];
  }
  ibz_finalize(r);
  ibz_finalize(L);
}

}  // namespace iso254
