// The polynomial products against a schoolbook product (reference/poly_ref.hpp, which uses
// only fp2_mul and fp2_add), and the larger ones against the Karatsuba route (see
// reference_product). The input picks the routine, the lengths (-4 to 700, so the
// written-out sizes, every Karatsuba split, the scratch on the heap and both sides of the switch
// to the transforms at POLY_MUL_LONG_LENGTH are reached), coefficients (random, all p - 1, or a
// mix with 0 and 1) and the arrangement of the arrays: separate, the output over the first or the
// second input, or both inputs in one array with the output over them. Guard cells around every
// array must come through unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/poly/poly-mul.hpp>
#include "fuzz/fuzz_util.hpp"
#include "poly/poly_mul_long.hpp"
#include "reference/poly_ref.hpp"

using namespace iso254;
using namespace iso254::polytest;
using fuzz::require;

namespace {

constexpr int kMediumLength = 300;
constexpr int kMaxLength = 700;
constexpr int kGuard = 4;

enum class Routine { mul, low, middle, quasi_middle, selfreciprocal };
enum class Arrangement { separate, out_over_first, out_over_second, out_over_both };

// A length: one byte gives -4 .. 75 (15 times in 16, so that most runs are fast); a byte from
// 240 to 251 and the next give 76 .. kMediumLength (scratch on the heap); a byte from 252 and the
// next two give kMediumLength + 1 .. kMaxLength (past POLY_MUL_LONG_LENGTH: the transforms, of
// sizes 1024 to 4096).
int length(fuzz::Input& in) {
  const int b = in.byte();
  if (b < 240) return b % 80 - 4;
  if (b < 252) return 76 + in.byte() % (kMediumLength - 75);
  const int low = in.byte(), high = in.byte();
  return kMediumLength + 1 + (low | high << 8) % (kMaxLength - kMediumLength);
}
static_assert(kMediumLength < POLY_MUL_LONG_LENGTH && POLY_MUL_LONG_LENGTH <= kMaxLength);

// Coefficients by pattern: 0 random, 1 all p - 1, 2 a mix of random values, 0, 1 and p - 1.
Poly coefficients(std::uint64_t& state, int len, int pattern) {
  Rng rng(state++);
  Poly f(static_cast<std::size_t>(std::max(len, 0)));
  fp2_t minus_one;
  fp2_set_small(minus_one, 1, 1);
  fp2_neg(minus_one, minus_one);
  for (fp2_t& c : f) {
    const std::uint64_t pick = rng.word() % 4;
    if (pattern == 1 || (pattern == 2 && pick == 1)) {
      c = minus_one;
    } else if (pattern == 2 && pick == 2) {
      fp2_set(c, 0);
    } else if (pattern == 2 && pick == 3) {
      fp2_set_one(c);
    } else {
      c = rng.elem();
    }
  }
  return f;
}

// The whole product: the schoolbook product while it takes at most kMediumLength^2 products;
// beyond that the Karatsuba route at every length (poly_detail::poly_mul_karatsuba, which this target checks
// against the schoolbook below), several times fewer products than the schoolbook's half million,
// so that the inputs past the switch to the transforms stay quick.
Poly reference_product(const Poly& a, int na, const Poly& b, int nb) {
  if (static_cast<long>(na) * nb <= static_cast<long>(kMediumLength) * kMediumLength) {
    return schoolbook(a.data(), na, b.data(), nb);
  }
  Poly h(static_cast<std::size_t>(na + nb - 1));
  poly_detail::poly_mul_karatsuba(h.data(), a.data(), na, b.data(), nb);
  return h;
}

bool same(const fp2_t* a, const fp2_t* b, int n) {
  for (int i = 0; i < n; i++)
    if (!fp2_is_equal(a[i], b[i])) return false;
  return true;
}

// The arrays of one call inside one buffer, each region framed by guard cells. Everything outside
// the output must come through the call unchanged: guards, and the inputs the output does not
// cover.
struct Layout {
  std::vector<fp2_t> buffer, before;
  fp2_t *first, *second, *out;
  int out_len;

