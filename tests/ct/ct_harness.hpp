// tests/ct/ct_harness.hpp: what the constant-time programs share besides the poisoning itself.
//
// Public test data from a seeded xorshift64*, poisoned copies of inputs, the mismatch count of the
// run, and the main that selects the leak demo, refuses to run outside memcheck and turns the
// mismatch count into the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include "tests/support/ct_poison.hpp"

namespace iso254::ct {

// xorshift64*: the next public test word from state.
inline std::uint64_t xorshift_next(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545f4914f6cdd1dULL;
}

// A copy of x marked secret.
template <class T>
T poisoned(T x) {
  poison(x);
  return x;
}

// The name the program reports under, and its result mismatches so far.
inline const char* program_name = "ct";
inline int mismatches = 0;

// Counts a mismatch (ok false) and names it on standard output.
inline void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("%s: result mismatch in %s\n", program_name, what);
    ++mismatches;
  }
}

// The main of a constant-time program: "--leak-demo" runs leak_demo (which exits 0 by itself: only
// memcheck's error exit code can make it fail); otherwise checks() runs, under memcheck only, and
// the program passes iff no result mismatched. Any other argument: usage, exit status 2.
inline int ct_main(int argc, char** argv, const char* name, const char* subject, int (*leak_demo)(),
                   void (*checks)()) {
  program_name = name;
  const bool demo = argc > 1 && std::strcmp(argv[1], "--leak-demo") == 0;
  if (argc > 2 || (argc == 2 && !demo)) {
    std::fprintf(stderr, "usage: valgrind --error-exitcode=1 %s [--leak-demo]\n", argv[0]);
    return 2;
  }
  if (demo) return leak_demo();
  if (!running_under_memcheck()) {
    std::fprintf(stderr, "%s: not running under valgrind memcheck; refusing to pass by accident\n", name);
    return 1;
  }
  checks();
  if (mismatches) return 1;
  std::printf("%s: %s ran without secret-dependent branches or indices\n", name, subject);
  return 0;
}

// A field element from six public words of state: any 512-bit pattern, reduced by fp2_tomont.
inline fp2_t random_fp2(std::uint64_t& state) {
  fp2_t a;
  for (auto& l : a.re.limb) l = xorshift_next(state);
  for (auto& l : a.im.limb) l = xorshift_next(state);
  fp2_tomont(a, a);
  return a;
}

inline ec_point_t random_point(std::uint64_t& state) {
  const fp2_t x = random_fp2(state);
  return {x, random_fp2(state)};
}

inline ec_curve_a24_t random_curve_a24(std::uint64_t& state) {
  const fp2_t a24 = random_fp2(state);
  return {a24, random_fp2(state)};
}

// Decoding into an uninitialised record: decode(out) runs on an output marked undefined (public
// input), then its flag is compared with ok and its bytes with value (ok) or zero (refused). The
// comparison branches on every byte of the output, so memcheck reports any byte the decoder read
// before writing it or left unwritten, on the path the input takes.
template <class T, class Decode>
void expect_decodes_into_uninitialised(const char* what, Decode decode, bool ok, const T& value) {
  T out;
  poison(out);
  const bool got = decode(out);
  const T want = ok ? value : T{};
  check(got == ok && std::memcmp(&out, &want, sizeof out) == 0, what);
}

// Declassifies got (a result computed from poisoned inputs) and counts a mismatch with want.
template <class T>
void expect_same(const T& got, const T& want, const char* what) {
  unpoison(got);
  check(std::memcmp(&got, &want, sizeof got) == 0, what);
}

}  // namespace iso254::ct
