// The checked mode of the isogeny layer: prime indices outside the tables stop the kernel,
// codomain and evaluation steps, and so does a codomain or evaluation step that does not follow
// the kernel step of its kind and degree on its own context (a fresh one, one released by
// kps_clear, or one whose set is not the default context's); the sequences the headers allow run
// through.
#include <iso254/verify.hpp>

#include <gtest/gtest.h>

#include <iso254/isogeny/context.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

// The formulas run on any point, so one point of large order stands for every kernel.
struct Setup {
  ec_curve_a24_t A24 = start_curve();
  ec_point_t K = load_point(xPA);
  ec_point_t Q = load_point(xP2);
};
// Built once, on the first call, and only read afterwards. The cases below are lambdas stored as
// plain function pointers, so they can capture nothing and reach the curve and the points through
// this function.
const Setup& s() {
  static const Setup setup;
  return setup;
}

// At namespace scope for the same reason: a lambda without captures can still write to them. No
// test reads their values; what counts is whether a sequence stops or runs through.
ec_curve_a24_t B;  // outputs
ec_point_t R;

TEST(VerifyIsogeny, PrimeIndexOutsideTheTablesStops) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  struct Call {
    // Spliced into the expected message, so it must be the function that stops, not the kernel
    // step run before it.
    const char* fn;
    void (*run)();  // a valid kernel step first where the step needs one, so only i is wrong
  };
  // The tables have indices 0 to 2, so 3 and -1 are the nearest values outside them on either
  // side.
  const Call cases[] = {
      {"kps_t", [] { kps_t(3, s().K, s().A24); }},
      {"kps_t", [] { kps_t(-1, s().K, s().A24); }},
      {"kps_s", [] { kps_s(3, s().K, s().A24); }},
      {"kps_clear", [] { kps_clear(3); }},
      {"xisog_t", [] { kps_t(0, s().K, s().A24); xisog_t(B, 3, s().A24); }},
      {"xisog_s", [] { kps_s(0, s().K, s().A24); xisog_s(B, -1, s().A24); }},
      {"xeval_t", [] { kps_t(0, s().K, s().A24); xeval_t(R, 3, s().Q); }},
      {"xeval_s", [] { kps_s(0, s().K, s().A24); xeval_s(R, 3, s().Q, s().A24); }},
  };
  for (const Call& c : cases) {
    SCOPED_TRACE(c.fn);
    // The statement runs in a child process, so a kernel set it builds is gone before the next
    // case. The pattern is a regular expression, hence the escaped parentheses, and it is anchored
    // at both ends: a stop in the preparing kernel step would name another function and fail the
    // case.
    EXPECT_DEATH(c.run(), std::string("^iso254: invariant broken: prime index out of range "
                                      "\\(0 <= i < 3\\) in ") +
                              c.fn + "\n$");
  }
}

struct Sequence {
  const char* name;
  void (*run)();
  const char* dies_with;  // the message after "invariant broken: " (a regex), or nullptr
};

// Runs each sequence: it must complete, or stop with exactly its message.
template <std::size_t N>
void run_sequences(const Sequence (&cases)[N]) {
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.dies_with == nullptr) {
      // Runs in the test process itself, so what it leaves in the default context is still there
      // for later rows, and a broken invariant here would end the whole program instead of failing
      // one row. Each row therefore starts with the kernel step it needs.
      c.run();
    } else {
      // Only the child process dies and only its context changes, so these rows cannot disturb one
      // another whatever their order.
      EXPECT_DEATH(c.run(), std::string("^iso254: invariant broken: ") + c.dies_with + "\n$");
    }
  }
}

