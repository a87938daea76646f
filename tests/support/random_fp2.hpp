// tests/support/random_fp2.hpp: uniform-looking GF(p^2) elements from a seeded generator, for the
// tests that compare two routes on random data.
#pragma once

#include <random>

#include <iso254/gf/fp2.hpp>

namespace iso254::test {

// Eight words of rng (the real part's four, then the imaginary part's), reduced by fp2_tomont.
inline fp2_t random_fp2(std::mt19937_64& rng) {
  fp2_t a;
  for (auto& l : a.re.limb) l = rng();
  for (auto& l : a.im.limb) l = rng();
  fp2_tomont(a, a);
  return a;
}

}  // namespace iso254::test
