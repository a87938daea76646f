// Linked into a copy of ec-test with -Wl,--wrap on xMUL and ec_dlog_3, so that the program's
// failure reports and exit status can be tested (tests/programs/ec-test.sh). The environment
// variable ISO254_EC_TEST_FAULT picks the fault: "ecc" corrupts [126]P (the third known-answer
// check), "dlog3" flips the low bit of every first logarithm of ec_dlog_3; anything else, or
// nothing, leaves both routines exact.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>

using iso254::ec_basis_t;
using iso254::ec_curve_t;
using iso254::ec_point_t;

namespace {

bool fault_is(const char* name) {
  const char* fault = std::getenv("ISO254_EC_TEST_FAULT");
  return fault != nullptr && std::strcmp(fault, name) == 0;
}

}  // namespace

extern "C" {
void __real__ZN6iso2544xMULERNS_10ec_point_tERKS0_PKmRKNS_10ec_curve_tE(ec_point_t& Q,
                                                                        const ec_point_t& P,
                                                                        const std::uint64_t k[4],
                                                                        const ec_curve_t& E);

void __wrap__ZN6iso2544xMULERNS_10ec_point_tERKS0_PKmRKNS_10ec_curve_tE(ec_point_t& Q,
                                                                        const ec_point_t& P,
                                                                        const std::uint64_t k[4],
                                                                        const ec_curve_t& E) {
  __real__ZN6iso2544xMULERNS_10ec_point_tERKS0_PKmRKNS_10ec_curve_tE(Q, P, k, E);
  const bool is_126 = k[0] == 126 && k[1] == 0 && k[2] == 0 && k[3] == 0;
  if (is_126 && fault_is("ecc")) iso254::fp2_add(Q.x, Q.x, Q.z);
}

bool __real__ZN6iso2549ec_dlog_3EPmS0_RKNS_10ec_basis_tERKNS_10ec_point_tERKNS_10ec_curve_tE(
    std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
    const ec_curve_t& E);

bool __wrap__ZN6iso2549ec_dlog_3EPmS0_RKNS_10ec_basis_tERKNS_10ec_point_tERKNS_10ec_curve_tE(
    std::uint64_t a[4], std::uint64_t b[4], const ec_basis_t& B, const ec_point_t& R,
    const ec_curve_t& E) {
  const bool found =
      __real__ZN6iso2549ec_dlog_3EPmS0_RKNS_10ec_basis_tERKNS_10ec_point_tERKNS_10ec_curve_tE(
          a, b, B, R, E);
  if (fault_is("dlog3")) a[0] ^= 1;
  return found;
}
}
