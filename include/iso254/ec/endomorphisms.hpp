// iso254/ec/endomorphisms.hpp: the endomorphisms of the start curve E0: y^2 = x^3 + x, and their
// action on its shipped bases of E0[2^126] and E0[3^78].
//
// The endomorphism ring of E0 is the maximal order O0 = <1, i, (i + j)/2, (1 + k)/2> of the
// quaternion algebra ramified at p and infinity, with
//   i = iota: (x, y) -> (-x, i y)   (i^2 = -1; on the right, i is the square root of -1 of GF(p^2))
//   j = frob: (x, y) -> (x^p, y^p)  (j^2 = -p)
//   k = ij = iota o frob (frob first), and ji = -ij.
// An element alpha = (a + b i + c j + d k)/2 with integers a, b, c, d lies in O0 exactly when
// a = d and b = c (mod 2); then alpha = (a - d)/2 + ((b - c)/2) i + c (i + j)/2 + d (1 + k)/2.
//
// Matrices
//   The matrix M of alpha on a basis (P, Q) of E0[N], N = 2^126 or 3^78, has the entries m[r][c]
//   modulo N with alpha(P) = [m00]P + [m10]Q and alpha(Q) = [m01]P + [m11]Q: its columns are the
//   images of the basis points, the point [x]P + [y]Q maps to the coefficients M (x, y), and
//   alpha o beta has the matrix M_alpha M_beta (so det M = the degree of alpha mod N).
//   The bases are the shipped x-only ones, ec_basis_load_2_torsion and ec_basis_load_3_torsion.
//   x-only data give P and Q up to sign; the matrices are those of any lift (P, Q) in which
//   P - Q lies above the shipped x(P - Q). The only other such lift is (-P, -Q), which has the
//   same matrices (they are linear), so the x-only basis fixes them. (The generator lifts P with
//   the square root whose (re, im), as integers, is lexicographically smaller, then Q.)
//   EC_ENDO_E0_2 and EC_ENDO_E0_3 hold the matrices of i, j, k, (i + j)/2 and (1 + k)/2, derived by
//   tools/oracle/endomorphism_matrices.gp with PARI (ec/endomorphism_matrices.cpp). The halves
//   are endomorphisms of their own: 2 is not invertible modulo 2^126, so the matrix of alpha is
//   combined from the matrices of O0's basis, never divided by 2.
//
// Representation
//   ec_endo_t: a, b, c, d as signed integers of EC_ENDO_WORDS 64-bit words each (two's
//   complement, least significant word first: from -2^511 to 2^511 - 1). Larger integers: reduce
//   them first (ec_endo_from_ibz in <iso254/ec/endomorphisms_ibz.hpp> does it for ibz_t).
//   ec_matrix_t (iso254/ec/matrix.hpp): the entries m[r][c] as four-word scalars, the ladders'
//   format, below N.
//   Coefficients of a point on a basis: four-word scalars, read modulo N.
//
// Failure: ec_endo_matrix_2 and _3 return false for an alpha outside O0 (the parity conditions),
// ec_endo_kernel_2 and _3 for a kernel that is not cyclic of the asked order; both write nothing
// then. The other routines take every input.
// Aliasing: outputs may be the same records as inputs (each routine reads before it writes).
// Timing: constant time in alpha, the matrices, the coefficients and the points: the matrix
// arithmetic runs on fixed-size words with masked selections, the points come from the
// constant-time ladders, and only a returned flag tells an outcome (the flags themselves are not
// hidden). The exponent e of the kernels is public: it sets the number of multiplications.
// Memory: no heap; the ladders' 4 KiB recoding table on the stack. The kernels read tables of
// x([2^i]P) and x([2^i]Q) (16 KiB per torsion), built at their first call, read-only afterwards.
// Thread-safe: the tables' construction is (a function-local static), and nothing else is shared.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/ec/matrix.hpp>

