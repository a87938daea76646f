// programs/test_extras.cpp: see the header.
#include "programs/test_extras.hpp"

#include <cstdlib>

#include <iso254/gf/fp.hpp>

namespace iso254 {

int compare_words(const std::uint64_t* a, const std::uint64_t* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

void sub_test(std::uint64_t* out, const std::uint64_t* a, const std::uint64_t* b, int n) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < n; ++i) {
    // Both words are read before out[i] is written, because out may alias a or b.
    const std::uint64_t ai = a[i], bi = b[i];
    out[i] = ai - bi - borrow;
    // Equal words borrow only if a borrow came in: 5 - 5 - 1 wraps to 2^64 - 1 and borrows again.
    borrow = (ai < bi) | ((ai == bi) & borrow);
  }
}

void fprandom_test(std::uint64_t a[4]) {
  // The bytes are OR-ed in below, so old contents must be cleared first.
  for (int w = 0; w < 4; ++w) a[w] = 0;
  for (int byte = 0; byte < 32; ++byte) {
    const std::uint64_t v = static_cast<std::uint64_t>(std::rand()) & 0xff;
    a[byte / 8] |= v << (8 * (byte % 8));
  }
  a[3] &= 0x3fffffffffffffffULL;
  while (compare_words(a, p.limb, 4) >= 0) sub_test(a, a, p.limb, 4);
}

void fp2random_test(fp2_t& a) {
  // Both halves consume one rand() sequence, so swapping these calls would change the elements
  // drawn.
  fprandom_test(a.re.limb);
  fprandom_test(a.im.limb);
}

}  // namespace iso254
