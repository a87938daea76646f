// PARI's algebra and lattice routines on B = (-1, -p), the peers of bench_quaternion. Kept in a
// translation unit of its own: PARI's headers define many short macros.
//
// Lattices cross the boundary as GP text: a 4 x 4 matrix of rationals whose columns are the
// coordinates of the basis vectors on 1, i, j, k (e.g. "[2,0,0,1;0,2,1,0;0,0,1,0;0,0,0,1]/2").
#pragma once

#include <string>

namespace iso254_bench {

// Starts PARI, builds the algebra (alginit) and reads the two lattices I and K and the 4 x n
// integer generator matrix M of I (GP text, integer entries). Returns false if PARI refuses them.
bool pari_quat_setup(const std::string& I, const std::string& K, const std::string& M);

// mathnf(M): the Hermite normal form of I's generator matrix.
void pari_quat_hnf_run();
// alglatmul(A, I, K): the product of the two lattices, in PARI's lattice form.
void pari_quat_lattice_mul_run();
// alglatindex(A, O0, I) and its square root: the norm of I.
void pari_quat_ideal_norm_run();
// qflllgram(G) (lllgram) for the Gram matrix G = B^T diag(1, 1, p, p) B of I's integer basis B.
void pari_quat_lll_run();

// Whether alglatmul's product I K is the lattice ours (GP text as above), untimed: both sides
// must compute the same lattice.
bool pari_quat_product_is(const std::string& ours);

}  // namespace iso254_bench
