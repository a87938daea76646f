// The wiping finalisers, observed through GMP's allocator hooks: every block that a secure
// finaliser hands back must hold no limb of the value any more, including limbs that were allocated
// but no longer in use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include <iso254/intbig/intbig.hpp>

using namespace iso254;

namespace {

struct FreedBlock {
  std::size_t bytes;
  std::size_t nonzero_words;  // words other than 0
  mp_limb_t word0;
};

bool g_recording = false;
std::map<const void*, FreedBlock> g_freed;

void* hook_alloc(std::size_t n) { return std::malloc(n); }
void* hook_realloc(void* p, std::size_t, std::size_t n) { return std::realloc(p, n); }
void hook_free(void* p, std::size_t n) {
  if (g_recording) {
    FreedBlock b{n, 0, 0};
    const auto* w = static_cast<const mp_limb_t*>(p);
    for (std::size_t i = 0; i < n / sizeof(mp_limb_t); ++i) b.nonzero_words += (w[i] != 0);
    if (n >= sizeof(mp_limb_t)) b.word0 = w[0];
    g_freed[p] = b;
  }
  std::free(p);
}

class SecureFinalize : public ::testing::Test {
 protected:
  void SetUp() override {
    mp_get_memory_functions(&alloc_, &realloc_, &free_);
    mp_set_memory_functions(&hook_alloc, &hook_realloc, &hook_free);
    g_freed.clear();
  }
  void TearDown() override {
    g_recording = false;
    mp_set_memory_functions(alloc_, realloc_, free_);
  }
  // A value with the given number of all-ones-pattern limbs.
  static void fill(mpz_ptr x, int limbs) {
    mpz_set_ui(x, 0);
    for (int i = 0; i < limbs; ++i) {
      mpz_mul_2exp(x, x, 64);
      mpz_add_ui(x, x, 0xa5a5a5a5a5a5a5a5ul ^ static_cast<unsigned long>(i));
    }
  }

 private:
  void* (*alloc_)(std::size_t) = nullptr;
  void* (*realloc_)(void*, std::size_t, std::size_t) = nullptr;
  void (*free_)(void*, std::size_t) = nullptr;
};

TEST_F(SecureFinalize, IntegerLeavesNoLimb) {
  struct Case {
    const char* name;
    int limbs_before, limbs_after;  // grow to the first size, then shrink to the second
  };
  const Case cases[] = {{"one limb", 1, 1}, {"two limbs", 2, 2}, {"shrunk 4 -> 1", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ibz_t x;
    ibz_init(x);
    fill(x, c.limbs_before);
    mpz_tdiv_q_2exp(x, x, 64u * static_cast<unsigned>(c.limbs_before - c.limbs_after));
    const void* block = x->_mp_d;
    const std::size_t bytes = static_cast<std::size_t>(x->_mp_alloc) * sizeof(mp_limb_t);
    g_freed.clear();
    g_recording = true;
    ibz_secure_finalize(x);
    g_recording = false;
    ASSERT_EQ(g_freed.count(block), 1u);
    EXPECT_EQ(g_freed[block].bytes, bytes);
    EXPECT_EQ(g_freed[block].nonzero_words, 0u);
  }
}

TEST_F(SecureFinalize, NeverAllocatedIntegerIsFine) {
  ibz_t x;
  ibz_init(x);  // may aim at GMP's shared read-only dummy limb
  g_recording = true;
  ibz_secure_finalize(x);
  g_recording = false;
  for (const auto& [p, b] : g_freed) EXPECT_EQ(b.nonzero_words, 0u);
}

TEST_F(SecureFinalize, RationalWipesNumeratorAndDenominator) {
  ibq_t q;
  ibq_init(q);
  fill(mpq_numref(q), 3);
  fill(mpq_denref(q), 2);
  mpz_setbit(mpq_denref(q), 0);  // keep it odd...
  mpz_setbit(mpq_numref(q), 1);  // ...and the numerator even: the fraction stays as built
  mpq_canonicalize(q);
  const void* num = mpq_numref(q)->_mp_d;
  const void* den = mpq_denref(q)->_mp_d;
  g_recording = true;
  ibq_secure_finalize(q);
  g_recording = false;
  ASSERT_EQ(g_freed.count(num), 1u);
  ASSERT_EQ(g_freed.count(den), 1u);
  EXPECT_EQ(g_freed[num].nonzero_words, 0u);
  // The denominator is left as 1 (q = 0/1) before it is released: only that word may be set.
  EXPECT_LE(g_freed[den].word0, 1u);
  EXPECT_EQ(g_freed[den].nonzero_words, g_freed[den].word0);
}

TEST_F(SecureFinalize, PairWipesBothComponents) {
  ibz_vec_2_t v;
  ibz_vec_2_init(v);
  fill(v[0], 2);
  fill(v[1], 3);
  const void* b0 = v[0]->_mp_d;
  const void* b1 = v[1]->_mp_d;
  g_recording = true;
  ibz_vec_2_secure_finalize(v);
  g_recording = false;
  ASSERT_EQ(g_freed.count(b0), 1u);
  ASSERT_EQ(g_freed.count(b1), 1u);
  EXPECT_EQ(g_freed[b0].nonzero_words, 0u);
  EXPECT_EQ(g_freed[b1].nonzero_words, 0u);
}

}  // namespace
