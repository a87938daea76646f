// The isogeny context: explicit contexts give the results of the forms without one, the steps of
// isogenies on different contexts interleave without touching each other, the per-thread default
// contexts are distinct, and the lifecycle (kinds, trees, release) is what the header states.
#include <iso254/isogeny/context.hpp>

#include <thread>

#include <gtest/gtest.h>

#include "tests/isogeny/isogeny_jobs.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

const job_set& jobs() {
  static const job_set set;
  return set;
}

// Every pair of jobs (a job with itself included), each on its own context, step by step in
// lock-step: each outcome is bit for bit that of the job run alone through the default context.
TEST(IsogenyContext, InterleavedContextsGiveTheResultsOfTheDefaultForms) {
  const job_set& set = jobs();
  std::vector<job_outcome> alone;
  for (const isogeny_job& j : set.jobs) alone.push_back(run_job(j, set));
  isogeny_ctx_owner a(isogeny_ctx_create()), b(isogeny_ctx_create());
  ASSERT_TRUE(a && b);
  for (std::size_t x = 0; x < set.jobs.size(); x++) {
    for (std::size_t y = 0; y < set.jobs.size(); y++) {
      SCOPED_TRACE(testing::Message() << set.jobs[x].name << " beside " << set.jobs[y].name);
      job_outcome ox{}, oy{};
      for (int s = 0; s < kJobSteps; s++) {
        run_job_step(s, set.jobs[x], set, ox, *a);
        run_job_step(s, set.jobs[y], set, oy, *b);
      }
      EXPECT_TRUE(same_outcome(ox, alone[x]));
      EXPECT_TRUE(same_outcome(oy, alone[y]));
    }
  }
}

// A fresh context holds nothing; each step leaves its kind; kps_clear ends a square-root set and
// frees its tree, and is harmless repeated or on a fresh context; destroying a context that owns
// a tree frees it (the leak checker of the sanitizer build would see it otherwise).
TEST(IsogenyContext, KindsTreesAndRelease) {
  const job_set& set = jobs();
  isogeny_ctx_owner ctx(isogeny_ctx_create());
  ASSERT_TRUE(ctx);
  EXPECT_EQ(isogeny_ctx_kind(*ctx), isogeny_kind_t::none);
  EXPECT_EQ(kps_tree_leaves(*ctx), 0);
  kps_clear(*ctx);
  kps_clear(*ctx);
  EXPECT_EQ(isogeny_ctx_kind(*ctx), isogeny_kind_t::none);

  const struct {
    job_kind kind;
    isogeny_kind_t after_codomain;
    int leaves;
    kps_sqrt_sizes_t sizes;
  } cases[] = {
      {job_kind::deg2, isogeny_kind_t::deg2, 0, {0, 0, 0}},
      {job_kind::deg4, isogeny_kind_t::deg4, 0, {0, 0, 0}},
      {job_kind::deg4_singular, isogeny_kind_t::deg4_singular, 0, {0, 0, 0}},
      {job_kind::velu, isogeny_kind_t::velu, 0, {0, 0, 0}},
      {job_kind::sqrt, isogeny_kind_t::sqrt_velu, 2, {2, 1, 2}},
      {job_kind::sqrt_sized, isogeny_kind_t::sqrt_velu, 4, {4, 2, 28}},
  };
  for (const auto& c : cases) {
    const isogeny_job* j = nullptr;
    for (const isogeny_job& cand : set.jobs)
      if (cand.kind == c.kind && j == nullptr) j = &cand;
    ASSERT_NE(j, nullptr);
    SCOPED_TRACE(j->name);
    job_outcome o{};
    run_job_step(0, *j, set, o, *ctx);
    run_job_step(1, *j, set, o, *ctx);
    EXPECT_EQ(isogeny_ctx_kind(*ctx), c.after_codomain);
    EXPECT_EQ(kps_tree_leaves(*ctx), c.leaves);
    const kps_sqrt_sizes_t z = kps_sqrt_sizes(*ctx);
    EXPECT_EQ(z.sI, c.sizes.sI);
    EXPECT_EQ(z.sJ, c.sizes.sJ);
    EXPECT_EQ(z.sK, c.sizes.sK);
    kps_clear(*ctx);
    const bool sqrt = c.after_codomain == isogeny_kind_t::sqrt_velu;
    EXPECT_EQ(isogeny_ctx_kind(*ctx), sqrt ? isogeny_kind_t::none : c.after_codomain);
    EXPECT_EQ(kps_tree_leaves(*ctx), 0);
  }

  const isogeny_job& sqrt499 = set.jobs[8];
  ASSERT_TRUE(kps_s_sized(*ctx, sqrt499.l, sqrt499.sI, sqrt499.sJ, sqrt499.sK, sqrt499.K, set.A24));
  EXPECT_EQ(kps_tree_leaves(*ctx), 11);
  ctx.reset();  // releases the tree with the context
  ctx.reset();
  isogeny_ctx_destroy(nullptr);
}

// Each thread has its own default context: a kernel step on one thread leaves another's alone.
TEST(IsogenyContext, DefaultContextIsPerThread) {
  const job_set& set = jobs();
  const isogeny_job& velu13 = set.jobs[3];
  ASSERT_EQ(velu13.kind, job_kind::velu);
  kps_t(velu13.i, velu13.K, set.A24);
  const isogeny_ctx_t* mine = &isogeny_ctx_default();
  const isogeny_ctx_t* theirs = nullptr;
  isogeny_kind_t their_kind_at_start = isogeny_kind_t::velu;
  std::thread t([&] {
    theirs = &isogeny_ctx_default();
    their_kind_at_start = isogeny_ctx_kind(*theirs);
    const isogeny_job& sqrt499 = set.jobs[8];
    EXPECT_TRUE(kps_s_sized(sqrt499.l, sqrt499.sI, sqrt499.sJ, sqrt499.sK, sqrt499.K, set.A24));
    // No kps_clear: the tree goes with the thread's default context when the thread exits.
  });
  t.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(their_kind_at_start, isogeny_kind_t::none);
  EXPECT_EQ(isogeny_ctx_kind(isogeny_ctx_default()), isogeny_kind_t::velu);
  ec_curve_a24_t B;
  xisog_t(B, velu13.i, set.A24);
  EXPECT_TRUE(same_bits(B, run_job(velu13, set).B));
}

}  // namespace
