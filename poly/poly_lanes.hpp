// poly/poly_lanes.hpp (internal): the leaf products of the batched products, eight at a time in the
// vector lanes.
//
// The batched workers of the products (poly/poly_mul_internal.hpp) cut a product down to leaves of
// L x L coefficients (L = 1, 2, 4 or 8, shorter factors padded with zeros) and hand them over in
// groups of eight, one leaf per lane. Each lane then runs the Karatsuba recursion of an L x L
// product (poly/poly_lanes_kernel.inc, over the GF(p^2) arithmetic of
// gf/shared/fp2_lanes_arith.inc), so a group costs 3^log2(L) lane products and the recursion's
// sums, for eight leaves. Products are exact and results fully reduced, so the coefficients are
// bit for bit those of the scalar recursions. The kernels are compiled twice, like gf's: on
// AVX-512 IFMA into the library (run where gf's route table selects that route), and on the
// emulated lanes into the test-only library iso254::poly_emulated_lanes.
#pragma once

#include <cstddef>

#include <iso254/gf/fp2.hpp>

namespace iso254::poly_detail {

// The leaf lengths of the kernels: 2^0 .. 2^3.
inline constexpr int kLeafLengthCount = 4;

// The kinds of leaves.
enum class LeafKind {
  product,  // f g for f, g of L coefficients
  middle,   // quasi_poly_mul_middle of size L: g of L coefficients, f of 2L - 1
};

// A group of eight leaves in place, slot j of leaf k at index 8 j + k. A product leaf takes 2L
// slots: f at j < L, g at L <= j < 2L on entry, coefficient j < 2L - 1 of f g on return. A middle
// leaf takes 3L slots: g at j < L, f at L <= j < 3L - 1 (the last one unused) on entry, coefficient
// j < L of the middle product on return. Slots past the results are left as they are.
struct poly_lanes_kernels {
  const char* name;  // "avx512ifma" or "emulated"

  // leaves[i], middle_leaves[i]: `groups` consecutive groups of leaves of length 2^i. Every
  // element fully reduced in and out; constant time; nothing allocates.
  void (*leaves[kLeafLengthCount])(fp2_t* q, std::size_t groups);
  void (*middle_leaves[kLeafLengthCount])(fp2_t* q, std::size_t groups);
};

// On the emulated lanes (iso254::poly_emulated_lanes only).
extern const poly_lanes_kernels poly_lanes_emulated;

#if defined(__x86_64__)
// On AVX-512 IFMA: call only where gf_detail::avx512ifma_kernels_run holds.
extern const poly_lanes_kernels poly_lanes_avx512ifma;
#endif

// The kernels of the route this process runs (gf_detail::lanes_selected_route()), nullptr on the
// scalar route.
const poly_lanes_kernels* poly_lanes_selected();

}  // namespace iso254::poly_detail
