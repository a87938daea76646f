/*
 * Converts between projective and affine curve data and computes x-only scalar multiples, with
 * mul_by_odd_prime as the single step from which cofactor_multiples builds its products.
 */
#include "programs/mont_routines.hpp"

#include <iso254/ec/torsion_constants.hpp>
#include <iso254/verify.hpp>

namespace iso254 {

void coeff(fp2_t& out, ec_curve_a24_t A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  out = E.C;
  fp2_inv(out);
  fp2_mul(out, E.A, out);
}

bool isrational(ec_point_t P, fp2_t A) {
  fp2_t x, t, u, r;
  x = P.z;
  fp2_inv(x);
  fp2_mul(x, x, P.x);
  fp2_sqr(t, x);
  // The cube needs t while it still holds x^2; the next line overwrites it with A x^2.
  fp2_mul(u, t, x);
  fp2_mul(t, t, A);
  fp2_add(r, t, u);
  fp2_add(r, r, x);
  return fp2_is_square(r);
}

void ladder3pt(ec_point_t& R, const std::uint64_t k[4], const ec_point_t& P, const ec_point_t& Q,
               const ec_point_t& PQ, const ec_curve_a24_t& A24) {
  // Up to sign, R2 = R1 - R0 holds after every bit, while R0 doubles: k = 2 gives R1 = P, then P +
  // [2]Q.
  ec_point_t R0 = Q, R1 = P, R2 = PQ;
  for (int w = 0; w < 4; w++) {
    for (int b = 0; b < 64; b++) {
      const std::uint64_t m = ((k[w] >> b) & 1) - 1;  // all ones for a 0 bit
      swap_points(R1, R2, m);
      xDBLADD(R0, R1, R0, R1, R2, A24);
      swap_points(R1, R2, m);
    }
  }
  R = R1;
}

void mul_by_odd_prime(ec_point_t& P, int i, const ec_curve_a24_t& A24) {
  ISO254_VERIFY_CHECK(i >= 0 && i < 3,
                      "prime index out of range (0 <= i < 3) in mul_by_odd_prime");
  xMULv2(P, P, &TORSION_ODD_PRIMES[i], static_cast<int>(p_plus_minus_bitlength[i]), A24);
}

void cofactor_multiples(ec_point_t pts[], const ec_curve_a24_t& A24, int start, int end) {
  ISO254_VERIFY_CHECK(0 <= start && start < end && end <= 3,
                      "prime index range not within (0 <= start < end <= 3) in cofactor_multiples");
  while (end - start != 1) {
    // For [0, 3) mid is 2: pts[2] gets primes 0 and 1, pts[0] gets prime 2, then [0, 2) is split
    // likewise. The copy must precede the multiplication of pts[start].
    const int mid = start + (end - start + 1) / 2;
    pts[mid] = pts[start];
    for (int i = start; i < mid; i++) mul_by_odd_prime(pts[mid], i, A24);
    for (int i = mid; i < end; i++) mul_by_odd_prime(pts[start], i, A24);
    cofactor_multiples(pts, A24, start, mid);
    start = mid;
  }
}

}  // namespace iso254
