// programs/test_extras.hpp: multiword helpers and random field elements of ec-test.
//
// Numbers are arrays of 64-bit words, least significant first. The random elements come from the
// standard rand() generator, which ec-test never seeds, so runs repeat. Variable time.
#pragma once

#include <cstdint>

#include <iso254/gf/fp2.hpp>

namespace iso254 {

// 1 if a > b, -1 if a < b, 0 if equal, comparing n words from word n - 1 down; 0 when n <= 0.
int compare_words(const std::uint64_t* a, const std::uint64_t* b, int n);

// out = a - b over n words with borrow propagation; the final borrow is dropped. out may be a or b.
void sub_test(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, int n);

// a (four words) = 32 bytes from rand() (the low byte of each call, byte 0 of word 0 first) with
// the top two bits of word 3 cleared, then reduced below p by repeated subtraction: a plain integer
// in [0, p) (not Montgomery form).
void fprandom_test(std::uint64_t a[4]);

// fprandom_test on the real and then on the imaginary half of a.
void fp2random_test(fp2_t& a);

}  // namespace iso254
