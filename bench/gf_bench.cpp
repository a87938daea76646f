// Field benchmarks: GF(p) and GF(p^2) beside their peers in one binary, so every ratio comes from
// one run. Each benchmark runs a dependent chain (the output feeds the next call) and reports
// wall time plus a "cycles" counter (time-stamp counter ticks per operation). "_tput" variants
// run eight independent chains and report per operation.
//
// Peers: a textbook word-by-word 4-limb Montgomery multiplication (no use of p's shape); GMP
// (mpn_mul_n + mpn_tdiv_qr; mpz_powm; the constant-time mpn_sec_invert and mpz_powm_sec); OpenSSL
// BN_mod_mul_montgomery; FLINT fq on GF(p)[x]/(x^2 + 1) when available. BM_mulx_throughput
// measures the multiplier limit (ticks per independent MULX).
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>
#include <x86intrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>

#include "gf/shared/fp2_lanes.hpp"
#include "gf/fp_internal.hpp"

#if ISO254_HAVE_FLINT
#include "bench/flint_support.hpp"
#endif

using namespace iso254;

namespace {

// ---- timing helpers ---------------------------------------------------------------------------
//
// Operands of the timed loops are cache-line aligned: a 32-byte element that straddles two lines
// adds about 12 cycles to every dependent product here (split load after a split store), and
// whether it straddles would otherwise depend on the stack layout of the build.

template <class F>
void timed(benchmark::State& st, F&& f, double ops_per_iteration = 1.0) {
  // Reads the time-stamp counter just outside the loop, so operands built by the caller before
  // this call cost nothing in the result. The counter advances at its own fixed rate on current
  // x86, so ticks equal core cycles only when the core runs at that rate.
  const std::uint64_t t0 = __rdtsc();
  for (auto _ : st) f();
  const std::uint64_t t1 = __rdtsc();
  // kAvgIterations divides by the iteration count, and the division here takes out the operations
  // inside one iteration. With eight chains, 1000 iterations and 80000 ticks, the stored value is
  // 10000 and the report shows 10 ticks per operation.
  st.counters["cycles"] = benchmark::Counter(static_cast<double>(t1 - t0) / ops_per_iteration,
                                             benchmark::Counter::kAvgIterations);
}

// State of a xorshift generator shared by the whole binary. It must start nonzero: the three shift
// steps map zero to zero, while a nonzero state never reaches it. The sequence is fixed, but the
// operands a benchmark draws depend on which benchmarks ran before it and how often the library
// re-entered them.
std::uint64_t seed_state = 0x9e3779b97f4a7c15ULL;
std::uint64_t next_word() {
  seed_state ^= seed_state << 13;
  seed_state ^= seed_state >> 7;
  seed_state ^= seed_state << 17;
  return seed_state;
}

// Fills the limbs with raw 64-bit words, so the integer handed to fp_tomont can be any 256-bit
// value, including one above p.
fp_t bench_fp() {
  fp_t a;
  for (auto& l : a.limb) l = next_word();
  fp_tomont(a, a);
  return a;
}

// A braced list is evaluated left to right, so the first component takes the earlier four words
// and the operand is reproducible for a given generator state.
fp2_t bench_fp2() { return {bench_fp(), bench_fp()}; }

// ---- GF(p) ------------------------------------------------------------------------------------

void BM_fp_add(benchmark::State& st) {
  // Here and in the benchmarks below, a is both output and input, which makes each call wait for
  // the one before and so measures latency. DoNotOptimize forces the value to exist after every
  // call, so the compiler cannot merge or drop steps of the chain.
  alignas(64) fp_t a = bench_fp(), b = bench_fp();
  timed(st, [&] { fp_add(a, a, b); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_add);

void BM_fp_sub(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp(), b = bench_fp();
  timed(st, [&] { fp_sub(a, a, b); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_sub);

void BM_fp_mul(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp(), b = bench_fp();
  timed(st, [&] { fp_mul(a, a, b); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_mul);

void BM_fp_sqr(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp();
  timed(st, [&] { fp_sqr(a, a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_sqr);

// The lazy products of the exponentiation chains (outputs below 2p, no final subtraction).
void BM_fp_mul_lazy(benchmark::State& st) {
  // The conversion to the lazy form happens once, before the clock starts. The chain then stays in
  // that form, so no cost of entering or leaving it is counted.
  alignas(64) gf_detail::fp_lazy_t a = gf_detail::fp_to_lazy(bench_fp()), b = gf_detail::fp_to_lazy(bench_fp());
  timed(st, [&] { gf_detail::fp_mul_lazy(a, a, b); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_mul_lazy);

void BM_fp_sqr_lazy(benchmark::State& st) {
  alignas(64) gf_detail::fp_lazy_t a = gf_detail::fp_to_lazy(bench_fp());
  timed(st, [&] { gf_detail::fp_sqr_lazy(a, a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_sqr_lazy);

void BM_fp_mul_tput(benchmark::State& st) {
  // Eight accumulators share the read-only factor b. No chain reads another's result, so the CPU
  // can overlap the products and the figure approaches throughput instead of latency. The 8 passed
  // to timed must match the array length.
  alignas(64) fp_t a[8], b = bench_fp();
  for (auto& x : a) x = bench_fp();
  timed(st, [&] {
    for (auto& x : a) fp_mul(x, x, b);
    benchmark::DoNotOptimize(a);
  }, 8);
}
BENCHMARK(BM_fp_mul_tput);

void BM_fp_sqr_tput(benchmark::State& st) {
  alignas(64) fp_t a[8];
  for (auto& x : a) x = bench_fp();
  timed(st, [&] {
    for (auto& x : a) fp_sqr(x, x);
    benchmark::DoNotOptimize(a);
  }, 8);
}
BENCHMARK(BM_fp_sqr_tput);

void BM_fp_inv(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp();
  timed(st, [&] { fp_inv(a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_inv);

void BM_fp_inv_vartime(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp();
  timed(st, [&] { fp_inv_vartime(a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_inv_vartime);

void BM_fp_sqrt(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp();
  timed(st, [&] { fp_sqrt(a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp_sqrt);

void BM_fp_is_square(benchmark::State& st) {
  alignas(64) fp_t a = bench_fp();
  timed(st, [&] {
    const bool s = fp_is_square(a);
    benchmark::DoNotOptimize(s);
    // A true answer flips the lowest bit of the stored word and a false one leaves a unchanged.
    // Either way the next input depends on the last answer, so the calls cannot overlap.
    a.limb[0] ^= static_cast<std::uint64_t>(s);  // feed the result back
  });
}
BENCHMARK(BM_fp_is_square);

// ---- GF(p^2) ----------------------------------------------------------------------------------

void BM_fp2_mul(benchmark::State& st) {
  alignas(64) fp2_t a = bench_fp2(), b = bench_fp2();
  timed(st, [&] { fp2_mul(a, a, b); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp2_mul);

void BM_fp2_sqr(benchmark::State& st) {
  alignas(64) fp2_t a = bench_fp2();
  timed(st, [&] { fp2_sqr(a, a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp2_sqr);

void BM_fp2_mul_tput(benchmark::State& st) {
  alignas(64) fp2_t a[8], b = bench_fp2();
  for (auto& x : a) x = bench_fp2();
  timed(st, [&] {
    for (auto& x : a) fp2_mul(x, x, b);
    benchmark::DoNotOptimize(a);
  }, 8);
}
BENCHMARK(BM_fp2_mul_tput);

// ---- batched GF(p^2) --------------------------------------------------------------------------
//
// Products over n independent pairs, cycles per product: on the route this process selected
// (fp2_mul_batch), on the scalar route, and on the avx512ifma kernels by name; the lane-resident
// form (fp2x8_t in and out) and its conversions. The avx512ifma benchmarks are registered only
// where the CPU runs them, so the report says "not measured here" elsewhere.

// n elements, each on a cache line of its own (see the timing helpers).
using fp2_array = std::unique_ptr<fp2_t[], void (*)(void*)>;

fp2_array line_aligned(std::size_t n) {
  static_assert(sizeof(fp2_t) == 64, "one element a line");
  // aligned_alloc wants a size that is a multiple of the alignment, which holds because an element
  // is exactly 64 bytes. An empty request is raised to one element, so a null result can only mean
  // failure. The memory comes from the C allocator, hence std::free as the deleter.
  void* p = std::aligned_alloc(64, (n == 0 ? 1 : n) * sizeof(fp2_t));
  if (p == nullptr) std::abort();
  return {static_cast<fp2_t*>(p), std::free};
}

// Inputs a and b and an output c for n products. Filling c with a copy of a writes to its pages
// before timing, so the first timed pass does not pay for page faults on the output.
struct batch_operands {
  fp2_array a, b, c;
  explicit batch_operands(std::size_t n) : a(line_aligned(n)), b(line_aligned(n)), c(line_aligned(n)) {
    for (std::size_t k = 0; k < n; k++) {
      a[k] = bench_fp2();
      b[k] = bench_fp2();
      c[k] = a[k];
    }
  }
};

template <class F>
void time_batch(benchmark::State& st, F&& f) {
  // The element count comes from the Arg values given at registration. The inputs are never
  // overwritten, so each iteration repeats the same n operations; exposing the output pointer and
  // then clobbering memory keeps the compiler from discarding the repeated stores.
  const auto n = static_cast<std::size_t>(st.range(0));
  batch_operands x(n);
  timed(st, [&] {
    f(x.c.get(), x.a.get(), x.b.get(), n);
    benchmark::DoNotOptimize(x.c.get());
    benchmark::ClobberMemory();
  }, static_cast<double>(n));
}

void BM_fp2_mul_batch(benchmark::State& st) { time_batch(st, fp2_mul_batch); }
BENCHMARK(BM_fp2_mul_batch)->Arg(8)->Arg(64)->Arg(256)->Arg(1024);

void BM_fp2_sqr_batch(benchmark::State& st) {
  // time_batch passes two inputs to its callable, so this adapter accepts the second one and
  // ignores it.
  time_batch(st, [](fp2_t* c, const fp2_t* a, const fp2_t*, std::size_t n) { fp2_sqr_batch(c, a, n); });
}
BENCHMARK(BM_fp2_sqr_batch)->Arg(8)->Arg(64)->Arg(256)->Arg(1024);

void BM_fp2_mul_batch_scalar(benchmark::State& st) { time_batch(st, gf_detail::fp2_mul_batch_scalar); }
BENCHMARK(BM_fp2_mul_batch_scalar)->Arg(8)->Arg(64)->Arg(256)->Arg(1024);

void BM_fp2_sqr_batch_scalar(benchmark::State& st) {
  time_batch(st, [](fp2_t* c, const fp2_t* a, const fp2_t*, std::size_t n) { gf_detail::fp2_sqr_batch_scalar(c, a, n); });
}
BENCHMARK(BM_fp2_sqr_batch_scalar)->Arg(8)->Arg(64)->Arg(256)->Arg(1024);

// The sums stay on the scalar loop on every route (bound by memory); against the lane-resident
// sum below.
void BM_fp2_add_batch(benchmark::State& st) { time_batch(st, fp2_add_batch); }
BENCHMARK(BM_fp2_add_batch)->Arg(64)->Arg(1024);

// Blocks of the lane-resident form for n elements, from x's inputs.
struct lane_operands {
  // The order of declaration matters: b and c take their length from a.size(), so a has to be
  // constructed first.
  std::vector<gf_detail::fp2x8_t> a, b, c;
  lane_operands(const gf_detail::fp2x8_kernels& k, const batch_operands& x, std::size_t n)
      : a((n + 7) / 8), b(a.size()), c(a.size()) {
    // A block holds eight elements and the count is rounded up, so n = 64 gives 8 blocks and n = 9
    // would give 2. Only a and b are converted here; c is just room for output.
    k.from_fp2(a.data(), x.a.get(), n);
    k.from_fp2(b.data(), x.b.get(), n);
  }
};

// One operation of the kernels k on n elements (cycles per element).
void time_lanes(benchmark::State& st, const gf_detail::fp2x8_kernels& k,
                void (*op)(const gf_detail::fp2x8_kernels&, lane_operands&, batch_operands&, std::size_t)) {
  // Both the plain and the lane-resident operands are prepared before timing, so an operation can
  // use either set without its conversion being counted. The call through op adds one indirect
  // call per iteration, shared by n elements.
  const auto n = static_cast<std::size_t>(st.range(0));
  batch_operands x(n);
  lane_operands y(k, x, n);
  timed(st, [&] {
    op(k, y, x, n);
    benchmark::ClobberMemory();
  }, static_cast<double>(n));
}

void register_lane_benchmarks(const char* route, const gf_detail::fp2x8_kernels& k) {
  using op_fn = void (*)(const gf_detail::fp2x8_kernels&, lane_operands&, batch_operands&, std::size_t);
  // Captureless lambdas convert to plain function pointers, which lets one table hold every
  // operation. Mind the units of the last argument: the batch and conversion kernels take n
  // elements, while mul, sqr and add take the number of blocks, 128 for n = 1024. The time is
  // divided by n in both cases.
  const std::pair<const char*, op_fn> ops[] = {
      {"BM_fp2_mul_batch_", [](const gf_detail::fp2x8_kernels& kk, lane_operands&, batch_operands& x, std::size_t n) {
         kk.mul_batch(x.c.get(), x.a.get(), x.b.get(), n);
       }},
      {"BM_fp2_sqr_batch_", [](const gf_detail::fp2x8_kernels& kk, lane_operands&, batch_operands& x, std::size_t n) {
         kk.sqr_batch(x.c.get(), x.a.get(), n);
       }},
      {"BM_fp2x8_mul_", [](const gf_detail::fp2x8_kernels& kk, lane_operands& y, batch_operands&, std::size_t) {
         kk.mul(y.c.data(), y.a.data(), y.b.data(), y.c.size());
       }},
      {"BM_fp2x8_sqr_", [](const gf_detail::fp2x8_kernels& kk, lane_operands& y, batch_operands&, std::size_t) {
         kk.sqr(y.c.data(), y.a.data(), y.c.size());
       }},
      {"BM_fp2x8_add_", [](const gf_detail::fp2x8_kernels& kk, lane_operands& y, batch_operands&, std::size_t) {
         kk.add(y.c.data(), y.a.data(), y.b.data(), y.c.size());
       }},
      {"BM_fp2x8_from_fp2_", [](const gf_detail::fp2x8_kernels& kk, lane_operands& y, batch_operands& x, std::size_t n) {
         kk.from_fp2(y.c.data(), x.a.get(), n);
       }},
      {"BM_fp2x8_to_fp2_", [](const gf_detail::fp2x8_kernels& kk, lane_operands& y, batch_operands& x, std::size_t n) {
         kk.to_fp2(x.c.get(), y.a.data(), n);
       }},
  };
  for (const auto& [prefix, op] : ops) {
    // The seventh character tells the two families apart: an underscore in BM_fp2_ against the x
    // in BM_fp2x8_. Only the batch entry points also run at n = 8, a single block.
    const bool batch = std::strncmp(prefix, "BM_fp2_", 7) == 0;
    // The benchmark runs long after this function has returned, so k, held by reference, must
    // outlive the run; the table passed below is a namespace-level object. The pointer is copied
    // with op = op because C++17 does not allow a structured binding to be captured directly.
    auto* b = benchmark::RegisterBenchmark((std::string(prefix) + route).c_str(),
                                           [&k, op = op](benchmark::State& st) { time_lanes(st, k, op); });
    if (batch) b->Arg(8);
    b->Arg(64)->Arg(256)->Arg(1024);
  }
}

// The initializer runs before main, so these benchmarks are registered by the time the library
// looks for them. The value is true whether or not the CPU check passed; it carries no information
// about the route.
const bool g_lane_benchmarks_registered = [] {
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) {
    register_lane_benchmarks("avx512ifma", gf_detail::fp2x8_avx512ifma);
  }
  return true;
}();

// The route in the results' context, for tools/report/bench_report.py and tools/report/headline.py.
const bool g_route_in_context =
    (benchmark::AddCustomContext("fp2_batch_route", fp2_batch_route()), true);

void BM_fp2_sqr_tput(benchmark::State& st) {
  alignas(64) fp2_t a[8];
  for (auto& x : a) x = bench_fp2();
  timed(st, [&] {
    for (auto& x : a) fp2_sqr(x, x);
    benchmark::DoNotOptimize(a);
  }, 8);
}
BENCHMARK(BM_fp2_sqr_tput);

void BM_fp2_inv(benchmark::State& st) {
  alignas(64) fp2_t a = bench_fp2();
  timed(st, [&] { fp2_inv(a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp2_inv);

void BM_fp2_inv_vartime(benchmark::State& st) {
  alignas(64) fp2_t a = bench_fp2();
  timed(st, [&] { fp2_inv_vartime(a); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_fp2_inv_vartime);

void BM_fp2_sqrt(benchmark::State& st) {
  alignas(64) fp2_t a = bench_fp2();
  // Squaring the random element guarantees that a root exists.
  fp2_sqr(a, a);
  timed(st, [&] {
    // fp2_sqrt overwrites its argument, so it works on a copy and the square in a survives for the
    // next iteration.
    fp2_t s = a;
    fp2_sqrt(s);
    benchmark::DoNotOptimize(s);
    a.re.limb[0] ^= s.re.limb[0] & 0;  // keep the input a square
  });
}
BENCHMARK(BM_fp2_sqrt);

// ---- multiplier limit -------------------------------------------------------------------------

void BM_mulx_throughput(benchmark::State& st) {
  __builtin_cpu_init();
  // The assembly below emits MULX whatever the build flags are, and a CPU without BMI2 would raise
  // an illegal-instruction fault. The check therefore has to come before the loop.
  if (!__builtin_cpu_supports("bmi2")) {
    st.SkipWithError("CPU lacks BMI2");
    return;
  }
  std::uint64_t x = next_word(), y = next_word();
  // Used both as the number of instructions and as the divisor for the report. The loop issues
  // four per round, so this must stay a multiple of four: 32 gives 8 rounds.
  constexpr int kPerIter = 32;
  timed(st, [&] {
    std::uint64_t l0, h0, l1, h1, l2, h2, l3, h3;
    // 32 independent MULX (same sources, distinct destinations per group of four).
    for (int k = 0; k < kPerIter / 4; ++k) {
      // MULX reads one factor implicitly from rdx, which is why x is bound to "d". The
      // early-clobber marks keep the outputs out of the registers of x and y, which later
      // instructions in the group still read. volatile stops the compiler from deleting groups
      // whose results are overwritten.
      __asm__ volatile(
          "mulxq %[y], %[l0], %[h0]\n\t"
          "mulxq %[y], %[l1], %[h1]\n\t"
          "mulxq %[y], %[l2], %[h2]\n\t"
          "mulxq %[y], %[l3], %[h3]\n\t"
          : [l0] "=&r"(l0), [h0] "=&r"(h0), [l1] "=&r"(l1), [h1] "=&r"(h1), [l2] "=&r"(l2),
            [h2] "=&r"(h2), [l3] "=&r"(l3), [h3] "=&r"(h3)
          : [y] "r"(y), "d"(x));
    }
    benchmark::DoNotOptimize(l0 ^ h3);
  }, kPerIter);
}
BENCHMARK(BM_mulx_throughput);

// ---- peer: textbook Montgomery (generic 4 limbs, any odd modulus) ------------------------------

struct Textbook {
  std::uint64_t m[4];
  std::uint64_t n0;  // -m^-1 mod 2^64

  explicit Textbook(const std::uint64_t mod[4]) {
    for (int i = 0; i < 4; ++i) m[i] = mod[i];
    // Newton iteration for m[0]^-1 mod 2^64, valid only for odd m[0]. The start value 1 is right
    // in the lowest bit and each step doubles the number of right bits, so six steps reach 64 and
    // the seventh changes nothing. For m[0] = 3 the values run 1, -1, -5, -85, and 3 * -85 = -255
    // is 1 mod 256.
    std::uint64_t inv = 1;
    for (int i = 0; i < 7; ++i) inv *= 2 - m[0] * inv;
    n0 = 0 - inv;
  }

  // Word-by-word (CIOS) Montgomery product, c = a*b*2^-256 mod m.
  void mul(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]) const {
    // Expects a and b below m. The running sum then stays below 2m after each round, so t[4] ends
    // as 0 or 1 and one subtraction is enough. The output is written only at the very end, so c
    // may be the same array as a or b, as the timed chain requires.
    __extension__ typedef unsigned __int128 u128;
    std::uint64_t t[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < 4; ++j) {
        // This cannot overflow: the largest value, (2^64 - 1)^2 + 2(2^64 - 1), is exactly 2^128 -
        // 1.
        const u128 s = static_cast<u128>(a[i]) * b[j] + t[j] + carry;
        t[j] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
      }
      u128 s = static_cast<u128>(t[4]) + carry;
      t[4] = static_cast<std::uint64_t>(s);
      t[5] = static_cast<std::uint64_t>(s >> 64);
      // q is chosen so that t + q*m is divisible by 2^64. The low word of the next sum is
      // therefore zero, and only its carry is kept.
      const std::uint64_t q = t[0] * n0;
      s = static_cast<u128>(q) * m[0] + t[0];
      carry = static_cast<std::uint64_t>(s >> 64);
      for (int j = 1; j < 4; ++j) {
        s = static_cast<u128>(q) * m[j] + t[j] + carry;
        // Storing one place lower divides by 2^64. Four rounds of this give the factor 2^-256.
        t[j - 1] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
      }
      s = static_cast<u128>(t[4]) + carry;
      t[3] = static_cast<std::uint64_t>(s);
      t[4] = t[5] + static_cast<std::uint64_t>(s >> 64);
    }
    // Conditional subtraction by mask.
    std::uint64_t d[4], borrow = 0;
    for (int j = 0; j < 4; ++j) {
      const u128 s = static_cast<u128>(t[j]) - m[j] - borrow;
      d[j] = static_cast<std::uint64_t>(s);
      // A negative difference wraps to just below 2^128 and sets the top bit, while a nonnegative
      // one fits in 64 bits. Bit 127 is therefore the borrow.
      borrow = static_cast<std::uint64_t>(s >> 127);
    }
    // The subtraction underflows only if t[4] is 0 and a borrow came out, meaning t < m; keep is
    // then all ones and t is selected. With t[4] = 1 and a borrow, top is 0 and the difference d
    // is selected.
    const u128 top = static_cast<u128>(t[4]) - borrow;
    const std::uint64_t keep = 0 - static_cast<std::uint64_t>(top >> 127);
    for (int j = 0; j < 4; ++j) c[j] = (t[j] & keep) | (d[j] & ~keep);
  }
};

void BM_textbook_mont_mul(benchmark::State& st) {
  const Textbook tb(p.limb);
  alignas(64) fp_t a = bench_fp(), b = bench_fp();
  {  // sanity: same Montgomery product as fp_mul
    // The words can match only if both routines use the factor 2^-256 and return the same
    // representative. After SkipWithError the loop over st runs no iterations, so no early return
    // is needed.
    fp_t x, y;
    fp_mul(x, a, b);
    tb.mul(y.limb, a.limb, b.limb);
    if (!fp_is_equal(x, y)) st.SkipWithError("textbook Montgomery disagrees with fp_mul");
  }
  timed(st, [&] { tb.mul(a.limb, a.limb, b.limb); benchmark::DoNotOptimize(a); });
}
BENCHMARK(BM_textbook_mont_mul);

// ---- peers: GMP -------------------------------------------------------------------------------

void BM_gmp_mpn_mulmod(benchmark::State& st) {
  alignas(64) mp_limb_t a[4], b[4], prod[8], q[5], m[4];
  const fp_t x = bench_fp(), y = bench_fp();
  for (int i = 0; i < 4; ++i) {
    a[i] = x.limb[i];
    b[i] = y.limb[i];
    m[i] = p.limb[i];
  }
  timed(st, [&] {
    // The product of two 4-limb numbers needs 8 limbs, in a buffer separate from the inputs.
    // Dividing by 4 limbs gives a 5-limb quotient, which is discarded, and the remainder goes back
    // into a for the next round. The Montgomery words serve here as plain integers.
    mpn_mul_n(prod, a, b, 4);
    mpn_tdiv_qr(q, a, 0, prod, 8, m, 4);
    benchmark::DoNotOptimize(a);
  });
}
BENCHMARK(BM_gmp_mpn_mulmod);

struct MpzConsts {
  // Exponents for prime p: p - 2 inverts (Fermat), (p + 1)/4 gives a square root when p is 3 mod
  // 4, and (p - 1)/2 gives 1 for a nonzero square and p - 1 for a non-square (Euler). For p = 7
  // they are 5, 2 and 3; the root of 2 comes out as 2^2 = 4, and 16 is 2 mod 7.
  mpz_t p, pm2, sqrt_e, legendre_e;
  MpzConsts() {
    mpz_init(p);
    // Four 8-byte words, least significant first, in native byte order. The member p hides the
    // field's modulus in this scope, so the latter needs its namespace.
    mpz_import(p, 4, -1, 8, 0, 0, iso254::p.limb);
    mpz_init(pm2);
    mpz_sub_ui(pm2, p, 2);
    mpz_init(sqrt_e);
    mpz_add_ui(sqrt_e, p, 1);
    mpz_fdiv_q_2exp(sqrt_e, sqrt_e, 2);
    mpz_init(legendre_e);
    mpz_sub_ui(legendre_e, p, 1);
    mpz_fdiv_q_2exp(legendre_e, legendre_e, 1);
  }
};
const MpzConsts& mpzc() {
  static const MpzConsts c;
  return c;
}

// Copies the stored words without leaving Montgomery form, and r must already be initialised. For
// timing, any residue of the right size will do.
void mpz_from_fp(mpz_t r, const fp_t& a) { mpz_import(r, 4, -1, 8, 0, 0, a.limb); }

template <bool kSec>
void powm_bench(benchmark::State& st, const mpz_t e) {
  mpz_t a;
  mpz_init(a);
  mpz_from_fp(a, bench_fp());
  timed(st, [&] {
    if constexpr (kSec) {
      mpz_powm_sec(a, a, e, mpzc().p);
    } else {
      mpz_powm(a, a, e, mpzc().p);
    }
    benchmark::DoNotOptimize(a);
    // 0 and 1 are fixed points of every power with a positive exponent, so the chain would stick
    // there on a trivial base. They become 3 and 4 instead.
    if (mpz_cmp_ui(a, 1) <= 0) mpz_add_ui(a, a, 3);
  });
  mpz_clear(a);
}

void BM_gmp_mpz_powm_inv(benchmark::State& st) { powm_bench<false>(st, mpzc().pm2); }
BENCHMARK(BM_gmp_mpz_powm_inv);
void BM_gmp_mpz_powm_sqrt(benchmark::State& st) { powm_bench<false>(st, mpzc().sqrt_e); }
BENCHMARK(BM_gmp_mpz_powm_sqrt);
void BM_gmp_mpz_powm_is_square(benchmark::State& st) { powm_bench<false>(st, mpzc().legendre_e); }
BENCHMARK(BM_gmp_mpz_powm_is_square);
void BM_gmp_mpz_powm_sec_inv(benchmark::State& st) { powm_bench<true>(st, mpzc().pm2); }
BENCHMARK(BM_gmp_mpz_powm_sec_inv);
void BM_gmp_mpz_powm_sec_sqrt(benchmark::State& st) { powm_bench<true>(st, mpzc().sqrt_e); }
BENCHMARK(BM_gmp_mpz_powm_sec_sqrt);

// Variable time (a gcd): the peer of fp_inv_vartime, and the bar for the constant-time fp_inv.
void BM_gmp_mpz_invert(benchmark::State& st) {
  mpz_t a;
  mpz_init(a);
  mpz_from_fp(a, bench_fp());
  timed(st, [&] {
    mpz_invert(a, a, mpzc().p);
    benchmark::DoNotOptimize(a);
  });
  mpz_clear(a);
}
BENCHMARK(BM_gmp_mpz_invert);

// The variable-time inversions on a fresh input each time, from a table too long for the branch
// predictor to learn (a = a^-1 repeated alternates between two inputs, whose branches it learns).
const std::vector<fp_t>& fresh_inputs() {
  // Built once on first use and shared by both fresh-input benchmarks, so the two inversions are
  // compared on the same 4096 values. Both callers fetch the table before the clock starts.
  static const std::vector<fp_t> xs = [] {
    std::vector<fp_t> v(4096);
    for (fp_t& x : v) x = bench_fp();
    return v;
  }();
  return xs;
}

void BM_fp_inv_vartime_fresh(benchmark::State& st) {
  const std::vector<fp_t>& xs = fresh_inputs();
  std::size_t i = 0;
  timed(st, [&] {
    // The index wraps from 4095 back to 0. The input is copied because the inversion works in
    // place and the table must stay unchanged.
    fp_t a = xs[i++ % xs.size()];
    fp_inv_vartime(a);
    benchmark::DoNotOptimize(a);
  });
}
BENCHMARK(BM_fp_inv_vartime_fresh);

// Includes the import of the input (a few dozen cycles).
void BM_gmp_mpz_invert_fresh(benchmark::State& st) {
  const std::vector<fp_t>& xs = fresh_inputs();
  std::size_t i = 0;
  mpz_t a;
  mpz_init(a);
  timed(st, [&] {
    mpz_from_fp(a, xs[i++ % xs.size()]);
    mpz_invert(a, a, mpzc().p);
    benchmark::DoNotOptimize(a);
  });
  mpz_clear(a);
}
BENCHMARK(BM_gmp_mpz_invert_fresh);

void BM_gmp_mpn_sec_invert(benchmark::State& st) {
  mp_limb_t a[4], r[4], m[4];
  const fp_t x = bench_fp();
  for (int i = 0; i < 4; ++i) {
    a[i] = x.limb[i];
    m[i] = p.limb[i];
  }
  // GMP's mpn_sec functions do not allocate; the caller supplies scratch space of the size
  // reported by the itch function. It is obtained once, outside the timed loop.
  const mp_size_t itch = mpn_sec_invert_itch(4);
  mp_limb_t* scratch = static_cast<mp_limb_t*>(std::malloc(sizeof(mp_limb_t) * static_cast<std::size_t>(itch)));
  timed(st, [&] {
    mp_limb_t src[4];
    std::memcpy(src, a, sizeof src);  // mpn_sec_invert clobbers its input
    // The bit count must be at least the sum of the bit lengths of input and modulus. Each has
    // four 64-bit limbs, so 2 * 256 covers any values.
    mpn_sec_invert(r, src, m, 4, 2 * 256, scratch);
    std::memcpy(a, r, sizeof a);
    benchmark::DoNotOptimize(a);
  });
  std::free(scratch);
}
BENCHMARK(BM_gmp_mpn_sec_invert);

// ---- peer: OpenSSL ----------------------------------------------------------------------------

void BM_openssl_mont_mul(benchmark::State& st) {
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM* m = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  unsigned char be[32];
  // BN_bin2bn reads big-endian bytes, so the top limb goes first: i = 0 takes the highest byte of
  // limb[3], i = 9 takes limb[2] >> 48, and i = 31 the lowest byte of limb[0].
  for (int i = 0; i < 32; ++i) be[i] = static_cast<unsigned char>(p.limb[3 - i / 8] >> (56 - 8 * (i % 8)));
  BN_bin2bn(be, 32, m);
  // The per-modulus precomputation is done here, ahead of the loop, so only the multiplication is
  // timed.
  BN_MONT_CTX_set(mont, m, ctx);
  const fp_t x = bench_fp(), y = bench_fp();
  for (int i = 0; i < 32; ++i) be[i] = static_cast<unsigned char>(x.limb[3 - i / 8] >> (56 - 8 * (i % 8)));
  BN_bin2bn(be, 32, a);
  for (int i = 0; i < 32; ++i) be[i] = static_cast<unsigned char>(y.limb[3 - i / 8] >> (56 - 8 * (i % 8)));
  BN_bin2bn(be, 32, b);
  timed(st, [&] {
    BN_mod_mul_montgomery(a, a, b, mont, ctx);
    benchmark::DoNotOptimize(a);
  });
  BN_free(a);
  BN_free(b);
  BN_free(m);
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
}
BENCHMARK(BM_openssl_mont_mul);

// ---- peer: FLINT fq on GF(p)[x]/(x^2 + 1) -----------------------------------------------------

#if ISO254_HAVE_FLINT
using iso254_bench::flint_field;

void flint_random(fq_t r) {
  fmpz_poly_t t;
  fmpz_poly_init(t);
  for (int k = 0; k < 2; ++k) {
    fmpz_t c;
    fmpz_init(c);
    // Each coefficient is one word times 2^128 plus another word, hence below 2^192. Index 0 is
    // the constant part and index 1 the coefficient of the generator.
    fmpz_set_ui(c, next_word());
    fmpz_mul_2exp(c, c, 128);
    fmpz_add_ui(c, c, next_word());
    fmpz_poly_set_coeff_fmpz(t, k, c);
    fmpz_clear(c);
  }
  fq_set_fmpz_poly(r, t, flint_field().ctx);
  fmpz_poly_clear(t);
}

template <class F>
void flint_bench(benchmark::State& st, F op) {
  // Fetching the context here makes its one-time construction happen before timing. The operation
  // updates a in place and reads b, so a carries the dependence from call to call.
  iso254_bench::FlintField& f = flint_field();
  fq_t a, b;
  fq_init(a, f.ctx);
  fq_init(b, f.ctx);
  flint_random(a);
  flint_random(b);
  timed(st, [&] { op(a, b, f.ctx); benchmark::DoNotOptimize(a); });
  fq_clear(a, f.ctx);
  fq_clear(b, f.ctx);
}

void BM_flint_fq_mul(benchmark::State& st) {
  flint_bench(st, [](fq_t a, const fq_t b, const fq_ctx_t c) { fq_mul(a, a, b, c); });
}
BENCHMARK(BM_flint_fq_mul);
void BM_flint_fq_sqr(benchmark::State& st) {
  flint_bench(st, [](fq_t a, const fq_t, const fq_ctx_t c) { fq_sqr(a, a, c); });
}
BENCHMARK(BM_flint_fq_sqr);
void BM_flint_fq_inv(benchmark::State& st) {
  flint_bench(st, [](fq_t a, const fq_t, const fq_ctx_t c) { fq_inv(a, a, c); });
}
BENCHMARK(BM_flint_fq_inv);
void BM_flint_fq_sqrt(benchmark::State& st) {
  flint_bench(st, [](fq_t a, const fq_t b, const fq_ctx_t c) {
    fq_t s;
    fq_init(s, c);
    // Squaring b ensures that the root exists, and adding the root to a ties the iteration into
    // the chain. The reported time therefore also contains the squaring, the addition and the
    // handling of the temporary.
    fq_sqr(s, b, c);
    fq_sqrt(s, s, c);
    fq_add(a, a, s, c);
    fq_clear(s, c);
  });
}
BENCHMARK(BM_flint_fq_sqrt);
#endif

}  // namespace

// The generated main parses the command-line flags and runs what was registered. Both the
// BENCHMARK lines and the lane registrations happen during static initialisation, so they are in
// place by then.
BENCHMARK_MAIN();
