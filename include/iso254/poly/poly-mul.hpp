// iso254/poly/poly-mul.hpp: products of polynomials over GF(p^2) and product trees.
//
// Representation: a polynomial is an array of fp2_t, the coefficient of x^i at index i, passed as a
// pointer (fp2_t* for outputs, const fp2_t* for inputs) and an int length, the number of
// coefficients (degree + 1). Length 0 is the zero polynomial with nothing stored; a negative
// length is treated as 0 everywhere. A self-reciprocal polynomial of length L has
// a[i] = a[L-1-i] and is always stored in full.
//
// Aliasing: every multiplication routine reads all of its inputs before it writes its output, so
// the output may share storage with either input in any arrangement, e.g. h = f with g stored
// directly after f (the product overwrites both factors), or h = g for the middle product. This
// holds for poly_mul_selfreciprocal at every length as well. (Where the recursion would write the
// output early, an output that overlaps an input is formed in scratch and copied out at the end.)
//
// Timing: constant time: the routines branch on the lengths only, never on coefficient values;
// each coefficient operation is the constant-time field arithmetic of gf/fp2.hpp, its lane
// form on the vector route (no branch or address on a lane's value), or (from
// POLY_MUL_LONG_LENGTH) the arithmetic modulo word primes of the transforms, which selects with
// masks.
//
// Cost: below POLY_MUL_LONG_LENGTH the routines are Karatsuba-style recursions ending in
// hand-written small cases that use the fewest fp2_mul calls. For two inputs of equal length L:
//   L                               1  2  3  4   5   6   7   8   16
//   poly_mul                        1  3  6  9  15  18  24  27   81
//   poly_mul_low, n = L             1  3  5  8  11  15  18  24   72
//   poly_mul_selfreciprocal         1  1  3  3   6  12   9  18   54
//
// Vector route: where the batched GF(p^2) products take the avx512ifma route
// (fp2_batch_route(), and not under ISO254_FORCE_SCALAR=1), the products up to 64 coefficients
// (poly_mul and the middle products from 8, poly_mul_low from a truncation of 14) follow the same
// splits down to leaves of at most 8 x 8 coefficients and multiply the leaves eight at a time in
// the vector lanes, one leaf per lane; the product trees multiply the nodes of a level together
// that way (a level of fewer than eight nodes below 9 coefficients one node at a time). The coefficients are the same field elements on every route (products are
// exact and every coefficient fully reduced), so results are bit for bit those of the scalar
// route; the multiplication counts above are those of the scalar route.
//
// From POLY_MUL_LONG_LENGTH on (both lengths multiplied, or the truncation n of poly_mul_low),
// poly_mul, poly_mul_low, poly_mul_middle and quasi_poly_mul_middle form the whole product by
// number-theoretic transforms modulo nine 62-bit primes and the Chinese remainder theorem:
// O(L log L) word operations for a product of length L, and no fp2_mul.
//
// Memory: the multiplication routines keep no state. Their scratch (a few times the operand
// lengths, linear in total over the recursion) comes from one buffer per top-level call: a
// fixed-size stack buffer of POLY_STACK_SCRATCH coefficients when the call needs no more than
// that, otherwise one heap block released before return (the transforms: below 32 (lenf + leng)
// 64-bit words, and the whole product for the truncated and middle products); on the vector route
// a batched product also takes a queue of 64 KB from the stack. So any length is safe for the
// stack;
// a failed heap allocation stops the program with a message on standard error. The tree builders
// allocate one heap array per node, released by clear_tree with the same root and leaf count.
#pragma once

#include <iso254/gf/fp2.hpp>

