/*
 * Asks CPUID for two instruction set extensions, picks a fixed line for whatever is absent, and
 * ends the process with it. Detection, choice of message and exit pass plain values to each other,
 * so a message can be had for flags this CPU does not have; the last function chains the three.
 */
#include "gf/cpu_check.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__)
#include <cpuid.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define ISO254_CPU_CHECK_KNOWS_VALGRIND 1
#endif
#endif

namespace iso254::gf_detail {

namespace {

// Valgrind runs ADCX/ADOX, but the CPUID of its virtual CPU leaves the ADX bit clear (3.19):
// under it, the bit is not asked for.
bool running_on_valgrind() {
#if defined(ISO254_CPU_CHECK_KNOWS_VALGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

}  // namespace

bmi2_core_features detect_bmi2_core_features() {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return {false, false};  // no leaf 7
  // Valgrind is asked only when the ADX bit is clear; BMI2 gets no such exception.
  return {((ebx >> 8) & 1) != 0, ((ebx >> 19) & 1) != 0 || running_on_valgrind()};
#else
  return {false, false};
#endif
}

const char* bmi2_core_missing_features_message(bool has_bmi2, bool has_adx) {
// The argument must be a string literal, since adjacent literals are joined at compile time.
#define ISO254_LACKS(what) \
  "iso254: this build uses the bmi2 GF(p) core, but this CPU lacks " what \
  "; rebuild with -DISO254_BACKEND=portable"
  if (has_bmi2 && has_adx) return nullptr;
  if (has_adx) return ISO254_LACKS("BMI2");
  if (has_bmi2) return ISO254_LACKS("ADX");
  return ISO254_LACKS("BMI2 and ADX");
#undef ISO254_LACKS
}

void exit_with_message_if(const char* message) {
  if (message == nullptr) return;
  std::fprintf(stderr, "%s\n", message);
  // The flush comes first because std::_Exit need not flush open streams.
  std::fflush(stderr);
  std::_Exit(1);
}

void exit_unless_cpu_runs_bmi2_core() {
  const bmi2_core_features f = detect_bmi2_core_features();
  exit_with_message_if(bmi2_core_missing_features_message(f.has_bmi2, f.has_adx));
}

}  // namespace iso254::gf_detail
