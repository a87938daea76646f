// mont-test [count]: the x-only differential arithmetic on y^2 = x^3 + x.
//
// Three-point ladders on the fixed torsion bases, repeated multiplications by the odd torsion primes
// and the divide-and-conquer cofactor multiples, for count iterations (128 without an argument),
// then two benchmarks over arrays of count random inputs: xDBLv2 and a 4-isogeny evaluation step.
//
// Every computation is checked against what it points at: the cofactor multiples have exactly the
// prime order of their index (not infinity, and infinity after one more multiplication by the
// prime), the start curve's coefficient is 0, and the A basis lies on the curve while the B basis
// lies on its twist. The first failed check prints one line naming it and the iteration, and the
// program exits with status 1. A count of zero runs no iteration and times nothing (both bench
// lines report 0 cycles). A count that is not a whole number from 0 up prints the usage line on
// standard error and exits with status 1.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include "programs/common.hpp"
#include "programs/mont_routines.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

std::int32_t TEST_LOOPS = 128;

const char* const kUsage = "usage: mont-test [count]   (count: a whole decimal number, 0 or more)";

// 4-isogeny evaluation of (X : Z) with coefficients K0, K1, K2, in the library's xeval_4 order.
// R may be P.
void eval_4(ec_point_t& R, const ec_point_t& P, const fp2_t& K0, const fp2_t& K1, const fp2_t& K2) {
  fp2_t t0, t1;
  fp2_add(t0, P.x, P.z);
  fp2_sub(t1, P.x, P.z);
  fp2_mul(R.x, t0, K1);
  fp2_mul(R.z, t1, K2);
  fp2_mul(t0, t0, t1);
  fp2_mul(t0, t0, K0);
  fp2_add(t1, R.x, R.z);
  fp2_sub(R.z, R.x, R.z);
  fp2_sqr(t1, t1);
  fp2_sqr(R.z, R.z);
  fp2_add(R.x, t0, t1);
  fp2_sub(t0, t0, R.z);
  fp2_mul(R.x, R.x, t1);
  fp2_mul(R.z, R.z, t0);
}

const char* const kPointNames[3] = {"P", "Q", "P-Q"};

