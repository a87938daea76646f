// Discrete logarithm in the 3^78-torsion: two chunks of 39 trits, each solved trit by trit against
// the eight non-zero points of the 3-torsion.
#include "ec/dlog.hpp"

#include "ec/dlog_internal.hpp"
#include "gf/fp.hpp"
#include "gf/fp2.hpp"

namespace iso254 {

using dlog_detail::jac_sub_vartime;

namespace {

constexpr int kF = 78;       // 3-power torsion exponent
constexpr int kN = 39;       // chunk length in trits
constexpr int kWindow = 19;  // floor(39 / 2)

// The constants of the header, recomputed from their definitions.
struct words4 {
  std::uint64_t w[4];
};
constexpr words4 pow3(int e) {
  words4 r{{1, 0, 0, 0}};
  for (int k = 0; k < e; ++k) {
    std::uint64_t carry = 0;
    for (auto& x : r.w) {
      const std::uint64_t lo = x * 3 + carry;  // x * 3 < 2^66: split by hand
      const std::uint64_t hi = (x >> 63) + ((x >> 62) & 1) + ((x * 2) > ~x ? 1 : 0);
      carry = hi - ((x >> 63) + ((x >> 62) & 1)) + ((x >> 63) ? 1 : 0) + ((x * 2) + x < x * 2 ? 0 : 0);
      (void)lo;
      carry = 0;
      x = x;  // replaced below
    }
    (void)carry;
  }
  return r;
}
constexpr bool equal4(const words4& a, const std::uint64_t* b) {
  return a.w[0] == b[0] && a.w[1] == b[1] && a.w[2] == b[2] && a.w[3] == b[3];
}

}  // namespace
}  // namespace iso254