TEST(VerifyIsogeny, StepsFollowTheKernelStepOfTheirKindAndDegree) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  // Indices 0, 1 and 2 stand for the degrees 3, 13 and 11. The sized square-root sets use sI = 4,
  // sJ = 2, sK = 28, which fit the degree: 2 * (2 * 4 * 2 + 28) + 1 = 89.
  const Sequence cases[] = {
      // Broken orders.
      {"Velu set of 3, evaluation for 13",
       [] { kps_t(0, s().K, s().A24); xeval_t(R, 1, s().Q); },
       "xeval_t does not follow kps_t of its degree"},
      {"Velu set of 3, codomain for 13",
       [] { kps_t(0, s().K, s().A24); xisog_t(B, 1, s().A24); },
       "xisog_t does not follow kps_t of its degree"},
      {"square-root set, Velu evaluation",
       [] { kps_s(1, s().K, s().A24); xeval_t(R, 1, s().Q); },
       "xeval_t does not follow kps_t of its degree"},
      {"Velu set, square-root evaluation",
       [] { kps_t(1, s().K, s().A24); xeval_s(R, 1, s().Q, s().A24); },
       "xeval_s does not follow kps_s of its degree \\(or kps_clear ended that set\\)"},
      {"square-root set ended by kps_clear",
       [] { kps_s(1, s().K, s().A24); kps_clear(1); xeval_s(R, 1, s().Q, s().A24); },
       "xeval_s does not follow kps_s of its degree \\(or kps_clear ended that set\\)"},
      {"square-root set ended by kps_clear, sized codomain",
       [] { kps_s(2, s().K, s().A24); kps_clear(2); xisog_s_sized(B, s().A24); },
       "xisog_s_sized does not follow kps_s_sized or kps_s \\(or kps_clear ended that set\\)"},
      {"sized Velu set, sized square-root evaluation",
       [] { (void)kps_t_sized(13, s().K, s().A24); xeval_s_sized(R, s().Q, s().A24); },
       "xeval_s_sized does not follow kps_s_sized or kps_s \\(or kps_clear ended that set\\)"},
      {"sized square-root set, sized Velu codomain",
       [] { (void)kps_s_sized(89, 4, 2, 28, s().K, s().A24); xisog_t_sized(B, s().A24); },
       "xisog_t_sized does not follow kps_t_sized or kps_t"},
      {"sized square-root set, sized Velu evaluation",
       [] { (void)kps_s_sized(89, 4, 2, 28, s().K, s().A24); xeval_t_sized(R, s().Q); },
       "xeval_t_sized does not follow kps_t_sized or kps_t"},
      {"Velu set overwritten by xisog_2",
       [] { kps_t(1, s().K, s().A24); xisog_2(B, s().K); xeval_t(R, 1, s().Q); },
       "xeval_t does not follow kps_t of its degree"},
      {"degree 4, evaluation of degree 2",
       [] { xisog_4(B, s().K); xeval_2(&R, &s().Q, 1); },
       "xeval_2 does not follow xisog_2"},
      {"degree 2, evaluation of degree 4",
       [] { xisog_2(B, s().K); xeval_4(&R, &s().Q, 1); },
       "xeval_4 does not follow xisog_4 or kps_4"},
      {"degree 4, singular evaluation",
       [] { kps_4(s().K); xeval_4_singular(&R, &s().Q, 1, s().K); },
       "xeval_4_singular does not follow xisog_4_singular"},
      {"singular degree 4, evaluation of degree 4",
       [] { xisog_4_singular(B, s().K, s().A24); xeval_4(&R, &s().Q, 1); },
       "xeval_4 does not follow xisog_4 or kps_4"},
      // Orders the headers allow.
      {"kps_4, then xeval_4", [] { kps_4(s().K); xeval_4(&R, &s().Q, 1); }, nullptr},
      {"sized Velu set of 13, then the indexed steps of 13",
       [] {
         (void)kps_t_sized(13, s().K, s().A24);
         // Index 1 is the degree 13 given to kps_t_sized above, so the indexed steps must accept a
         // set that the sized form built.
         xisog_t(B, 1, s().A24);
         xeval_t(R, 1, s().Q);
       },
       nullptr},
      {"kps_clear leaves a Velu set",
       [] { kps_t(2, s().K, s().A24); kps_clear(2); xeval_t(R, 2, s().Q); }, nullptr},
      {"a refused sized set changes nothing",
       [] {
         // The set that has to survive the refused call: with sK = 27 the sizes give 2 * (2 * 4 *
         // 2 + 27) + 1 = 87, not 89.
         kps_t(0, s().K, s().A24);
         (void)kps_s_sized(89, 4, 2, 27, s().K, s().A24);  // sizes do not add up
         // Would stop if the refused call had replaced or ended the Velu set of degree 3.
         xeval_t(R, 0, s().Q);
       },
       nullptr},
      {"square-root isogeny, indexed and sized steps",
       [] {
         // One kernel step serves the codomain and both evaluations, indexed and sized.
         kps_s(2, s().K, s().A24);
         xisog_s(B, 2, s().A24);
         xeval_s(R, 2, s().Q, s().A24);
         xeval_s_sized(R, s().Q, s().A24);
         // Has to come last: it ends a square-root set, as the rows above show, while a Velu set
         // outlives it.
         kps_clear(2);
       },
       nullptr},
  };
  run_sequences(cases);
  kps_clear(0);
}

// The context forms check the context they are given, not the default one.
TEST(VerifyIsogeny, ContextFormsCheckTheirOwnContext) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  const Sequence cases[] = {
      {"fresh context, Velu evaluation",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create());
         xeval_t(*c, R, 0, s().Q);
       },
       "xeval_t does not follow kps_t of its degree"},
      {"fresh context, degree-2 evaluation",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create());
         xeval_2(*c, &R, &s().Q, 1);
       },
       "xeval_2 does not follow xisog_2"},
      {"fresh context while the default one holds the set",
       [] {
         // Gives the default context a valid set of the very degree asked for below, so a check
         // that looked there by mistake would pass and the row would fail for want of a stop.
         kps_s(1, s().K, s().A24);
         isogeny_ctx_owner c(isogeny_ctx_create());
         xisog_s(*c, B, 1, s().A24);
       },
       "xisog_s does not follow kps_s of its degree \\(or kps_clear ended that set\\)"},
      {"square-root set released by kps_clear",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create());
         (void)kps_s_sized(*c, 89, 4, 2, 28, s().K, s().A24);
         // The context form takes no prime index, unlike kps_clear(i) on the default context.
         kps_clear(*c);
         xeval_s_sized(*c, R, s().Q, s().A24);
       },
       "xeval_s_sized does not follow kps_s_sized or kps_s \\(or kps_clear ended that set\\)"},
      {"Velu set of another degree",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create());
         // Index 2 is degree 11 and the codomain step below asks for index 1, degree 13. Both are
         // Velu steps on the same context, so the degree alone is wrong.
         kps_t(*c, 2, s().K, s().A24);
         xisog_t(*c, B, 1, s().A24);
       },
       "xisog_t does not follow kps_t of its degree"},
      {"prime index outside the tables",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create());
         kps_s(*c, 3, s().K, s().A24);
       },
       "prime index out of range \\(0 <= i < 3\\) in kps_s"},
      {"two contexts, each with its own set",
       [] {
         isogeny_ctx_owner c(isogeny_ctx_create()), d(isogeny_ctx_create());
         // The kernel steps of both contexts come before either is used, so each later step
         // follows the other context's kernel step in time and passes only if the record is kept
         // per context.
         kps_4(*c, s().K);
         kps_t(*d, 1, s().K, s().A24);
         xeval_4(*c, &R, &s().Q, 1);
         xisog_t(*d, B, 1, s().A24);
       },
       nullptr},
  };
  run_sequences(cases);
  kps_clear(0);
}

}  // namespace
