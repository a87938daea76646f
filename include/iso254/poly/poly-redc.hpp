// iso254/poly/poly-redc.hpp: projective reciprocals, reduction and remainder trees over GF(p^2).
//
// Representation: a polynomial is an array of fp2_t, the coefficient of x^i at index i, with an
// int length counting coefficients (degree + 1). Trees follow poly/poly-mul.hpp: node arrays
// ptree[k] with degrees deg_ptree[k] in heap order (children of k are 2k + 1 and 2k + 2; a node
// over n leaves gives n - n/2 of them to its left child and n/2 to its right child).
//
// No field inversion is done anywhere. A reciprocal is projective: a pair (h, c) with
// h * f = c (mod x^n). A remainder is the true remainder times a nonzero scalar that depends only
// on the modulus data and the lengths, never on the polynomial being reduced, so the scalar
// cancels wherever two results over the same tree and the same lengths meet (ratios, products).
//
// Aliasing: stated per function.
// Timing: constant time: the sequence of field operations depends only on the lengths and the tree
// shape, never on coefficient values.
// Memory: reciprocal_tree allocates one heap array per visited node (malloc); the caller releases
// them with clear_tree(R, root, n) using the same leaf count. Scratch of the other routines is
// taken from the stack for small lengths and from the heap above that, and released on return.
// An allocation failure stops the program with a message on standard error.
//
// Caller errors (inputs outside the stated preconditions) give meaningless values, never
// out-of-bounds accesses or reads of unset memory, as long as the arrays have the sizes stated
// here: f_0 = 0 for reciprocal (then c = 0 and everything derived from it is 0), leng <=
// deg_ptree[0] at the root of reciprocal_tree (count <= 0), leaves of degree other than 1 in
// reciprocal_tree / multieval_unscaled, constant nodes in multieval_scaled.
#pragma once

#include <iso254/gf/fp2.hpp>

namespace iso254 {

// reciprocal: writes h[0 .. n-1] and c with h * f = c (mod x^n), where c = f_0^(2^ceil(log2 n))
// (f_0, f_0^2, f_0^4, f_0^4, f_0^8, ... for n = 1, 2, 3, 4, 5, ...). f has lenf coefficients and
// is read as zero-padded when n > lenf. n <= 0: c = 0 and h is not written. n = 1: h = [1],
// c = f_0. Cases n <= 4 are written out; above, one Newton step doubles the precision with a
// middle product and a truncated product of half size. h may be the same array as f.
ISO254_API void reciprocal(fp2_t* h, fp2_t& c, const fp2_t* f, int lenf, int n);

// poly_redc: h[0 .. lenf-2] = s * (g mod f) for g of leng coefficients and f of lenf
// coefficients (degree lenf - 1, leading coefficient nonzero). (R, c) is a projective reciprocal
// of rev(f) of precision at least leng - lenf + 1; only its first leng - lenf + 1 coefficients
// are read, and R is not read at all in the first four cases. The scalar s is
//   leng < lenf:              s = 1 (g copied, zero-padded to lenf - 1 coefficients);
//   lenf = 2, leng = 2:       s = f_1            (h_0 = f_1 g_0 - f_0 g_1);
//   lenf = 2, leng = 3:       s = 2 f_1^2;
//   lenf = 3, leng = 3:       s = f_2;
//   otherwise:                s = c.
// lenf <= 1 writes nothing. h may be the same array as g (not otherwise overlapping it).
ISO254_API void poly_redc(fp2_t* h, const fp2_t* g, int leng, const fp2_t* f, int lenf,
                          const fp2_t* R, fp2_t c);

// reciprocal_tree: fills R[k] (a fresh heap array) and A[k] for every node k of the subtree at
// root over n leaves of the product tree (ptree, deg_ptree), so that (R[k], A[k]) is a
// projective reciprocal of rev(ptree[k]) of precision count_k, where count_0 = leng -
// deg_ptree[0] at the root and count_k = deg_ptree[parent] - deg_ptree[k] (the sibling's degree)
// elsewhere. At node 0, leng is the length of the polynomials later reduced at the root (it must
// exceed deg_ptree[0]); at another root it is the usable length of the parent's reciprocal.
// The root always gets its reciprocal, even over a single leaf. A child whose precision fits
// in its parent's (count_k <= count_parent - 1) derives it with one truncated product by its
// sibling and shares the parent's scalar; other nodes compute it from scratch. Nodes the later
// reduction never reads (leaves below the root, and nodes of degree 2 with count 1) get a zeroed
// array and A[k] = 0. Leaves must be linear. R and A need an entry for every node number of the
// tree. n <= 0 allocates nothing.
ISO254_API void reciprocal_tree(fp2_t** R, fp2_t* A, int leng, const fp2_t* const* ptree,
                                const int* deg_ptree, int root, int n);

// multieval_unscaled: the remainder tree. out[0 .. n-1] = one value per leaf of the subtree at
// root, left to right: a nonzero multiple of g mod that leaf (for a linear leaf l_1 x + l_0, a
// multiple of g(-l_0/l_1)); the multiple depends only on the tree, R, A and leng. Each node
// reduces its parent's remainder with poly_redc. Call with root 0 after reciprocal_tree with the
// same leng, tree and n.
ISO254_API void multieval_unscaled(fp2_t* out, const fp2_t* g, int leng, const fp2_t* const* R,
                                   const fp2_t* A, const fp2_t* const* ptree, const int* deg_ptree,
                                   int root, int n);

// multieval_scaled: the scaled remainder tree. At root 0, G is the scaled series of the root for
// some g: deg_ptree[0] coefficients, G[deg_ptree[0] - 1 - j] the coefficient of x^-(1+j) in the
// expansion of (g mod F)/F in powers of 1/x (F the root polynomial), times some scalar. Writes
// out[j] = the coefficient of x^-1 of the j-th leaf's series times that scalar (for a linear leaf
// l_1 x + l_0: g(-l_0/l_1)/l_1; leaves of any degree >= 1 work). No reciprocal below the root is
// needed: each node keeps the top deg_ptree[k] coefficients of its series (the exact ones, all
// that its subtree reads), formed from its parent's by one balanced middle product with the
// sibling plus deg_ptree[k] products per extra sibling coefficient (plain sums for nodes of
// degree <= 2, one dot product per leaf). The leaf values are the same field elements as those
// of the textbook descent that keeps deg(sibling) + 1 coefficients per node, at fewer
// multiplications. n = 1 at the root: out[0] = G[deg_ptree[0] - 1]. For
// root != 0, G is the parent's series of deg_ptree[0] coefficients if the parent is node 0, else
// deg_ptree[sibling of the parent] + 1 (only its top deg_ptree[parent] entries are read). On the
// vector route of the products the leaves' dot products run eight products at a time in lanes
// (the same values).
//
// Building G, as the callers do: with (R, c) a projective reciprocal of rev(F) of precision
// max(d, leng - d), d = deg_ptree[0]: r = poly_redc(g, leng, F, d + 1, R, c); reverse r;
// r = poly_mul_middle(r, d, R, d); reverse again. The scalar is then s * c, s being the scalar of
// that poly_redc call (c^2 in its general case).
ISO254_API void multieval_scaled(fp2_t* out, const fp2_t* G, const fp2_t* const* ptree,
                                 const int* deg_ptree, int root, int n);

}  // namespace iso254
