// The checked mode of the curve layer: a routine whose result would be the record (0 : 0), which is
// no point, stops with one line naming itself. Each call below is outside its routine's domain: a
// (0 : 0) input, or a differential addition with the difference O. Inside the domains no routine
// returns (0 : 0): ladder_edges_test.cpp runs every exceptional configuration in this mode too.
#include <iso254/verify.hpp>

#include <gtest/gtest.h>

#include <string>

#include <iso254/ec/ec.hpp>
#include "ec_reference.hpp"

using namespace iso254;
using namespace iso254::ec_test;

namespace {

struct Setup {
  ec_curve_t E = curve_of(fp2_small(6));
  ec_curve_a24_t A24 = a24_of(E);
  ec_point_t G = to_proj(Aff{false, fp2_small(5), {}});  // any x: the formulas do not check it
  ec_point_t O = to_proj(Aff{});
  ec_point_t null{};  // (0 : 0)
  std::uint64_t one[4] = {1, 0, 0, 0};
};
const Setup& s() {
  static const Setup setup;
  return setup;
}

ec_point_t R, S;  // outputs

TEST(VerifyCurves, NullResultStopsNamingTheRoutine) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  struct Call {
    const char* fn;
    void (*run)();
  };
  const Call cases[] = {
      {"xDBL", [] { xDBL(R, s().null, s().E); }},
      {"ec_dbl", [] { ec_dbl(R, s().E, s().null); }},
      {"xDBLv2", [] { xDBLv2(R, s().null, s().A24); }},
      {"ec_add", [] { ec_add(R, s().G, s().G, s().O); }},  // difference O: Q = P
      {"xDBLADD", [] { xDBLADD(R, S, s().G, s().G, s().O, s().A24); }},
      {"xMUL", [] { xMUL(R, s().null, s().one, s().E); }},
      {"xMULv2", [] { xMULv2(R, s().null, s().one, 1, s().A24); }},
      {"ec_mul", [] { ec_mul(R, s().E, s().one, s().null); }},
      {"ec_ladder3pt", [] { ec_ladder3pt(R, s().one, s().null, s().G, s().G, s().E); }},
      {"xDBLMUL",
       [] { xDBLMUL(R, s().null, s().one, s().null, s().one, s().null, s().E); }},
      {"ec_biscalar_mul",
       [] { ec_biscalar_mul(R, s().E, s().one, s().one, {s().null, s().null, s().null}); }},
  };
  for (const Call& c : cases) {
    SCOPED_TRACE(c.fn);
    EXPECT_DEATH(c.run(),
                 std::string("^iso254: invariant broken: ") + c.fn + " returned \\(0 : 0\\)\n$");
  }
}

}  // namespace
