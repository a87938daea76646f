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
// their small products eight at a time: the batched workers (b*_r) walk a product's recursion
// twice, once to push the factors of every leaf product to a ProductQueue, whose kernels
// (poly/poly_lanes.hpp) multiply them all in one call, and once to read the products back in the
// same order and recombine them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <iso254/poly/poly-mul.hpp>

#include "poly/poly_lanes.hpp"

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

// The longer operand first: swaps (f, lenf) and (g, leng) when g is the longer.
inline void longer_first(const fp2_t*& f, int& lenf, const fp2_t*& g, int& leng) {
  if (leng > lenf) {
    const fp2_t* t = f;
    f = g;
    g = t;
    const int l = lenf;
    lenf = leng;
    leng = l;
  }
}

[[noreturn]] inline void die(const char* what, long count) {
  std::fprintf(stderr, "iso254: out of memory: %s (%ld coefficients)\n", what, count);
  std::exit(EXIT_FAILURE);
}

// ---------------------------------------------------------------------------------------------
// The vector route.

// The leaf products the products of this process take: those of gf's route (poly_lanes_selected),
// nullptr (the scalar recursions) on the scalar route and in the counting build. Tests may set
// others (set_products_lanes); a read is one relaxed atomic load.
const poly_lanes_kernels* products_lanes();

// Tests: the products take lanes from now on (nullptr: the scalar recursions), e.g. the emulated
// kernels on any machine. Returns the previous ones. Not for use while products run on other
// threads.
const poly_lanes_kernels* set_products_lanes(const poly_lanes_kernels* lanes);

// The operands (the larger length, or the truncation, or the size of a balanced middle product) a
// batched product takes: from kBatchMinLength (below, the scalar small cases are as fast) to
// kBatchLength; the truncated products from kBatchMinLowLength (their even/odd split leaves more,
// smaller leaves). Measured on Zen 5 with bench_poly.
inline constexpr int kBatchMinLength = 8;
inline constexpr int kBatchMinLowLength = 14;
inline constexpr int kBatchLength = 64;

// The coefficients a queue holds (64 KB on the stack), and the most product leaves of a last group
// that the scalar recursion multiplies instead of the lanes (two of them cost less than a group).
inline constexpr int kQueueCoefficients = 1024;
inline constexpr int kScalarTail = 2;

// The leaf length (as log2 L) of a batched product whose longer operand (or balanced middle
// product) has a coefficients, measured on Zen 5 (bench_poly: BM_poly_mul and
// BM_poly_mul_middle by length and leaf length). Full products: 2 x 2 leaves up to 8 (9 of them),
// 4 x 4 to 16 (9), 2 x 2 to 20, 8 x 8 to 32 (9), 4 x 4 to 38 and 8 x 8 beyond (27 at 64). Middle
// products, which have no scalar tail: 2 x 2 to 20, 4 x 4 to 38, 8 x 8 beyond.
constexpr int batch_log_leaf(int a, LeafKind kind = LeafKind::product) {
  if (kind == LeafKind::middle) return a <= 20 ? 1 : a <= 38 ? 2 : 3;
  if (a <= 8) return 1;
  if (a <= 16) return 2;
  if (a <= 20) return 1;
  return a > 32 && a <= 38 ? 2 : 3;
}

// ---------------------------------------------------------------------------------------------
// Scratch. A bump allocator over one buffer; passed by value, so whatever a callee takes is
// released when it returns. It carries the leaf products of the call (nullptr: scalar).

struct Scratch {
  fp2_t* next;
  fp2_t* end;
  const poly_lanes_kernels* lanes;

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

// The passes of a batched worker: count the leaves, push their factors, or pop their products and
// recombine them. Every pass takes the same path (the lengths decide it), so the products come
// back in the order their factors went in.
enum class Pass { count, push, pop };

// The leaf products of one batch, in the layout of poly/poly_lanes.hpp: leaves of one kind, of
// L = 2^log_leaf coefficients per factor (shorter ones padded with zeros), in groups of eight.
class ProductQueue {
 public:
  ProductQueue(fp2_t* q, const poly_lanes_kernels* lanes, LeafKind kind, int log_leaf)
      : q_(q), lanes_(lanes), kind_(kind), log_leaf_(log_leaf) {}