namespace iso254 {

// The word count of each coordinate of an ec_endo_t.
inline constexpr int EC_ENDO_WORDS = 8;

// alpha = (a + b i + c j + d k)/2 (see the file comment).
struct ec_endo_t {
  std::uint64_t a[EC_ENDO_WORDS];
  std::uint64_t b[EC_ENDO_WORDS];
  std::uint64_t c[EC_ENDO_WORDS];
  std::uint64_t d[EC_ENDO_WORDS];
};

// The matrices of O0's generators on one basis.
struct ec_endo_basis_matrices_t {
  ec_matrix_t i;
  ec_matrix_t j;
  ec_matrix_t k;
  ec_matrix_t i_plus_j_half;   // (i + j)/2
  ec_matrix_t one_plus_k_half;  // (1 + k)/2
};

// On the basis of ec_basis_load_2_torsion, modulo 2^126, and of ec_basis_load_3_torsion, modulo
// 3^78.
extern ISO254_API const ec_endo_basis_matrices_t EC_ENDO_E0_2;
extern ISO254_API const ec_endo_basis_matrices_t EC_ENDO_E0_3;

// R = x(iota(P)) = (-X : Z), for any point of the x-line of E0. Constant time.
ISO254_API void ec_endo_iota(ec_point_t& R, const ec_point_t& P);

// R = x(frob(P)) = (X^p : Z^p), for any point of the x-line of E0 (the twist's points go to the
// twist). Constant time.
ISO254_API void ec_endo_frob(ec_point_t& R, const ec_point_t& P);

// M = the matrix of alpha on the basis of E0[2^126] (mod 2^126), resp. E0[3^78] (mod 3^78).
// False, writing nothing, if alpha is not in O0 (a != d or b != c mod 2). Cost: a few dozen
// two-word products (modulo 3^78 also the reductions of the eight-word coordinates): about 15 ns
// modulo 2^126 (0.6 fp2_mul, measured). Constant time in alpha.
[[nodiscard]] ISO254_API bool ec_endo_matrix_2(ec_matrix_t& M, const ec_endo_t& alpha);
[[nodiscard]] ISO254_API bool ec_endo_matrix_3(ec_matrix_t& M, const ec_endo_t& alpha);

// (u, v) = M (x, y) modulo 2^126, resp. 3^78: the coefficients of alpha([x]P + [y]Q). x and y
// are read as four words, modulo N. Constant time.
ISO254_API void ec_endo_apply_2(std::uint64_t u[4], std::uint64_t v[4], const ec_matrix_t& M,
                                const std::uint64_t x[4], const std::uint64_t y[4]);
ISO254_API void ec_endo_apply_3(std::uint64_t u[4], std::uint64_t v[4], const ec_matrix_t& M,
                                const std::uint64_t x[4], const std::uint64_t y[4]);

// R = x(alpha([x]P + [y]Q)) on E0 for the alpha of matrix M on the basis of E0[2^126], resp.
// E0[3^78]: ec_endo_apply, then one double-scalar ladder over the 126 (124) bits of the
// coefficients, half the cost of ec_biscalar_mul. Constant time.
ISO254_API void ec_endo_eval_2(ec_point_t& R, const ec_matrix_t& M, const std::uint64_t x[4],
                               const std::uint64_t y[4]);
ISO254_API void ec_endo_eval_3(ec_point_t& R, const ec_matrix_t& M, const std::uint64_t x[4],
                               const std::uint64_t y[4]);

// B = (x(alpha(P)), x(alpha(Q)), x(alpha(P - Q))) for the basis of E0[2^126], resp. E0[3^78], and
// the alpha of matrix M: one double-scalar ladder per point, over the 126 (124) bits of the
// entries, so the three cost about 1.5 ec_biscalar_mul (measured 0.49 x 3). When alpha is
// invertible modulo N (its degree prime to N), B is again a basis of that torsion. Constant
// time.
ISO254_API void ec_endo_image_basis_2(ec_basis_t& B, const ec_matrix_t& M);
ISO254_API void ec_endo_image_basis_3(ec_basis_t& B, const ec_matrix_t& M);

// K = a generator of ker(alpha) in E0[2^e], 1 <= e <= 126, for the alpha of matrix M on the basis
// of E0[2^126], when that group is cyclic of order 2^e: that is, when M is not 0 mod 2 (alpha does
// not kill E0[2], i.e. is not 2 beta with beta in O0) and 2^e divides det M (the degree). K is
// [2^(126 - e)](P + [k]Q) when the kernel has such a generator (it is not inside <[2]P, Q>),
// else [2^(126 - e)](Q + [k]P), with k in [0, 2^126): a canonical generator, of the form that
// isogeny_chain_2 takes. False, writing nothing, when the group is not cyclic of order 2^e or e is
// out of range. Cost: a fixed-base three-point ladder (126 differential additions, the multiples
// [2^i]P and [2^i]Q read from a table, so no doubling), 126 - e doublings and an inversion modulo
// 2^126 (a few products): for e = 126 about 0.16 ec_biscalar_mul (measured). Constant time in M
// (masked selections, the flag aside).
[[nodiscard]] ISO254_API bool ec_endo_kernel_2(ec_point_t& K, const ec_matrix_t& M, int e);

// K = a generator of ker(alpha) in E0[3^e], 1 <= e <= 78, as for ec_endo_kernel_2 with 3 for 2:
// [3^(78 - e)](P + [k]Q) when the kernel is not inside <[3]P, Q>, else [3^(78 - e)](Q + [k]P).
// False, writing nothing, when the group is not cyclic of order 3^e or e is out of range. Cost: the
// fixed-base three-point ladder (124 differential additions), 78 - e triplings and an inversion
// modulo 3^78 (about 190 two-word Montgomery products). Constant time in M.
[[nodiscard]] ISO254_API bool ec_endo_kernel_3(ec_point_t& K, const ec_matrix_t& M, int e);

}  // namespace iso254
