// ec-test test <count> | bench <count>: checks and times the curve layer and the discrete logarithms.
//
// test: a fixed known-answer test of the x-only formulas (five checks, stopping at the first
// mismatch), then <count> round trips scalars -> point -> logarithm in the 2^126- and 3^78-torsion.
// Exit status 0 when everything passed, 1 otherwise (also when standard output cannot be written).
// bench: average cycle counts of the x-only formulas and of both logarithms over <count> runs.
//
// All work is on E0: y^2 = x^3 + x. The known answers (programs/ec_test_vectors.hpp) are computed for
// this prime by a PARI/GP script on genuine points of E0; the logarithm round trips use the genuine
// torsion bases. A count that is not a whole decimal number from 0 up, or an unknown mode, prints
// the usage line on standard error (exit status 1).

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include "programs/common.hpp"
#include "programs/ec_test_vectors.hpp"
#include "programs/output.hpp"
#include "programs/test_extras.hpp"

using namespace iso254;

namespace {

std::int32_t TEST_LOOPS = 512;
std::int32_t BENCH_LOOPS = 1000;

// 2^126; 2^125 is the library's TWOpFm1.
const std::uint64_t TWOpF[4] = {0, 0x4000000000000000ULL, 0, 0};

const char* const kUsage = "usage: ec-test test|bench <reps>   (reps: a whole decimal number, 0 or more)";

void print_separator() {
  std::puts(
      "\n--------------------------------------------------------------------------------------------"
      "------------\n");
}

// E0 as (A : C) = (0 : 1).
ec_curve_t start_curve() {
  ec_curve_t E;
  ec_curve_set_start(E);
  return E;
}

// (fp2_tomont(x) : 1) from a plain vector of eight words.
ec_point_t vector_point(const std::uint64_t words[8]) {
  fp2_t x;
  for (int k = 0; k < 4; ++k) {
    x.re.limb[k] = words[k];
    x.im.limb[k] = words[4 + k];
  }
  fp2_tomont(x, x);
  ec_point_t P;
  ec_point_from_x(P, x);
  return P;
}

// x/z in plain form compared with the expected eight words.
bool matches(const ec_point_t& P, const std::uint64_t expected[8]) {
  fp2_t t = P.z;
  fp2_inv(t);
  fp2_mul(t, P.x, t);
  fp2_frommont(t, t);
  std::uint64_t got[8];
  for (int k = 0; k < 4; ++k) {
    got[k] = t.re.limb[k];
    got[4 + k] = t.im.limb[k];
  }
  return compare_words(got, expected, 8) == 0;
}

int ec_test() {
  print_separator();
  std::printf("Testing ecc functions: \n");
  const ec_curve_t E = start_curve();
  const ec_point_t P = vector_point(ec_vec_Px);
  const ec_point_t Q = vector_point(ec_vec_Qx);
  const ec_point_t Dq = vector_point(ec_vec_x2PmQ);
  const std::uint64_t scalar126[4] = {126, 0, 0, 0};

  bool ok = true;
  ec_point_t D, S, T;
  xDBL(D, P, E);
  ok = matches(D, ec_vec_x2P);
  if (ok) {
    ec_add(S, D, Q, Dq);  // its own record: check 5 needs the original Q
    ok = matches(S, ec_vec_x2PpQ);
  }
  if (ok) {
    xMUL(T, P, scalar126, E);
    ok = matches(T, ec_vec_x126P);
  }
  if (ok) {
    xMUL(T, P, ec_vec_k, E);
    ok = matches(T, ec_vec_xkP);
  }
  if (ok) {
    ec_normalize(D);
    xDBLMUL(T, Q, ec_vec_k, D, ec_vec_l, Dq, E);
    ok = matches(T, ec_vec_xkQl2P);
  }
  if (ok) {
    std::printf("  ECC arithmetic tests ............................................ PASSED\n");
    return 1;
  }
  std::printf("  ECC arithmetic tests... FAILED\n");
  return 0;
}

// The expected canonical pair of ec_dlog_2 for the input scalars (a, b).
void expect_dlog2(std::uint64_t ea[4], std::uint64_t eb[4], const std::uint64_t a[4],
                  const std::uint64_t b[4]) {
  const std::uint64_t zero[4] = {0, 0, 0, 0};
  std::memcpy(ea, a, 4 * sizeof a[0]);
  std::memcpy(eb, b, 4 * sizeof b[0]);
  const bool a_le = compare_words(a, TWOpFm1, 4) <= 0;
  const bool b_gt = compare_words(b, TWOpFm1, 4) > 0;
  const bool a_self = compare_words(a, zero, 4) == 0 || compare_words(a, TWOpFm1, 4) == 0;
  if (!a_le || (b_gt && a_self)) {
    if (compare_words(a, zero, 4) != 0) sub_test(ea, TWOpF, ea, 4);
    if (compare_words(b, zero, 4) != 0) sub_test(eb, TWOpF, eb, 4);
  }
}

// The expected canonical pair of ec_dlog_3 for the input scalars (a, b).
void expect_dlog3(std::uint64_t ea[4], std::uint64_t eb[4], const std::uint64_t a[4],
                  const std::uint64_t b[4]) {
  const std::uint64_t zero[4] = {0, 0, 0, 0};
  std::memcpy(ea, a, 4 * sizeof a[0]);
  std::memcpy(eb, b, 4 * sizeof b[0]);
  if (compare_words(a, THREEpFdiv2, 4) > 0) {
    if (compare_words(a, zero, 4) != 0) sub_test(ea, THREEpF, ea, 4);
    if (compare_words(b, zero, 4) != 0) sub_test(eb, THREEpF, eb, 4);
  } else if (compare_words(b, THREEpFdiv2, 4) > 0 && compare_words(a, zero, 4) == 0) {
    sub_test(eb, THREEpF, eb, 4);
  }
}

using dlog_fn = bool (*)(std::uint64_t[4], std::uint64_t[4], const ec_basis_t&, const ec_point_t&,
                         const ec_curve_t&);
using expect_fn = void (*)(std::uint64_t[4], std::uint64_t[4], const std::uint64_t[4],
                           const std::uint64_t[4]);
using load_fn = void (*)(ec_basis_t&);

// TEST_LOOPS round trips with a, b stepping down by 1 and 2 in word 0 from their initial values.
bool dlog_round_trips(load_fn load, std::uint64_t a0, std::uint64_t a1, std::uint64_t b0,
                      std::uint64_t b1, dlog_fn dlog, expect_fn expect) {
  const ec_curve_t E = start_curve();
  ec_basis_t B;
  load(B);
  std::uint64_t a[4] = {a0, a1, 0, 0}, b[4] = {b0, b1, 0, 0};
  for (std::int32_t i = 0; i < TEST_LOOPS; ++i) {
    a[0] -= 1;
    b[0] -= 2;
    ec_point_t R;
    xDBLMUL(R, B.P, a, B.Q, b, B.PQ, E);
    std::uint64_t ra[4], rb[4], ea[4], eb[4];
    if (!dlog(ra, rb, B, R, E)) return false;
    expect(ea, eb, a, b);
    if (compare_words(ra, ea, 4) != 0 || compare_words(rb, eb, 4) != 0) return false;
  }
  return true;
}

int dlog_test() {
  print_separator();
  std::printf("Testing dlog functions: \n");
  if (!dlog_round_trips(ec_basis_load_2_torsion, 0xffffffffffffffffULL, 0x7ff, 0xfffffffffffffffeULL,
                        0x7ff, ec_dlog_2, expect_dlog2)) {
    std::printf("  dlog2 tests... FAILED\n");
    return 0;
  }
  std::printf("  dlog2 tests ..................................................... PASSED\n");
  if (!dlog_round_trips(ec_basis_load_3_torsion, 0x2153e468b91c6d1ULL, 0, 0x2153e468b91c6d0ULL, 0,
                        ec_dlog_3, expect_dlog3)) {
    std::printf("  dlog3 tests... FAILED\n");
    return 0;
  }
  std::printf("  dlog3 tests ..................................................... PASSED\n");
  return 1;
}

// Average of the cycle totals over BENCH_LOOPS; 0 for a count of 0.
long long average(std::uint64_t total) {
  return BENCH_LOOPS > 0 ? static_cast<long long>(total / static_cast<std::uint64_t>(BENCH_LOOPS)) : 0;
}

void print_cycles(const char* format, std::uint64_t total) {
  std::printf(format, average(total));
  std::putchar('\n');
}

int ec_run() {
  print_separator();
  std::printf("Benchmarking ecc arithmetic: \n");
  // Working records: the known-answer inputs (initialised, valid points of E0).
  const ec_curve_t E = start_curve();
  ec_point_t P = vector_point(ec_vec_Px);
  const ec_point_t Q = vector_point(ec_vec_Qx);
  const ec_point_t Dq = vector_point(ec_vec_x2PmQ);
  ec_point_t D, S;
  xDBL(D, P, E);

  std::uint64_t total = 0;
  for (std::int32_t i = 0; i < BENCH_LOOPS; ++i) {
    const std::uint64_t t0 = cpucycles();
    xDBL(S, P, E);
    total += cpucycles() - t0;
  }
  print_cycles("  Montgomery x-only doubling runs in .............................. %7lld cycles", total);

  total = 0;
  for (std::int32_t i = 0; i < BENCH_LOOPS; ++i) {
    const std::uint64_t t0 = cpucycles();
    ec_add(S, D, Q, Dq);
    total += cpucycles() - t0;
  }
  print_cycles("  Montgomery x-only addition runs in .............................. %7lld cycles", total);

  total = 0;
  for (std::int32_t i = 0; i < BENCH_LOOPS; ++i) {
    const std::uint64_t t0 = cpucycles();
    xMUL(S, P, ec_vec_k, E);
    total += cpucycles() - t0;
  }
  print_cycles("  Montgomery x-only scalar multiplication runs in ................. %7lld cycles", total);

  total = 0;
  for (std::int32_t i = 0; i < BENCH_LOOPS; ++i) {
    const std::uint64_t t0 = cpucycles();
    xDBLMUL(S, Q, ec_vec_k, D, ec_vec_l, Dq, E);
    total += cpucycles() - t0;
  }
  print_cycles("  Montgomery x-only double-scalar multiplication runs in .......... %7lld cycles", total);
  return 1;
}

// Cycles of dlog on BENCH_LOOPS points of the span; ok is cleared if one of them is rejected.
std::uint64_t time_dlog(load_fn load, dlog_fn dlog, bool& ok) {
  const ec_curve_t E = start_curve();
  ec_basis_t B;
  load(B);
  std::uint64_t total = 0;
  for (std::int32_t i = 0; i < BENCH_LOOPS; ++i) {
    std::uint64_t k[4], l[4], ra[4], rb[4];
    fprandom_test(k);
    fprandom_test(l);
    ec_point_t R;
    xDBLMUL(R, B.P, k, B.Q, l, B.PQ, E);
    const std::uint64_t t0 = cpucycles();
    const bool found = dlog(ra, rb, B, R, E);
    total += cpucycles() - t0;
    ok &= found;
  }
  return total;
}

int dlog_run() {
  print_separator();
  std::printf("Benchmarking dlog2: \n");
  bool ok = true;
  print_cycles("  dlog2 runs in ................................................... %7lld cycles",
               time_dlog(ec_basis_load_2_torsion, ec_dlog_2, ok));
  print_cycles("  dlog3 runs in ................................................... %7lld cycles",
               time_dlog(ec_basis_load_3_torsion, ec_dlog_3, ok));
  if (!ok) std::printf("  dlog benchmarks... FAILED (a logarithm was rejected)\n");
  return ok ? 1 : 0;
}

int run(int argc, char* argv[]) {
  if (argc < 3) {
    std::printf("Please enter an argument: 'test' or 'bench' and <reps>\n");
    return 1;
  }
  if (std::strcmp(argv[1], "test") == 0) {
    TEST_LOOPS = count_or_usage(argv[2], kUsage);
    const int ecc = ec_test();
    const int dlog = dlog_test();
    return (ecc == 1 && dlog == 1) ? 0 : 1;
  }
  if (std::strcmp(argv[1], "bench") == 0) {
    BENCH_LOOPS = count_or_usage(argv[2], kUsage);
    ec_run();
    return dlog_run() == 1 ? 0 : 1;
  }
  std::fprintf(stderr, "%s\n", kUsage);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) { return finish_output(run(argc, argv)); }