// The point of prime index i has exactly the order TORSION_ODD_PRIMES[i]: it is not infinity, and
// [l_i] times it is. T ends as [l_i]T. it < 0 names the setup, otherwise the iteration.
void check_prime_order(ec_point_t& T, int i, const ec_curve_a24_t& A24, const char* what, std::int32_t it) {
  const unsigned long long l = TORSION_ODD_PRIMES[i];
  char where[32];
  if (it < 0) std::snprintf(where, sizeof where, "setup");
  else std::snprintf(where, sizeof where, "iteration %d", it);
  if (ec_is_zero(T)) report_mismatch("mont-test: %s is infinity before [%llu] (%s)", what, l, where);
  mul_by_odd_prime(T, i, A24);
  if (!ec_is_zero(T)) report_mismatch("mont-test: [%llu]%s is not infinity (%s)", l, what, where);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) TEST_LOOPS = count_or_usage(argv[1], kUsage);

  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  fp2_t A;
  coeff(A, A24);
  if (!fp2_is_zero(A)) report_mismatch("mont-test: coeff of the start curve is not 0 (setup)");

  // Setup, first side: [3^77] of the A basis, then its cofactor multiples of orders 3 and 13.
  ec_basis_t BA, BB;
  ec_basis_load_plus_odd_torsion(BA);
  ec_basis_load_minus_odd_torsion(BB);
  ec_point_t basis[3] = {BA.P, BA.Q, BA.PQ};
  for (int j = 0; j < 3; j++) {
    if (!isrational(basis[j], A))
      report_mismatch("mont-test: A basis %s is not on the curve (setup)", kPointNames[j]);
  }
  for (int i = 0; i < 2; i++) {
    for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[i]; e++) {
      for (ec_point_t& P : basis) mul_by_odd_prime(P, i, A24);
    }
  }
  ec_point_t arrays[3][3];  // one prime-indexed array for each of P, Q, P - Q
  char what[64];
  for (int j = 0; j < 3; j++) {
    arrays[j][0] = basis[j];
    cofactor_multiples(arrays[j], A24, 0, 2);
  }
  for (int j = 0; j < 3; j++) {
    for (int i = 0; i < 2; i++) {
      std::snprintf(what, sizeof what, "A basis %s entry %d", kPointNames[j], i);
      check_prime_order(arrays[j][i], i, A24, what, -1);
    }
  }

  // Setup, second side: the B basis and its multiples of order 11.
  ec_point_t basis_b[3] = {BB.P, BB.Q, BB.PQ};
  for (int j = 0; j < 3; j++) {
    if (isrational(basis_b[j], A))
      report_mismatch("mont-test: B basis %s is on the curve, not on its twist (setup)", kPointNames[j]);
  }
  for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[2]; e++) {
    for (ec_point_t& P : basis_b) mul_by_odd_prime(P, 2, A24);
  }
  for (int j = 0; j < 3; j++) {
    arrays[j][2] = basis_b[j];
    cofactor_multiples(arrays[j], A24, 2, 3);
    std::snprintf(what, sizeof what, "B basis %s entry 2", kPointNames[j]);
    check_prime_order(arrays[j][2], 2, A24, what, -1);
  }


  std::int32_t i;
  for (i = 0; i < TEST_LOOPS; i++) {
    print_progress(i, TEST_LOOPS, "EC differential arithmetic");
    ec_point_t R[3];
    fp2_t k;
    fp2_random(k);
    ladder3pt(R[0], k.re.limb, BA.P, BA.Q, BA.PQ, A24);
    for (int pi = 0; pi < 2; pi++) {
      for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[pi]; e++) mul_by_odd_prime(R[0], pi, A24);
    }
    cofactor_multiples(R, A24, 0, 2);
    check_prime_order(R[0], 0, A24, "R[0]", i);
    check_prime_order(R[1], 1, A24, "R[1]", i);

    fp2_random(k);
    ladder3pt(R[2], k.re.limb, BB.P, BB.Q, BB.PQ, A24);
    for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[2]; e++) mul_by_odd_prime(R[2], 2, A24);
    cofactor_multiples(R, A24, 2, 3);
    check_prime_order(R[2], 2, A24, "R[2]", i);
  }
  if (TEST_LOOPS != 0)
    std::printf("[%3d%%] Tested EC differential arithmetic:\tNo errors!\n", percent(i, TEST_LOOPS));
  std::puts("-- All tests passed.");

  // Benchmarks: all inputs drawn first, one pair of counter reads around each loop.
  unsigned long long dbl_cycles = 0, eval_cycles = 0;
  if (TEST_LOOPS > 0) {
    const std::size_t n = static_cast<std::size_t>(TEST_LOOPS);
    auto* Pts = static_cast<ec_point_t*>(checked_calloc(n, sizeof(ec_point_t)));
    auto* Prm = static_cast<ec_curve_a24_t*>(checked_calloc(n, sizeof(ec_curve_a24_t)));
    for (std::size_t j = 0; j < n; j++) {
      fp2_random(Pts[j].x);
      fp2_random(Pts[j].z);
      fp2_random(Prm[j].x);
      fp2_random(Prm[j].z);
    }
    std::uint64_t start = cpucycles();
    for (std::size_t j = 0; j < n; j++) xDBLv2(Pts[j], Pts[j], Prm[j]);
    std::uint64_t end = cpucycles();
    dbl_cycles = (end - start) / n;

    auto* K0 = static_cast<ec_point_t*>(checked_calloc(n, sizeof(ec_point_t)));
    auto* K1 = static_cast<ec_point_t*>(checked_calloc(n, sizeof(ec_point_t)));
    auto* K2 = static_cast<ec_point_t*>(checked_calloc(n, sizeof(ec_point_t)));
    for (std::size_t j = 0; j < n; j++) {
      fp2_random(K0[j].x);
      fp2_random(K0[j].z);
      fp2_random(K1[j].x);
      fp2_random(K1[j].z);
      fp2_random(K2[j].x);
      fp2_random(K2[j].z);
    }
    start = cpucycles();
    for (std::size_t j = 0; j < n; j++) eval_4(Pts[j], Pts[j], K0[j].x, K1[j].x, K2[j].x);
    end = cpucycles();
    eval_cycles = (end - start) / n;
    std::free(K2);
    std::free(K1);
    std::free(K0);
    std::free(Prm);
    std::free(Pts);
  }
  std::printf("xDBLv2 bench: %7lld cycles\n", static_cast<long long>(dbl_cycles));
  std::printf("xeval_4 bench: %7lld cycles\n", static_cast<long long>(eval_cycles));
  return finish_output(0);
}
