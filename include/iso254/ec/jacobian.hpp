// Full points in Jacobian coordinates on y^2 = x^3 + A x^2 + x over GF(p^2), A affine.
//
// Representation
//   jac_point_t (X : Y : Z) with Z != 0 stands for the affine point (X/Z^2, Y/Z^3). Every triple with
//   Z = 0 is the point at infinity; the canonical one, written by every routine here that produces
//   infinity, is (0 : 1 : 0) (all words zero except y.re, the Montgomery one). Negation is
//   (X : -Y : Z); it has no routine of its own.
//   The curve enters as its affine coefficient A (the caller divides an ec_curve_t's A by its C).
//   Scalars: DBLMUL takes two 64-bit words by value, DBLMUL2 two arrays of two words each, least
//   significant word first.
//
// Aliasing
//   Outputs come first; every output may be the same record as any input (each routine reads all it
//   needs from an input before it first writes the output that shares its storage).
//
// Timing
//   Variable time throughout: the routines branch on equality and zero tests and on scalar bits.
//   They are meant for public data only (the discrete logarithms of ec/dlog.hpp).
//
// Memory
//   No heap use; a few local records on the stack. Inputs are taken as valid; nothing is reported.
#pragma once

#include <cstdint>

#include <iso254/gf/fp2.hpp>

namespace iso254 {

struct jac_point_t {
  fp2_t x;
  fp2_t y;
  fp2_t z;
};

// P = (0 : 1 : 0), the canonical point at infinity.
ISO254_API void jac_init(jac_point_t& P);

// True iff P and Q are the same point: X1 Z2^2 = X2 Z1^2 and Y1 Z2^3 = Y2 Z1^3 (no inversion; the
// Y relation is tested first and the X relation only if it holds). Any two triples with Z = 0 are
// equal, a Z = 0 triple with Y != 0 equals no finite point (the degenerate (0 : 0 : 0) equals
// everything; no routine here produces it). Cost 6M + 2S. Accepts any representatives:
// (X : Y : Z) equals (l^2 X : l^3 Y : l Z) for l != 0.
ISO254_API bool is_jac_equal(const jac_point_t& P, const jac_point_t& Q);

// Q = [2]P.  M = 3X^2 + 2A X Z^2 + Z^4, Z' = 2YZ, X' = M^2 - A Z'^2 - 8XY^2,
// Y' = M (4XY^2 - X') - 8Y^4.  Cost 6M + 6S + 13a.
// A point at infinity (Z = 0, whatever X and Y) gives the canonical infinity. A finite point of
// order 2 (Y = 0) gives (M^2 : -M^3 : 0), a Z = 0 triple, hence also infinity.
ISO254_API void DBL(jac_point_t& Q, const jac_point_t& P, const fp2_t& A);

// R = P + Q.  With r = Y2 Z1^3 - Y1 Z2^3 and h = X2 Z1^2 - X1 Z2^2:
// X3 = r^2 - h^2 (X1 Z2^2 + X2 Z1^2 + A Z1^2 Z2^2), Y3 = r (X1 Z2^2 h^2 - X3) - Y1 Z2^3 h^3,
// Z3 = Z1 Z2 h (x3 = lambda^2 - A - x1 - x2).  Cost 14M + 5S + 7a.
// P = Q doubles; P = -Q gives the canonical infinity; P at infinity (P.z = 0) copies Q; Q at
// infinity copies P; both at infinity give the canonical infinity. For points of the curve this is
// record for record the result of testing P = Q, then P = -Q (is_jac_equal), then P.z = 0, then
// Q.z = 0 before the general formula; the tests are read off h and r instead, which saves the
// two comparisons (12M + 4S). Inputs off the curve are outside the contract.
ISO254_API void ADD(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const fp2_t& A);

// Q = [3]P, as DBL into a local record followed by ADD of P.
ISO254_API void TPL(jac_point_t& Q, const jac_point_t& P, const fp2_t& A);

// y = sqrt(x^3 + A x^2 + x), the root that fp2_sqrt chooses; callers that care about the sign fix it
// themselves. A non-square right-hand side (x on the twist) gives a meaningless value.
ISO254_API void recover_y(fp2_t& y, const fp2_t& x, const fp2_t& A);

// R = [k]P + [l]Q by joint left-to-right double-and-add over 64 bits: always 64 doublings, one
// addition (of P, Q or P + Q) per bit position where k or l has a one. k = l = 0 gives (0 : 1 : 0).
ISO254_API void DBLMUL(jac_point_t& R, const jac_point_t& P, std::uint64_t k, const jac_point_t& Q,
                       std::uint64_t l, const fp2_t& A);

// As DBLMUL with 128-bit scalars k = k[0] + 2^64 k[1], l likewise (128 doublings; bits of k[1] and
// l[1] first).
ISO254_API void DBLMUL2(jac_point_t& R, const jac_point_t& P, const std::uint64_t k[2],
                        const jac_point_t& Q, const std::uint64_t l[2], const fp2_t& A);

// c = a * b for two-word a, b and four-word c (schoolbook with MUL, full carry propagation). All
// inputs are read before c is written, so c may share storage with a or b.
ISO254_API void mp_mul2(std::uint64_t c[4], const std::uint64_t a[2], const std::uint64_t b[2]);

}  // namespace iso254
