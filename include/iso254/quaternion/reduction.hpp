// iso254/quaternion/reduction.hpp: LLL reduction of lattices of B under the reduced norm, and
// their elements of least norm.
//
// The norm form of a lattice L = M / d (M integer) is nrd(x) = x^T G x with the Gram matrix
// G = M^T diag(1, 1, p, p) M / d^2 on L's basis; for an ideal I the form q(x) = nrd(x) / nrd(I)
// is a multiple of it, with the same reduced bases and shortest vectors. The reduction is the
// integral LLL of de Weger and Cohen (A Course in Computational Algebraic Number Theory,
// Algorithm 2.6.7) on the integer Gram matrix M^T diag(1, 1, p, p) M with delta = 99/100, exact
// (no floating point), so its output is deterministic and the Lovász condition holds exactly.
// Ownership, aliasing: as in algebra.hpp. Timing: variable time. Memory: GMP integers on the heap,
// released before the return. Every valid lattice is accepted.
#pragma once

#include <iso254/config.hpp>
#include <iso254/intbig/intbig.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>

namespace iso254 {

// quat_lattice_lll: basis = an LLL-reduced basis (delta = 99/100) of L under nrd, which spans L:
// |mu_rc| <= 1/2 and (delta - mu_{c,c-1}^2) |b*_{c-1}|^2 <= |b*_c|^2 in the Gram-Schmidt data of
// the norm form.
ISO254_API void quat_lattice_lll(quat_elem_t (&basis)[4], const quat_lattice_t& L);
// quat_lattice_least_norm: x = a non-zero element of L of least reduced norm (Fincke-Pohst
// enumeration over the LLL-reduced basis, bounded by the norm of its first vector), norm = nrd(x).
ISO254_API void quat_lattice_least_norm(quat_elem_t& x, ibq_t& norm, const quat_lattice_t& L);

// quat_left_ideal_reduce, quat_left_ideal_least_norm: the same for I's lattice; the reduction is
// that of q = nrd / nrd(I), and q_min = nrd(x) / nrd(I), the least value of q on I \ {0}.
ISO254_API void quat_left_ideal_reduce(quat_elem_t (&basis)[4], const quat_left_ideal_t& I);
ISO254_API void quat_left_ideal_least_norm(quat_elem_t& x, ibq_t& q_min, const quat_left_ideal_t& I);

}  // namespace iso254
