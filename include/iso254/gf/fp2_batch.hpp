// iso254/gf/fp2_batch.hpp: GF(p^2) arithmetic over arrays, on the fastest route this CPU runs.
//
// Layout: the arrays are plain fp2_t arrays (element k at index k, re then im, Montgomery form,
// fully reduced), the layout of the polynomial coefficients and of every other fp2_t array of the
// library, so that callers hand their data over as it is. A vector route converts blocks of
// elements to its own lanes in registers and writes fp2_t back; nothing outside it sees them.
//
// Results: bit for bit those of fp2_mul, fp2_sqr, fp2_add and fp2_sub on each element, on every
// route.
//
// Routes: chosen once, at the first call of any routine below (thread-safe), from what the CPU
// reports (CPUID) and what the operating system saves on a context switch (XGETBV): "avx512ifma"
// where the CPU has AVX512F and AVX512IFMA and the OS saves the ZMM and mask registers (the
// products eight at a time, in 52-bit vector lanes), else "scalar" (the inline fp2_* operations in
// a loop). The sums take the scalar loop on every route (they are bound by memory). The
// environment variable ISO254_FORCE_SCALAR=1, read at that first call, selects the scalar route
// on any CPU: it lets one binary be tested on both routes without rebuilding or changing the
// callers.
//
// Aliasing: c may be the same array as a or b (element-wise in place); any other overlap between
// an output and an input is not allowed.
// Timing: constant time in the values of the elements; the route depends on the CPU only.
// Memory: nothing here allocates or fails. n = 0 does nothing.
#pragma once

#include <cstddef>

#include <iso254/config.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254 {

// fp2_mul_batch: c[k] = a[k] * b[k] for k < n.
ISO254_API void fp2_mul_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);

// fp2_sqr_batch: c[k] = a[k]^2 for k < n.
ISO254_API void fp2_sqr_batch(fp2_t* c, const fp2_t* a, std::size_t n);

// fp2_add_batch: c[k] = a[k] + b[k] for k < n.
ISO254_API void fp2_add_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);

// fp2_sub_batch: c[k] = a[k] - b[k] for k < n.
ISO254_API void fp2_sub_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);

// fp2_inv_batch: c[k] = a[k]^-1 for k < n, by Montgomery's trick: one fp2_inv and 3(n - 1)
// multiplications. A zero element gives zero in its place and does not disturb the others (it
// enters the running product as 1, under a mask). Constant time in the values of the elements
// (zeros included); the same result as fp2_inv on each element. c and a must not overlap (c holds
// the running products until the end); no other memory is used. n = 0 does nothing.
ISO254_API void fp2_inv_batch(fp2_t* c, const fp2_t* a, std::size_t n);

// fp2_batch_route: the name of the route the routines above take in this process, "avx512ifma"
// or "scalar" (a static string; selects the route if no routine has run yet).
ISO254_API const char* fp2_batch_route();

}  // namespace iso254