  int leaf_length() const { return 1 << log_leaf_; }
  int leaves() const { return leaves_; }
  // The coefficients the leaves so far need (whole groups).
  long coefficients() const { return (leaves_ + 7) / 8 * 8L * slots(); }

  // A product leaf f g, 1 <= lenf, leng <= L.
  template <Pass P>
  void push(const fp2_t* f, int lenf, const fp2_t* g, int leng) {
    if constexpr (P == Pass::push) {
      const int L = leaf_length();
      put(0, f, L, lenf);
      put(L, g, L, leng);
    }
    ++leaves_;
  }

  // A middle leaf: quasi_poly_mul_middle of size n <= L on g[0 .. n-1], f[0 .. 2n-2], as the one
  // of size L on g padded with zeros above and f moved up by L - n (zeros below).
  template <Pass P>
  void push_middle(const fp2_t* g, int n, const fp2_t* f) {
    if constexpr (P == Pass::push) {
      const int L = leaf_length();
      put(0, g, L, n);
      for (int j = 0; j < L - n; j++) zero(*at(leaves_, L + j));
      put(2 * L - n, f, L + n - 1, 2 * n - 1);
    }
    ++leaves_;
  }

  // The products of every leaf pushed (poly-mul-batch.cpp): whole groups in the lanes; a last
  // group of at most kScalarTail product leaves by the scalar recursion, else in the lanes too,
  // the lanes past the last leaf multiplying zeros.
  void run();

  // The next product, its first len coefficients.
  void pop(fp2_t* h, int len) {
    for (int j = 0; j < len; j++) h[j] = *at(read_, j);
    ++read_;
  }

 private:
  int slots() const { return (kind_ == LeafKind::product ? 2 : 3) * leaf_length(); }
  void run_scalar(int leaf);
  fp2_t* at(int leaf, int j) { return q_ + (leaf / 8) * 8L * slots() + 8 * j + leaf % 8; }
  // Slots first .. first + count - 1 of the current leaf: a[0 .. len-1], zeros after.
  void put(int first, const fp2_t* a, int count, int len) {
    for (int j = 0; j < count; j++) {
      fp2_t* slot = at(leaves_, first + j);
      if (j < len) {
        *slot = a[j];
      } else {
        zero(*slot);
      }
    }
  }

  fp2_t* q_;
  const poly_lanes_kernels* lanes_;
  LeafKind kind_;
  int log_leaf_;
  int leaves_ = 0;
  int read_ = 0;
};

// Runs a batched worker, passes(queue) for the three passes (a template call operator on Pass),
// with leaves of the kind and of 2^log_leaf coefficients, on a queue of kQueueCoefficients on the stack. Returns
// false (and runs nothing past the count) when the leaves need more: the caller then takes its
// scalar recursion, whose parts come back here.
template <class Passes>
[[gnu::noinline]] bool run_batched(const poly_lanes_kernels* lanes, LeafKind kind, int log_leaf,
                                   Passes passes) {
  {
    ProductQueue counter(nullptr, lanes, kind, log_leaf);
    passes.template operator()<Pass::count>(counter);
    if (counter.coefficients() > kQueueCoefficients) return false;
  }
  fp2_t buf[kQueueCoefficients];
  ProductQueue q(buf, lanes, kind, log_leaf);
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
[[gnu::noinline]] void on_stack(const poly_lanes_kernels* lanes, Fn& fn) {
  fp2_t buf[N];
  fn(Scratch{buf, buf + N, lanes});
}

template <class Fn>
[[gnu::noinline]] void on_heap(long w, const poly_lanes_kernels* lanes, Fn& fn) {
  // vartime: the buffer's place depends on the public lengths only.
  auto* buf = static_cast<fp2_t*>(std::malloc(static_cast<std::size_t>(w) * sizeof(fp2_t)));
  if (buf == nullptr) die("polynomial scratch", w);
  fn(Scratch{buf, buf + w, lanes});
  std::free(buf);
}

template <class Fn>
void with_scratch(long w, Fn fn) {
  const poly_lanes_kernels* lanes = products_lanes();
  if (w <= 64) {
    on_stack<64>(lanes, fn);
  } else if (w <= POLY_STACK_SCRATCH) {
    on_stack<POLY_STACK_SCRATCH>(lanes, fn);
  } else {
    on_heap(w, lanes, fn);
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
