/*
 * Backs the test programs' progress display, argument checks, allocation and field-element
 * handling. Bad arguments, failed allocations and mismatches end the process here, so callers need
 * no error path. Drawing an element reads and reseeds the process-wide rand() state, so the order
 * of draws determines the operands.
 */
#include "programs/common.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <x86intrin.h>

#include "programs/arguments.hpp"
#include "programs/output.hpp"

namespace iso254 {

// Truncates: 1 of 3 gives 33, and 100 appears only once i reaches n.
int percent(std::int64_t i, std::int64_t n) { return static_cast<int>((100 * i) / n); }

void print_progress(std::int64_t i, std::int64_t n, const char* subject_format, ...) {
  std::printf("[%3d%%] Testing ", percent(i, n));
  va_list args;
  va_start(args, subject_format);
  std::vprintf(subject_format, args);
  va_end(args);
  // Without this flush the text could sit in the buffer with the erase sequence and never be seen.
  std::fflush(stdout);
  std::printf("\r\033[K");
}

namespace {

[[noreturn]] void usage_exit(const char* usage) {
  std::fprintf(stderr, "%s\n", usage);
  std::exit(1);
}

}  // namespace

std::int32_t count_or_usage(const char* text, const char* usage) {
  std::int32_t count = 0;
  if (!parse_count(text, 0, INT32_MAX, count)) usage_exit(usage);
  return count;
}

void reject_arguments(int argc, const char* usage) {
  if (argc > 1) usage_exit(usage);
}

void report_mismatch(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::exit(finish_output(1));
}

void* checked_calloc(std::size_t count, std::size_t size) {
  // calloc may return null for a zero size, which would look like exhausted memory; 0 elements of
  // 64 bytes therefore requests 1 of 64.
  void* block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block == nullptr) {
    std::fprintf(stderr, "out of memory: cannot allocate %zu elements of %zu bytes\n", count, size);
    std::exit(EXIT_FAILURE);
  }
  return block;
}

void fp2_random(fp2_t& a) {
  for (int k = 0; k < 4; k++) {
    a.re.limb[k] = static_cast<std::uint64_t>(std::rand());
    a.im.limb[k] = static_cast<std::uint64_t>(std::rand());
  }
  fp2_t one;
  fp_mont_setone(one.re);
  fp_set(one.im, 0);
  fp2_mul(a, a, one);
  std::srand(static_cast<unsigned>(a.re.limb[0] & 0xffffffffu));
}

bool fp2_isequal(fp2_t a, fp2_t b) { return fp_is_equal(a.re, b.re) && fp_is_equal(a.im, b.im); }

bool fp2_isone(fp2_t a) {
  fp_t one;
  fp_mont_setone(one);
  for (int k = 0; k < 4; k++) {
    if (a.re.limb[k] != one.limb[k]) return false;
    if (a.im.limb[k] != 0) return false;
  }
  return true;
}

void fp2_print(const char* name, fp2_t a) {
  fp2_t t;
  // A plain 1, not the Montgomery one: the Montgomery product with it strips the factor from a.
  fp2_set(t, 1);
  fp2_mul(t, t, a);
  std::printf("%s = 0x", name);
  for (int k = 3; k >= 0; k--) std::printf("%016lx", static_cast<unsigned long>(t.re.limb[k]));
  std::printf(" + i*0x");
  for (int k = 3; k >= 0; k--) std::printf("%016lx", static_cast<unsigned long>(t.im.limb[k]));
  std::printf("\n");
}

// The read is not serializing, so very short intervals are imprecise.
std::uint64_t cpucycles() { return __rdtsc(); }

}  // namespace iso254