  Layout(Arrangement arr, const Poly& a, const Poly& b, int out_length, const Poly& marks)
      : out_len(out_length) {
    const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
    std::vector<int> sizes;  // the regions, in order
    if (arr == Arrangement::separate) sizes = {na, nb, out_len};
    if (arr == Arrangement::out_over_first) sizes = {std::max(na, out_len), nb};
    if (arr == Arrangement::out_over_second) sizes = {na, std::max(nb, out_len)};
    if (arr == Arrangement::out_over_both) sizes = {std::max(na + nb, out_len)};
    std::vector<int> starts;
    int end = kGuard;
    for (int s : sizes) {
      starts.push_back(end);
      end += s + kGuard;
    }
    for (int i = 0; i < end; i++)
      buffer.push_back(marks[static_cast<std::size_t>(i) % marks.size()]);
    fp2_t* base = buffer.data();
    first = base + starts[0];
    second = arr == Arrangement::out_over_both ? first + na : base + starts[1];
    out = arr == Arrangement::separate          ? base + starts[2]
          : arr == Arrangement::out_over_second ? second
                                                : first;
    std::copy(a.begin(), a.end(), first);
    std::copy(b.begin(), b.end(), second);
    before = buffer;
  }
  bool rest_unchanged() const {
    const std::ptrdiff_t lo = out - buffer.data(), hi = lo + out_len;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(buffer.size()); i++) {
      const auto k = static_cast<std::size_t>(i);
      if ((i < lo || i >= hi) && !fp2_is_equal(buffer[k], before[k])) return false;
    }
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const auto routine = static_cast<Routine>(in.byte() % 5);
  const auto arrangement = static_cast<Arrangement>(in.byte() % 4);
  const int pattern = in.byte() % 3;
  int len1 = length(in), len2 = length(in);
  const int n = length(in);
  std::uint64_t state = in.word();

  // Lengths within each routine's contract; the first operand is the one in the first argument.
  if (routine == Routine::middle && len1 > len2) std::swap(len1, len2);  // (g, leng, f, lenf)
  if (routine == Routine::quasi_middle) len2 = len1 > 0 ? 2 * len1 - 1 : 0;
  if (routine == Routine::selfreciprocal) {
    len1 = std::max(len1, 1);
    len2 = std::max(len2, 1);
  }
  Poly a = coefficients(state, len1, pattern), b = coefficients(state, len2, pattern);
  if (routine == Routine::selfreciprocal) {
    std::copy(a.begin(), a.begin() + len1 / 2, a.rbegin());
    std::copy(b.begin(), b.begin() + len2 / 2, b.rbegin());
  }

  // The expected output from the whole product of the nonnegative lengths.
  const int na = std::max(len1, 0), nb = std::max(len2, 0);
  const Poly full = reference_product(a, na, b, nb);
  const int full_len = static_cast<int>(full.size());
  Poly want;
  if (routine == Routine::mul || routine == Routine::selfreciprocal) want = full;
  if (routine == Routine::low) {
    want.assign(static_cast<std::size_t>(std::max(n, 0)), zero_elem());
    std::copy(full.begin(), full.begin() + std::min(full_len, std::max(n, 0)), want.begin());
  }
  if (routine == Routine::middle || routine == Routine::quasi_middle) {
    // h[k] = coefficient of x^(len2 - len1 + k) of the product, k < len1.
    for (int k = 0; k < na; k++) want.push_back(full[static_cast<std::size_t>(nb - na + k)]);
  }
  const int out_len = static_cast<int>(want.size());

  const Poly marks = coefficients(state, 7, 0);
  Layout lay(arrangement, a, b, out_len, marks);
  switch (routine) {
    case Routine::mul:
      poly_mul(lay.out, lay.first, len1, lay.second, len2);
      break;
    case Routine::low:
      poly_mul_low(lay.out, n, lay.first, len1, lay.second, len2);
      break;
    case Routine::middle:
      poly_mul_middle(lay.out, lay.first, len1, lay.second, len2);
      break;
    case Routine::quasi_middle:
      quasi_poly_mul_middle(lay.out, lay.first, len1, lay.second);
      break;
    case Routine::selfreciprocal:
      poly_mul_selfreciprocal(lay.out, lay.first, len1, lay.second, len2);
      break;
  }
  require(same(lay.out, want.data(), out_len), "product differs from the schoolbook product");
  require(lay.rest_unchanged(), "a cell outside the output was written");
  return 0;
}
