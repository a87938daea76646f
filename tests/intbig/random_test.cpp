// The system random source and the interval samplers built on it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <iso254/intbig/intbig.hpp>
#include <iso254/intbig/randombytes_system.hpp>
#include "intbig/randombytes_source.hpp"
#include "tests/intbig/ibz_util.hpp"

using namespace iso254;
using iso254::testing_util::pow2_plus;
using iso254::testing_util::str;
using iso254::testing_util::Z;

namespace {

// ---- randombytes --------------------------------------------------------------------------------

// A scripted source: records each request and fills the bytes it delivers with their offset into
// the caller's buffer (mod 251), so a misplaced or skipped continuation shows.
struct FakeSource {
  enum class Mode { kFull, kShort, kInterruptEvery2nd, kFailAt3rd };
  static inline Mode mode = Mode::kFull;
  static inline const unsigned char* base = nullptr;
  static inline std::vector<std::size_t> requests;
  static inline int calls = 0;

  static ssize_t source(void* buf, std::size_t len, unsigned int flags) {
    ++calls;
    requests.push_back(len);
    if (flags != 0) return -1;
    if (mode == Mode::kInterruptEvery2nd && calls % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    if (mode == Mode::kFailAt3rd && calls == 3) {
      errno = EIO;
      return -1;
    }
    std::size_t give = len;
    if ((mode == Mode::kShort || mode == Mode::kFailAt3rd) && len > 1)
      give = len / 2 + 1;  // always less than asked
    auto* out = static_cast<unsigned char*>(buf);
    const std::size_t offset = static_cast<std::size_t>(out - base);
    for (std::size_t i = 0; i < give; ++i) out[i] = static_cast<unsigned char>((offset + i) % 251);
    return static_cast<ssize_t>(give);
  }

  static void reset(Mode m, const unsigned char* b) {
    mode = m;
    base = b;
    requests.clear();
    calls = 0;
  }
};

bool filled_by_offset(const std::vector<unsigned char>& buf) {
  for (std::size_t i = 0; i < buf.size(); ++i)
    if (buf[i] != static_cast<unsigned char>(i % 251)) return false;
  return true;
}

TEST(Randombytes, ChunksInterruptionsAndShortReads) {
  struct Case {
    const char* name;
    FakeSource::Mode mode;
    std::size_t n;
  };
  const Case cases[] = {
      {"40 MB in chunks", FakeSource::Mode::kFull, 40'000'000},
      {"short reads continued", FakeSource::Mode::kShort, 100'000},
      {"EINTR retried", FakeSource::Mode::kInterruptEvery2nd, 40'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> buf(c.n, 0xee);
    FakeSource::reset(c.mode, buf.data());
    ASSERT_EQ(intbig_detail::randombytes_from(&FakeSource::source, buf.data(), c.n), 0);
    EXPECT_TRUE(filled_by_offset(buf));
    EXPECT_GE(FakeSource::calls, 2);
    for (std::size_t len : FakeSource::requests) EXPECT_LE(len, intbig_detail::kRandomChunk);
  }
}

TEST(Randombytes, FailureIsReportedWithErrno) {
  // Two short reads, then an error that is not an interruption.
  std::vector<unsigned char> buf(100'000);
  FakeSource::reset(FakeSource::Mode::kFailAt3rd, buf.data());
  errno = 0;
  EXPECT_EQ(intbig_detail::randombytes_from(&FakeSource::source, buf.data(), buf.size()), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(FakeSource::calls, 3);
}

TEST(Randombytes, ZeroBytesMakesNoCall) {
  FakeSource::reset(FakeSource::Mode::kFull, nullptr);
  EXPECT_EQ(intbig_detail::randombytes_from(&FakeSource::source, nullptr, 0), 0);
  EXPECT_EQ(FakeSource::calls, 0);
}

TEST(Randombytes, SystemSource) {
  randombytes_init();
  EXPECT_EQ(randombytes(nullptr, 0), 0);
  unsigned char buf[64] = {};
  ASSERT_EQ(randombytes(buf, sizeof buf), 0);
  int nonzero = 0;
  for (unsigned char b : buf) nonzero += (b != 0);
  EXPECT_GT(nonzero, 0);  // 64 zero bytes by chance: probability 2^-512
}

// ---- Interval samplers --------------------------------------------------------------------------

// Draws until every value of the (small) interval has come up; every draw must lie inside.
void expect_covers(const char* lo_text, const char* hi_text, int width) {
  SCOPED_TRACE(testing::Message() << "[" << lo_text << ", " << hi_text << "]");
  Z lo(lo_text), hi(hi_text), r;
  std::set<std::string> seen;
  const int draws = 40 * width + 200;  // a value is missed with probability below width * e^-40
  for (int i = 0; i < draws; ++i) {
    ASSERT_EQ(ibz_rand_interval(r, lo, hi), 1);
    ASSERT_GE(ibz_cmp(r, lo), 0) << str(r);
    ASSERT_LE(ibz_cmp(r, hi), 0) << str(r);
    seen.insert(str(r));
  }
  EXPECT_EQ(static_cast<int>(seen.size()), width);
}

TEST(IbzRandInterval, BothEndsReached) {
  expect_covers("5", "5", 1);
  expect_covers("0", "1", 2);
  expect_covers("-3", "3", 7);
  expect_covers("0", "256", 257);                                 // 9 bits: two bytes
  expect_covers("0xfffffffffffffffe", "0x10000000000000001", 4);  // across a word boundary
}

// Wide intervals: inside the bounds, and the top bit of the range is reached (a mask that drops
// it would never produce the upper half).
TEST(IbzRandInterval, WideIntervalsReachTheTopBit) {
  for (const unsigned long bits : {63ul, 64ul, 65ul, 128ul, 2100ul /* past the stack buffer */}) {
    SCOPED_TRACE(testing::Message() << "d = 2^" << bits << " - 1");
    Z lo(-1000), hi, d, r, top;
    pow2_plus(d, bits, -1);
    ibz_add(hi, lo, d);
    bool reached_top = false;
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(ibz_rand_interval(r, lo, hi), 1);
      ASSERT_GE(ibz_cmp(r, lo), 0);
      ASSERT_LE(ibz_cmp(r, hi), 0);
      ibz_sub(top, r, lo);
      reached_top |= (ibz_bitsize(top) == bits);
    }
    EXPECT_TRUE(reached_top);
  }
}

TEST(IbzRandInterval, EmptyIntervalAndAliasing) {
  Z lo(10), hi(9), r(777);
  EXPECT_EQ(ibz_rand_interval(r, lo, hi), 0);  // a > b: returns instead of looping
  EXPECT_EQ(ibz_get(r), 777);
  Z a(100), b(103);
  ASSERT_EQ(ibz_rand_interval(a, a, b), 1);  // r is a
  EXPECT_GE(ibz_get(a), 100);
  EXPECT_LE(ibz_get(a), 103);
}

TEST(IbzRandIntervalI, WordBounds) {
  Z r(777), lo(INT64_MIN), hi(INT64_MAX);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(ibz_rand_interval_i(r, INT64_MIN, INT64_MAX), 1);
    EXPECT_GE(ibz_cmp(r, lo), 0);
    EXPECT_LE(ibz_cmp(r, hi), 0);
  }
  std::set<std::int64_t> seen;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ibz_rand_interval_i(r, -1, 1), 1);
    seen.insert(ibz_get(r));
  }
  EXPECT_EQ(seen, (std::set<std::int64_t>{-1, 0, 1}));
  mpz_set_ui(r, 777);
  EXPECT_EQ(ibz_rand_interval_i(r, 5, 3), 0);
  EXPECT_EQ(ibz_get(r), 777);
}

TEST(IbzRandIntervalMinmM, SymmetricInterval) {
  Z r(777);
  ASSERT_EQ(ibz_rand_interval_minm_m(r, 0), 1);
  EXPECT_TRUE(ibz_is_zero(r));

  std::set<std::int64_t> seen;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ibz_rand_interval_minm_m(r, 1), 1);
    seen.insert(ibz_get(r));
  }
  EXPECT_EQ(seen, (std::set<std::int64_t>{-1, 0, 1}));

  const std::int64_t m = (std::int64_t{1} << 62) - 1;  // the largest m with 2m in a signed word
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(ibz_rand_interval_minm_m(r, m), 1);
    EXPECT_GE(ibz_get(r), -m);
    EXPECT_LE(ibz_get(r), m);
  }
  // Outside [0, 2^62): refused, r untouched.
  for (const std::int64_t bad : {std::int64_t{-1}, std::int64_t{1} << 62, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(bad);
    mpz_set_ui(r, 777);
    EXPECT_EQ(ibz_rand_interval_minm_m(r, bad), 0);
    EXPECT_EQ(ibz_get(r), 777);
  }
}

}  // namespace
