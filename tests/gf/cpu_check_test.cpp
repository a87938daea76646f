// The start-up check of the bmi2 core: the decision for every combination of the two features,
// the exit it leads to, and the CPUID detection against the flags the kernel reports in
// /proc/cpuinfo.
#include "gf/cpu_check.hpp"
#include "gf/shared/lanes_route.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <iso254/config.hpp>

using namespace iso254::gf_detail;

namespace {

TEST(CpuCheck, MessageNamesExactlyTheMissingFeatures) {
  struct Case {
    bool bmi2, adx;
    const char* message;
  };
  const Case cases[] = {
      {true, true, nullptr},
      {false, true,
       "iso254: this build uses the bmi2 GF(p) core, but this CPU lacks BMI2; rebuild with "
       "-DISO254_BACKEND=portable"},
      {true, false,
       "iso254: this build uses the bmi2 GF(p) core, but this CPU lacks ADX; rebuild with "
       "-DISO254_BACKEND=portable"},
      {false, false,
       "iso254: this build uses the bmi2 GF(p) core, but this CPU lacks BMI2 and ADX; rebuild "
       "with -DISO254_BACKEND=portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bmi2 " << c.bmi2 << ", adx " << c.adx);
    const char* got = bmi2_core_missing_features_message(c.bmi2, c.adx);
    if (c.message == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      EXPECT_STREQ(got, c.message);
    }
  }
}

TEST(CpuCheck, AMessageEndsTheProcessWithStatusOne) {
  EXPECT_EXIT(exit_with_message_if(bmi2_core_missing_features_message(false, true)),
              testing::ExitedWithCode(1),
              "^iso254: this build uses the bmi2 GF\\(p\\) core, but this CPU lacks BMI2; "
              "rebuild with -DISO254_BACKEND=portable\n$");
  exit_with_message_if(nullptr);  // returns
}

// The flags of the first processor in /proc/cpuinfo; empty if the file cannot be read.
std::set<std::string> cpuinfo_flags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    return flags;
  }
  return {};
}

TEST(CpuCheck, DetectionAgreesWithTheKernel) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "CPUID is x86-64 only";
#endif
  const std::set<std::string> flags = cpuinfo_flags();
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags";
  const bmi2_core_features f = detect_bmi2_core_features();
  EXPECT_EQ(f.has_bmi2, flags.count("bmi2") == 1);
  EXPECT_EQ(f.has_adx, flags.count("adx") == 1);
  // This very program runs the core it was built with, so the check let it start.
  if (ISO254_GF_BMI2) {
    EXPECT_EQ(bmi2_core_missing_features_message(f.has_bmi2, f.has_adx), nullptr);
  }
}

// The kernel lists the AVX-512 flags only when it saves the ZMM state, so on x86-64 each listed
// flag means the instructions are there and the OS saves their registers.
TEST(CpuCheck, Avx512DetectionAgreesWithTheKernel) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "CPUID is x86-64 only";
#endif
  const std::set<std::string> flags = cpuinfo_flags();
  if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags";
  const avx512_features f = detect_avx512_features();
  EXPECT_EQ(f.has_avx512f && f.os_saves_zmm, flags.count("avx512f") == 1);
  EXPECT_EQ(f.has_avx512ifma && f.os_saves_zmm, flags.count("avx512ifma") == 1);
}

}  // namespace
