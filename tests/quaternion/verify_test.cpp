// The checked mode of the quaternion layer: records that break the invariants of their headers (a
// denominator <= 0, a lattice outside its Hermite normal form) stop the routines that read them.
#include <iso254/verify.hpp>

#include <gtest/gtest.h>

#include <iso254/quaternion/reduction.hpp>

#include "tests/quaternion/quat_fixture.hpp"

using namespace iso254;
using namespace iso254::test;

namespace {

TEST(VerifyQuaternion, RecordsOutsideTheirNormalFormStop) {
  if (!ISO254_VERIFY) GTEST_SKIP() << "needs ISO254_VERIFY";
  struct Case {
    const char* what;
    void (*spoil)(quat_lattice_t&);
  } cases[] = {
      {"zero denominator", [](quat_lattice_t& L) { ibz_set(L.denom, 0); }},
      {"entry below the diagonal", [](quat_lattice_t& L) { ibz_set(L.basis[2][1], 1); }},
      {"entry not reduced modulo its diagonal", [](quat_lattice_t& L) { ibz_set(L.basis[0][3], 2); }},
      {"common factor: 2 Z^4 / 2", [](quat_lattice_t& L) {
         ibz_set(L.denom, 2);
         for (int r = 0; r < 4; r++)
           for (int c = 0; c < 4; c++) ibz_set(L.basis[r][c], r == c ? 2 : 0);
       }},
  };
  for (const Case& c : cases) {
    const auto multiply = [&c] {
      Lattice L, r;
      quat_lattice_O0(L.v);
      c.spoil(L.v);
      quat_lattice_mul(r.v, L.v, L.v);
    };
    EXPECT_DEATH(multiply(), "quat_lattice_mul: a lattice not in normal form") << c.what;
  }
  const auto norm = [] {
    Elem x(1, 1, 2, 3, 4);
    ibz_set(x.v.denom, -1);
    Q q;
    quat_elem_norm(q.v, x.v);
  };
  EXPECT_DEATH(norm(), "quat_elem_norm: a denominator <= 0");
}

TEST(VerifyQuaternion, NormalFormsRunThrough) {
  // What the constructors write passes every check.
  Lattice O0, r;
  quat_lattice_O0(O0.v);
  quat_lattice_mul(r.v, O0.v, O0.v);
  quat_elem_t b[4];
  for (auto& e : b) quat_elem_init(e);
  quat_lattice_lll(b, r.v);
  for (auto& e : b) quat_elem_finalize(e);
  EXPECT_TRUE(quat_lattice_equal(r.v, O0.v));
}

}  // namespace
