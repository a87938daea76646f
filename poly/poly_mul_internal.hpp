// poly/poly_mul_internal.hpp (internal): what the products of poly-mul.hpp (poly-mul-*.cpp)
// share: the coefficient operations, the scratch allocator and runner, the scratch bounds of the
// full and truncated products, the handling of an output that overlaps an input, and those two
// products' workers, on which the others build.
//
// Every public multiplication routine sizes one scratch buffer for its whole recursion (a bound
// that the ws_* functions compute from the lengths), takes it from the stack when it fits
// POLY_STACK_SCRATCH coefficients and from the heap otherwise, and hands it to the recursive
// workers (*_r), which carve their temporaries from it in call order.
//
// The workers write their output directly (children of a Karatsuba level write into the parent's
// output, the recombination works in place), so they require an output that shares no storage
// with the inputs. The public routines check the arrangement of the caller's arrays: when the
// output overlaps an input, the product is formed in scratch and copied out at the end, which
// gives every aliasing arrangement of the header.
//
// On a vector route (poly/poly-mul-batch.cpp) the products up to kBatchLength coefficients form
// their field products eight at a time: the batched workers (b*_r) walk a product's recursion
// twice, once to push the operands of every field product to a ProductQueue, which multiplies them
// all in one call, and once to read the products back in the same order and recombine them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <iso254/poly/poly-mul.hpp>

#ifdef ISO254_POLY_COUNT_FP2_MUL
namespace iso254 {
// Counting build (tests only): the number of fp2_mul calls made by this module (defined in
// poly-mul-full.cpp).
extern long poly_fp2_mul_count;
}  // namespace iso254
#endif

namespace iso254::poly_detail {

// ---------------------------------------------------------------------------------------------
// Coefficient operations. Every multiplication of the module goes through mul().

inline void mul(fp2_t& c, const fp2_t& a, const fp2_t& b) {
#ifdef ISO254_POLY_COUNT_FP2_MUL
  ++poly_fp2_mul_count;
#endif
  fp2_mul(c, a, b);
}
inline void add(fp2_t& c, const fp2_t& a, const fp2_t& b) { fp2_add(c, a, b); }
inline void sub(fp2_t& c, const fp2_t& a, const fp2_t& b) { fp2_sub(c, a, b); }
inline void zero(fp2_t& c) { fp2_set(c, 0); }

inline int imax(int a, int b) { return a > b ? a : b; }
inline int imin(int a, int b) { return a < b ? a : b; }
inline long lmax(long a, long b) { return a > b ? a : b; }
inline int nonneg(int x) { return x < 0 ? 0 : x; }

[[noreturn]] inline void die(const char* what, long count) {
  std::fprintf(stderr, "iso254: out of memory: %s (%ld coefficients)\n", what, count);
  std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------------------------------------
// The vector route.

// c[k] = a[k] * b[k] for k < n, c possibly a (the contract of fp2_mul_batch).
using mul_batch_fn = void (*)(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n);

// The batched product the products of this process take: fp2_mul_batch where its route is a
// vector one, nullptr (the scalar recursions) on the scalar route and in the counting build.
// Tests may set another one (set_products_batch); a read is one relaxed atomic load.
mul_batch_fn products_batch();

// Tests: the products take batch from now on (nullptr: the scalar recursions), e.g. the emulated
// kernels on any machine. Returns the previous one. Not for use while products run on other
// threads.
mul_batch_fn set_products_batch(mul_batch_fn batch);

// The longest operands (the larger length, or the truncation) a batched worker takes, and the
// products its queue holds: a product of lengths up to 32 has at most 3^5 field products.
inline constexpr int kBatchLength = 32;
inline constexpr int kQueueCapacity = 256;

// ---------------------------------------------------------------------------------------------
// Scratch. A bump allocator over one buffer; passed by value, so whatever a callee takes is
// released when it returns. It carries the batched product of the call (nullptr: scalar).

struct Scratch {
  fp2_t* next;
  fp2_t* end;
  mul_batch_fn batch;

  fp2_t* take(int n) {
    // The ws_* bounds make this unreachable; the check keeps a wrong bound from writing out of
    // bounds silently.
    if (n > end - next) {
      std::fprintf(stderr, "iso254: poly scratch bound exceeded\n");
      std::abort();
    }
    fp2_t* r = next;
    next += n;
    return r;
  }
};

// The passes of a batched worker: count the field products, push their operands, or pop the
// products and recombine them. Every pass takes the same path (the lengths decide it), so the
// products come back in the order their operands went in.
enum class Pass { count, push, pop };

// The field products of one batch, in place: operands a[k], b[k] pushed, then run() leaves
// a[k] * b[k] in a[k], popped in the same order.
class ProductQueue {
 public:
  ProductQueue(fp2_t* a, fp2_t* b, mul_batch_fn batch) : a_(a), b_(b), batch_(batch) {}

  template <Pass P>
  void push(const fp2_t& x, const fp2_t& y) {
    if constexpr (P == Pass::push) {
      a_[size_] = x;
      b_[size_] = y;
    }
    ++size_;
  }
  void run() { batch_(a_, a_, b_, static_cast<std::size_t>(size_)); }
  const fp2_t& pop() { return a_[read_++]; }
  int size() const { return size_; }

 private:
  fp2_t* a_;
  fp2_t* b_;
  mul_batch_fn batch_;
  int size_ = 0;
  int read_ = 0;
};

// Runs a batched worker: pass(P, queue) for the three passes, on a queue of kQueueCapacity
// products on the stack. Returns false (and runs nothing past the count) when the product needs
// more: the caller then takes its scalar recursion, whose parts come back here.
template <class Passes>
[[gnu::noinline]] bool run_batched(mul_batch_fn batch, Passes passes) {
  {
    ProductQueue counter(nullptr, nullptr, batch);
    passes.template operator()<Pass::count>(counter);
    if (counter.size() > kQueueCapacity) return false;
  }
  fp2_t a[kQueueCapacity], b[kQueueCapacity];
  ProductQueue q(a, b, batch);
  passes.template operator()<Pass::push>(q);
  q.run();
  passes.template operator()<Pass::pop>(q);
  return true;
}

// Upper bounds on the scratch (in coefficients) of each worker, including its callees. Each
// follows the worker's recursion: the temporaries of one level plus the largest callee. These two
// bound the workers the other products call; the others are beside their workers.

// mul_r with max(lenf, leng) = a: the Karatsuba level takes at most 4a - 1 (unbalanced level
// 2a - 2, leng = 1 level a), children have at most ceil(a/2) coefficients; lengths <= 3 take 3.
inline long ws_mul(int a) {
  long w = 0;
  while (a >= 4) {
    w += 4L * a;
    a = (a + 1) / 2;
  }
  return w + 3;
}

// low_r with truncation n (both lengths are cut to n): the even/odd level takes at most
// 1.5(lenf + leng) + 1.5n + 2 <= 5n + 2, children truncate at ceil(n/2).
inline long ws_low(int n) {
  if (n <= 3) return ws_mul(n);
  return lmax(lmax(ws_mul(n), 8), 5L * n + 2 + ws_low((n + 1) / 2));
}

// Runs fn(Scratch) on a buffer of at least w coefficients from the stack, or from the heap beyond
// POLY_STACK_SCRATCH. Each size has its own frame (kept out of line), so that small calls (most
// calls of the trees) neither reserve nor probe the large one and their scratch stays next to
// the caller's data in the cache.
template <int N, class Fn>
[[gnu::noinline]] void on_stack(mul_batch_fn batch, Fn& fn) {
  fp2_t buf[N];
  fn(Scratch{buf, buf + N, batch});
}

template <class Fn>
[[gnu::noinline]] void on_heap(long w, mul_batch_fn batch, Fn& fn) {
  // vartime: the buffer's place depends on the public lengths only.
  auto* buf = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(w) * sizeof(fp2_t)));
  if (buf == nullptr) die("polynomial scratch", w);
  fn(Scratch{buf, buf + w, batch});
  std::free(buf);
}

