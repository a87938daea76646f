// iso254/quaternion/reduction.hpp: LLL reduction of lattices of B under the reduced norm, and
// their elements of least norm.
//
// The norm form of a lattice L = M / d (M integer) is nrd(x) = x^T G x with the Gram matrix
// G = M^T diag(1, 1, p, p) M / d^2 on L's basis; for an ideal I the form q(x) = nrd(x) / nrd(I)
// is a multiple of it, with the same reduced bases and shortest vectors.
// Reduction: a floating-point LLL on the exact integer Gram matrix M^T diag(1, 1, p, p) M (the
// L^2 approach of Nguyen and Stehle in dimension 4: double Gram-Schmidt data computed from the
// exact Gram matrix after every change, all scaled by one power of two that keeps them in the
// double range, exact integer basis updates), run with delta = 0.995 and
// eta = 0.505 so that its output meets delta = 0.99 and eta = 0.51 exactly despite the rounding;
// should it ever stall or leave the double range, the exact integral LLL below finishes the basis.
// Least norms: the exact Gram-Schmidt data of the reduced basis come from the integral LLL of de
// Weger and Cohen (A Course in Computational Algebraic Number Theory, Algorithm 2.6.7, delta =
// 99/100), and the enumeration runs in exact rationals, so the minimum found is the true one.
// Ownership, aliasing: as in algebra.hpp. Timing: variable time. Memory: GMP integers on the heap,
// released before the return. Every valid lattice is accepted.
#pragma once

#include <iso254/config.hpp>
#include <iso254/intbig/intbig.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>

namespace iso254 {

// quat_lattice_lll: basis = an LLL-reduced basis of L under nrd, which spans L: |mu_rc| <= 0.51 and
// (0.99 - mu_{c,c-1}^2) |b*_{c-1}|^2 <= |b*_c|^2 in the Gram-Schmidt data of the norm form.
ISO254_API void quat_lattice_lll(quat_elem_t (&basis)[4], const quat_lattice_t& L);
// quat_lattice_least_norm: x = a non-zero element of L of least reduced norm (Fincke-Pohst
// enumeration over the LLL-reduced basis, bounded by the norm of its first vector), norm = nrd(x).
ISO254_API void quat_lattice_least_norm(quat_elem_t& x, ibq_t& norm, const quat_lattice_t& L);

// quat_left_ideal_reduce, quat_left_ideal_least_norm: the same for I's lattice; the reduction is
// that of q = nrd / nrd(I), and q_min = nrd(x) / nrd(I), the least value of q on I \ {0}.
ISO254_API void quat_left_ideal_reduce(quat_elem_t (&basis)[4], const quat_left_ideal_t& I);
ISO254_API void quat_left_ideal_least_norm(quat_elem_t& x, ibq_t& q_min, const quat_left_ideal_t& I);

}  // namespace iso254
