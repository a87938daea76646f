// iso254/theta/kani.hpp: Kani's embedding of an isogeny phi: E0 -> E' of odd degree q into a
// (2^n, 2^n)-isogeny F between products, and the evaluation of phi through F.
//
// The diamond. Let sigma = a + b i in End(E0) (i = iota), of degree r = a^2 + b^2, with
// q + r = 2^n, and let psi: E0 -> C be the isogeny of degree q with kernel sigma(ker phi) (q and r
// are coprime, so sigma is invertible on E0[q]). Then phi o sigma^ = phi' o psi for an isogeny phi'
// of degree r, and Kani's lemma (Kani 1997) gives the 2^n-isogeny
//     F: E0 x C -> E' x E0,   F(P, S) = (-phi(P) + phi'(S), sigma(P) + psi^(S)),
// with kernel {(sigma^(u), psi(u)) : u in E0[2^n]}. So F(R, O) = (-phi(R), sigma(R)) for every R
// of E0, inside E0[2^n] or not: phi is evaluated at R by pushing (R, O) through the chain. (The
// codomain's factors come out of the splitting in that order (theta_kani_chain); x-only images show -phi(R) as
// phi(R), and on the split models of E' and E0, related to the caller's models by isomorphisms.)
//
// The kernel data. With (P, Q) the basis of E0[2^(n+2)] that [2^(124 - n)] makes of the shipped
// basis of E0[2^126]: T1 = (sigma^([1 + c 2^n]P), psi(P)), T2 = (sigma^(Q), psi(Q)), where
// c = -r mod 4 makes e_{2^(n+2)}(T1, T2) = e(P, Q)^(2^n (1 + c r)) = 1 (theta/chain.hpp) and
// leaves [4]T1 unchanged. Hence n <= THETA_CHAIN_MAX_N = 124.
//
// Timing: the embedding is constant time in the kernel of phi and in sigma (ladders, the
// one-dimensional chain, the endomorphism's matrix), a, b and n aside (the sizes); the evaluation
// as theta_chain_eval (constant time in the point and the chain). The search for (n, a, b) is
// variable time. Memory: no heap. Failure: the routines return false, writing zero records,
// on the inputs their contracts name.
#pragma once

#include <cstdint>

#include <iso254/config.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/theta/chain.hpp>

namespace iso254 {

// The embedding of one phi: the domain's second factor C = E0 / sigma(ker phi), the chain's
// kernel on E0 x C, its length n.
struct theta_kani_t {
  ec_curve_t C;
  theta_kernel_t ker;
  int n;
};

// (n, a, b) = the least n <= 48 with 2^n > q and 2^n - q = a^2 + b^2, a >= b >= 0 the first such
// pair by decreasing a, for an odd q < 2^46: a plain search over a (about 0.3 sqrt(2^n) square
// roots per n), meant for small degrees; larger ones need Cornacchia's algorithm on a prime
// 2^n - q (intbig). False, writing zeros, if q is even or too large or no n <= 48 works.
// Variable time.
[[nodiscard]] ISO254_API bool theta_kani_params_vartime(int& n, std::uint64_t& a,
                                                        std::uint64_t& b, std::uint64_t q);

// K = the embedding of phi for C and its basis psi_basis = (psi(P), psi(Q), psi(P - Q)), the images
// of the basis (P, Q) of E0[2^(n+2)] above (the caller computed psi: E0 -> C with kernel
// sigma(ker phi)), of sigma = a + b i and n. The degree q of psi is not read: q + a^2 + b^2 = 2^n
// is the caller's. False, writing zero, if n is out of range (2 <= n <= THETA_CHAIN_MAX_N) or
// a^2 + b^2 is even (sigma's degree must be odd). Constant time in psi_basis, C, a and b.
[[nodiscard]] ISO254_API bool theta_kani_embed(theta_kani_t& K, const ec_curve_t& C,
                                               const ec_basis_t& psi_basis, std::uint64_t a,
                                               std::uint64_t b, int n);

// K = the embedding of the 3^e-isogeny phi of E0 with kernel [3^(78 - e)](P3 + [k]Q3) on the
// shipped basis (P3, Q3) of E0[3^78] (the kernel of isogeny_kernel_from_basis for e = 78), for
// sigma = a + b i with 3^e + a^2 + b^2 = 2^n: psi by isogeny_chain_3 from sigma(ker phi), then
// theta_kani_embed. k is read as four words. False, writing zero, if e is out of range
// (1 <= e <= 78), 3^e + a^2 + b^2 != 2^n, or n is out of range; false, writing zeros but n (a masked
// clear, constant time), if the kernel of phi is not of order 3^e.
[[nodiscard]] ISO254_API bool theta_kani_embed_3(theta_kani_t& K, const std::uint64_t k[4], int e,
                                                 std::uint64_t a, std::uint64_t b, int n);

// F = the chain of K: theta_chain_compute on E0 x K.C. The codomain F.E3 x F.E4 is (a model of)
// E' x E0. False, writing a record of zeros, as theta_chain_compute refuses.
[[nodiscard]] ISO254_API bool theta_kani_chain(theta_chain_t& F, const theta_kani_t& K);

// phi_x[m] = x(phi(R[m])) on F.E3 and sigma_x[m] = x(sigma(R[m])) on F.E4 for the x-only points
// R[m] of E0, m < count: F pushing (R[m], O) (theta_chain_eval). sigma_x may be null (then only
// phi_x is written). False, writing zeros, if F is no chain.
[[nodiscard]] ISO254_API bool theta_kani_eval(ec_point_t* phi_x, ec_point_t* sigma_x,
                                              const theta_chain_t& F, const ec_point_t* R,
                                              int count);

}  // namespace iso254
