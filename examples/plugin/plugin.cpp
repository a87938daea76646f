// A plugin-style shared object: one C entry point, with the static iso254 libraries linked in.
// Only the entry point is exported: the plugin is built with hidden visibility, and the library's
// own symbols are hidden in its static archives, so nothing of iso254 leaks into the plugin's
// dynamic symbol table (tools/install-check.sh checks it with nm -D).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <iso254/iso254.hpp>

namespace {

// The longest plain hexadecimal of a GF(p) element: "0x" and 64 digits.
constexpr std::size_t kHexChars = 66;

// Writes the plain hexadecimal of a (plain form, no leading zeros) and a NUL at out, which has room
// for kHexChars + 1 characters; returns the number of characters before the NUL.
std::size_t write_hex(char* out, const iso254::fp_t& a) {
  int w = 3;
  while (w > 0 && a.limb[w] == 0) w--;
  int n = std::snprintf(out, kHexChars + 1, "0x%llx", static_cast<unsigned long long>(a.limb[w]));
  while (w-- > 0) {
    n += std::snprintf(out + n, kHexChars + 1 - static_cast<std::size_t>(n), "%016llx",
                       static_cast<unsigned long long>(a.limb[w]));
  }
  return static_cast<std::size_t>(n);
}

}  // namespace

// iso254_plugin_j_invariant: writes "<re> <im>", the j-invariant of y^2 = x^3 + a x^2 + x in plain
// hexadecimal, NUL-terminated, into out[0 .. size-1]. Returns 0, or -1 when out is too small.
extern "C" __attribute__((visibility("default"))) int iso254_plugin_j_invariant(
    std::uint64_t a, char* out, std::size_t size) {
  using namespace iso254;
  ec_curve_t E;
  fp2_set(E.A, a);
  fp2_tomont(E.A, E.A);
  fp2_set(E.C, 1);
  fp2_tomont(E.C, E.C);
  fp2_t j;
  ec_j_inv(j, E);
  fp2_frommont(j, j);

  char text[2 * (kHexChars + 1)];
  std::size_t n = write_hex(text, j.re);
  text[n++] = ' ';
  n += write_hex(text + n, j.im);
  if (n >= size) return -1;
  std::memcpy(out, text, n + 1);
  return 0;
}