namespace iso254 {

// The shorter length from which the products take the transforms (see Cost), measured where
// they overtake the Karatsuba recursion (bench_poly: BM_poly_mul_long, BM_poly_mul_karatsuba).
inline constexpr int POLY_MUL_LONG_LENGTH = 512;

// Scratch coefficients (64 bytes each, 32 KB in all) a multiplication call may take from the stack
// before it moves its scratch to the heap. The stack suffices for poly_mul up to length 64,
// poly_mul_low up to n = 50, poly_mul_middle of lengths (L, 2L) up to L = 62 and
// poly_mul_selfreciprocal of equal lengths up to 56 (even lengths up to 102).
inline constexpr int POLY_STACK_SCRATCH = 512;

// ---------------------------------------------------------------------------------------------
// Multiplication

// poly_mul: h[0 .. lenf+leng-2] = f*g. Writes lenf + leng - 1 coefficients; when one length is 0
// (and the other L >= 2) those are L - 1 zeros; writes nothing when lenf + leng - 1 <= 0.
ISO254_API void poly_mul(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g, int leng);

// poly_mul_low: h[0 .. n-1] = f*g mod x^n. Writes exactly n coefficients (zeros where the product
// has none), nothing when n <= 0. Reads at most the first n coefficients of each input.
ISO254_API void poly_mul_low(fp2_t* h, int n, const fp2_t* f, int lenf, const fp2_t* g, int leng);

// poly_mul_middle: h[k] = coefficient of x^(lenf-leng+k) in g*f, k = 0 .. leng-1. Writes leng
// coefficients (nothing when leng <= 0). Requires lenf >= leng.
ISO254_API void poly_mul_middle(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf);

// quasi_poly_mul_middle: the balanced middle product. g has n coefficients, f has 2n - 1;
// h[k] = sum_{i<n} g[i]*f[k+n-1-i], the coefficients of x^(n-1) .. x^(2n-2) of g*f. Writes n
// coefficients (nothing when n <= 0); reads f[0 .. 2n-2] only.
ISO254_API void quasi_poly_mul_middle(fp2_t* h, const fp2_t* g, int n, const fp2_t* f);

// poly_mul_selfreciprocal: h = f*g for self-reciprocal f and g (lenf, leng >= 1), all
// lenf + leng - 1 coefficients written. For lenf = leng <= 5 only the first ceil(L/2)
// coefficients of each input are read; otherwise the inputs must be complete palindromes.
ISO254_API void poly_mul_selfreciprocal(fp2_t* h, const fp2_t* f, int lenf, const fp2_t* g,
                                        int leng);

// ---------------------------------------------------------------------------------------------
// Product trees
//
// A tree is two caller-owned arrays indexed by node number in heap order (children of node k are
// 2k+1 and 2k+2): ptree[k] points to the polynomial of node k, deg_ptree[k] is its degree. A node
// over n > 1 leaves gives its left child the first n - n/2 leaves and its right child the last
// n/2; a node over one leaf holds a copy of it. Every node number lies below
// 2^(ceil(log2 n)+1) - 1; entries the split does not reach are neither read nor written. Each
// node polynomial is its own heap array of deg + 1 coefficients, owned by the tree until
// clear_tree(ptree, root, n). A failed node allocation stops the program with a message on
// standard error. Callers pass n >= 1 and LENF >= 1; n <= 0 builds nothing, and LENF <= 0
// gives leaves of one zero coefficient.

// product_tree: builds the subtree at node root over the leaves F[0 .. n-1], each of LENF
// coefficients; internal nodes are poly_mul products of their children.
ISO254_API void product_tree(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* const* F,
                             int LENF, int n);

// product_tree_LENFeq2: as product_tree for n linear leaves stored flat, leaf j at F[2j], F[2j+1].
ISO254_API void product_tree_LENFeq2(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F,
                                     int n);

// product_tree_LENFeq3: as product_tree for n quadratic leaves stored flat, leaf j at
// F[3j .. 3j+2].
ISO254_API void product_tree_LENFeq3(fp2_t** ptree, int* deg_ptree, int root, const fp2_t* F,
                                     int n);

// product_tree_selfreciprocal: as product_tree for self-reciprocal leaves; nodes are multiplied
// with poly_mul_selfreciprocal, so every node is self-reciprocal.
ISO254_API void product_tree_selfreciprocal(fp2_t** ptree, int* deg_ptree, int root,
                                            const fp2_t* const* F, int LENF, int n);

// product_tree_selfreciprocal_LENFeq3: as product_tree_LENFeq3 for self-reciprocal quadratic
// leaves.
ISO254_API void product_tree_selfreciprocal_LENFeq3(fp2_t** ptree, int* deg_ptree, int root,
                                                    const fp2_t* F, int n);

// clear_tree: frees every node polynomial of the subtree at root over n leaves (post-order), with
// the n of the build. Does not touch deg_ptree or reset the freed entries. n <= 0: nothing freed.
ISO254_API void clear_tree(fp2_t** ptree, int root, int n);

// product: out = a[0]*a[1]*...*a[n-1] (n - 1 multiplications); out = 1 when n <= 0. out may be
// one of the a[i].
ISO254_API void product(fp2_t& out, const fp2_t* a, int n);

}  // namespace iso254