template <class Fn>
void with_scratch(long w, Fn fn) {
  const mul_batch_fn batch = products_batch();
  if (w <= 64) {
    on_stack<64>(batch, fn);
  } else if (w <= POLY_STACK_SCRATCH) {
    on_stack<POLY_STACK_SCRATCH>(batch, fn);
  } else {
    on_heap(w, batch, fn);
  }
}

// ---------------------------------------------------------------------------------------------
// Outputs that overlap an input.

// Whether the arrays a[0 .. na-1] and b[0 .. nb-1] share storage. vartime: on the addresses only.
inline bool overlaps(const fp2_t* a, int na, const fp2_t* b, int nb) {
  if (na <= 0 || nb <= 0) return false;
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return pa < pb + static_cast<std::uintptr_t>(nb) * sizeof(fp2_t) &&
         pb < pa + static_cast<std::uintptr_t>(na) * sizeof(fp2_t);
}

// Runs worker(out, scratch) for an output of len coefficients at h: directly when h shares no
// storage with the inputs a[0 .. na-1] and b[0 .. nb-1], otherwise into scratch that is copied to
// h once every input has been read. w is the worker's own scratch bound.
template <class Worker>
void with_output(fp2_t* h, int len, const fp2_t* a, int na, const fp2_t* b, int nb, long w,
                 Worker worker) {
  if (!overlaps(h, len, a, na) && !overlaps(h, len, b, nb)) {
    with_scratch(w, [&](Scratch s) { worker(h, s); });
    return;
  }
  with_scratch(w + len, [&](Scratch s) {
    fp2_t* t = s.take(len);
    worker(t, s);
    for (int i = 0; i < len; i++) h[i] = t[i];
  });
}

// ---------------------------------------------------------------------------------------------
// The workers the other products build on.

// Full product (poly-mul-full.cpp): h[0 .. lenf+leng-2] = f*g for lenf, leng >= 0; h shares no
// storage with f or g. Scratch: ws_mul(max(lenf, leng)).
void mul_r(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s);

// The batched full product (poly-mul-full.cpp), for the batched workers of the other products:
// pass P of mul_r's product on q (h written in the pop pass only, f and g read in the push pass
// only). Scratch: ws_mul(max(lenf, leng)).
template <Pass P>
void bmul_r(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng, ProductQueue& q,
            Scratch s);

// Truncated product (poly-mul-low.cpp): h[0 .. n-1] = f*g mod x^n for n >= 0, lenf, leng >= 0;
// h shares no storage with f or g. Scratch: ws_low(n).
void low_r(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng, Scratch s);

}  // namespace iso254::poly_detail
