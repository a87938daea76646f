// velu-test: a chain of odd-degree isogenies end to end.
//
// For each odd torsion prime (3, 13 on y^2 = x^3 + x from the A basis; then 11 on a fresh start
// curve from the B basis, a twist basis) the program builds a kernel generator from the fixed
// torsion bases, runs the kernel, codomain and evaluation steps, and moves on to the image curve:
// Vélu's formulas below degree 84, the square-root method from 84 on.
//
// Every step is checked against what it must give: each kernel generator K is not infinity and
// [l]K is; after the 3-isogeny the image of the kernel-generating point has exact order 13 on the
// codomain, and the 13-isogeny maps it to infinity; PB keeps exact order 11 through the 3- and
// 13-isogenies and PA keeps exact order 3^78 * 13 through the 11-isogeny (and the 11-isogeny maps
// its kernel generator to infinity). The first failed check prints one line naming it and the
// prime and ends the program with status 1, without the closing line. Any argument prints the
// usage line on standard error and exits with status 1.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "programs/common.hpp"
#include "programs/mont_routines.hpp"
#include "programs/output.hpp"

using namespace iso254;

namespace {

// k = four rand() words, least significant first.
void random_scalar(std::uint64_t k[4]) {
  for (int w = 0; w < 4; w++) k[w] = static_cast<std::uint64_t>(std::rand());
}

unsigned long prime(int i) { return static_cast<unsigned long>(TORSION_ODD_PRIMES[i]); }

// T has exactly the order of the prime of index i on the curve A24; step is the prime index of the
// isogeny the check belongs to (named in the report).
void check_prime_order(const ec_point_t& T, int i, const ec_curve_a24_t& A24, const char* what, int step) {
  if (ec_is_zero(T)) report_mismatch("velu-test: %s is infinity (prime %lu)", what, prime(step));
  ec_point_t U = T;
  mul_by_odd_prime(U, i, A24);
  if (!ec_is_zero(U))
    report_mismatch("velu-test: [%lu]%s is not infinity (prime %lu)", prime(i), what, prime(step));
}

// T has exactly the order 3^78 * 13 on the curve A24: [3^78 * 13]T is infinity, [3^77 * 13]T and
// [3^78]T are not. i is the prime index of the isogeny T went through.
void check_order_A(const ec_point_t& T, const ec_curve_a24_t& A24, int i) {
  ec_point_t U = T;
  for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[0]; e++) mul_by_odd_prime(U, 0, A24);  // [3^77]T
  ec_point_t W = U, V = U;
  mul_by_odd_prime(W, 1, A24);  // [3^77 * 13]T
  mul_by_odd_prime(V, 0, A24);  // [3^78]T
  ec_point_t N = V;
  mul_by_odd_prime(N, 1, A24);  // [3^78 * 13]T
  if (ec_is_zero(W) || ec_is_zero(V) || !ec_is_zero(N))
    report_mismatch("velu-test: the image of PA does not have the order 3^78*13 (prime %lu)", prime(i));
}

void progress(int number, int pct) {
  std::printf("// Processing the %d-th prime:\t", number);
  std::printf("%2d%%", pct);
  std::fflush(stdout);
  std::printf("\r\033[K");
}

void result_line(int i) {
  if (TORSION_ODD_PRIMES[i] < KPS_SQRT_THRESHOLD) {
    std::printf("[\033[0;31m%7ld\033[0m] --------------------------- \n",
                static_cast<long>(TORSION_ODD_PRIMES[i]));
  } else {
    const kps_sqrt_sizes_t s = kps_sqrt_sizes(isogeny_ctx_default());
    std::printf("[\033[0;31m%7ld\033[0m] (#I: %3d, #J: %3d, #K: %3d) \n",
                static_cast<long>(TORSION_ODD_PRIMES[i]), s.sI, s.sJ, s.sK);
  }
}

// One isogeny of prime index i with kernel generator K on A24: codomain into A24, and the points
// pts[0 .. n-1] mapped through it.
void isogeny_step(int i, const ec_point_t& K, ec_curve_a24_t& A24, fp2_t& Aff, ec_point_t* pts[],
                  int n) {
  const bool velu = TORSION_ODD_PRIMES[i] < KPS_SQRT_THRESHOLD;
  if (velu) {
    kps_t(i, K, A24);
  } else {
    kps_s(i, K, A24);
  }
  result_line(i);
  ec_curve_a24_t image;
  if (velu) {
    xisog_t(image, i, A24);
  } else {
    xisog_s(image, i, A24);
  }
  for (int m = 0; m < n; m++) {
    if (velu) {
      xeval_t(*pts[m], i, *pts[m]);
    } else {
      xeval_s(*pts[m], i, *pts[m], A24);
    }
  }
  coeff(Aff, image);
  A24 = image;
  kps_clear(i);
}

}  // namespace

int main(int argc, char**) {
  reject_arguments(argc, "usage: velu-test   (no arguments)");

  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  fp2_t Aff;
  coeff(Aff, A24);

  ec_basis_t BA, BB;
  ec_basis_load_plus_odd_torsion(BA);
  ec_basis_load_minus_odd_torsion(BB);
  ec_point_t PA = BA.P, QA = BA.Q, PQA = BA.PQ;
  ec_point_t PB = BB.P, QB = BB.Q, PQB = BB.PQ;

  // First side: primes 3 and 13 from the A basis multiplied by 3^77.
  for (int i = 0; i < 2; i++) {
    for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[i]; e++) {
      mul_by_odd_prime(PA, i, A24);
      mul_by_odd_prime(QA, i, A24);
      mul_by_odd_prime(PQA, i, A24);
    }
  }
  std::uint64_t k[4];
  random_scalar(k);
  ec_point_t R;
  ladder3pt(R, k, PA, QA, PQA, A24);

  for (int i = 0; i < 2; i++) {
    progress(i + 1, 50 * i);
    ec_point_t K = R;
    if (i == 0) mul_by_odd_prime(K, 1, A24);
    check_prime_order(K, i, A24, "the kernel generator", i);
    ec_point_t* pts[2] = {&PB, &R};
    isogeny_step(i, K, A24, Aff, pts, 2);
    check_prime_order(PB, 2, A24, "the image of PB", i);
    if (i == 0) {
      check_prime_order(R, 1, A24, "the image of R", i);
    } else if (!ec_is_zero(R)) {
      report_mismatch("velu-test: the image of R is not infinity (prime %lu)", prime(i));
    }
  }

  // Second side: prime 11 from the B basis on a fresh start curve.
  ec_curve_set_start_a24(A24);
  coeff(Aff, A24);
  PA = BA.P;  // the first side changed both
  PB = BB.P;
  for (std::uint64_t e = 1; e < TORSION_ODD_POWERS[2]; e++) {
    mul_by_odd_prime(PB, 2, A24);
    mul_by_odd_prime(QB, 2, A24);
    mul_by_odd_prime(PQB, 2, A24);
  }
  random_scalar(k);
  ladder3pt(R, k, PB, QB, PQB, A24);

  progress(3, 66);
  const ec_point_t K = R;
  check_prime_order(K, 2, A24, "the kernel generator", 2);
  ec_point_t* pts[2] = {&PA, &R};
  isogeny_step(2, K, A24, Aff, pts, 2);
  check_order_A(PA, A24, 2);
  if (!ec_is_zero(R)) report_mismatch("velu-test: the image of R is not infinity (prime %lu)", prime(2));

  std::puts("-- All tests passed!");
  return finish_output(0);
}
