// Front end and word helpers shared by ec_dlog_2 and ec_dlog_3.
#include "ec/dlog_internal.hpp"

#include "ec/xonly_internal.hpp"

#include <iso254/ec/validation.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_detail {

namespace {

// x = v * d * f1 * f2 * f3 * f4, multiplied in this order.
void chain(fp2_t& x, const fp2_t& v, const fp2_t& d, const fp2_t& f1, const fp2_t& f2,
           const fp2_t& f3, const fp2_t& f4) {
  fp2_t t;
  fp2_mul(t, v, d);
  fp2_mul(t, t, f1);
  fp2_mul(t, t, f2);
  fp2_mul(t, t, f3);
  fp2_mul(x, t, f4);
}

fp2_t mont_one() {
  fp2_t one;
  fp2_set(one, 0);
  fp_mont_setone(one.re);
  return one;
}

// P = (x, y, 1) with y^2 = x^3 + A x^2 + x; false if x lies on the twist (no such y).
bool lift_x(jac_point_t& P, const fp2_t& x, const fp2_t& A) {
  P.x = x;
  recover_y(P.y, x, A);
  P.z = mont_one();
  fp2_t y2, rhs;
  fp2_sqr(y2, P.y);
  fp2_add(rhs, x, A);
  fp2_mul(rhs, rhs, x);
  fp2_add(rhs, rhs, mont_one());
  fp2_mul(rhs, rhs, x);  // ((x + A) x + 1) x
  return fp2_is_equal(y2, rhs);
}

// True iff T is finite with x-coordinate x: T.z != 0 and T.x = x T.z^2.
bool has_x(const jac_point_t& T, const fp2_t& x) {
  if (fp2_is_zero(T.z)) return false;  // vartime: public point data
  fp2_t t;
  fp2_sqr(t, T.z);
  fp2_mul(t, x, t);
  return fp2_is_equal(t, T.x);
}

}  // namespace

bool lift_basis_vartime(lifted_t& out, const ec_basis_t& B, const ec_point_t& R,
                        const ec_curve_t& E) {
  const bool basis_at_infinity = ec_is_zero(B.P) || ec_is_zero(B.Q) || ec_is_zero(B.PQ);
  if (!ec_curve_is_well_formed_vartime(E) || basis_at_infinity || ec_detail::is_null_point(R)) {
    return false;  // vartime: the inputs of a logarithm are public
  }
  const bool r_at_infinity = ec_is_zero(R);
  const fp2_t zR = r_at_infinity ? mont_one() : R.z;

  // One inversion: d = 1 / (Z_P Z_Q Z_PQ Z_R C).
  fp2_t d;
  fp2_mul(d, B.P.z, B.Q.z);
  fp2_mul(d, d, B.PQ.z);
  fp2_mul(d, d, zR);
  fp2_mul(d, d, E.C);
  fp2_inv(d);

  fp2_t xR, xP, xQ, xPQ;
  chain(xR, R.x, d, B.P.z, B.Q.z, B.PQ.z, E.C);
  chain(xP, B.P.x, d, zR, B.Q.z, B.PQ.z, E.C);
  chain(xQ, B.Q.x, d, zR, B.P.z, B.PQ.z, E.C);
  chain(xPQ, B.PQ.x, d, zR, B.P.z, B.Q.z, E.C);
  chain(out.A, E.A, d, zR, B.P.z, B.Q.z, B.PQ.z);

  if (!lift_x(out.P, xP, out.A) || !lift_x(out.Q, xQ, out.A)) return false;  // vartime: public
  if (r_at_infinity) {  // vartime: public
    jac_init(out.R);
  } else if (!lift_x(out.R, xR, out.A)) {  // vartime: public
    return false;
  }

  // Fix the sign of Q: P - Q must have x-coordinate x_PQ. If neither sign gives it, x_PQ is not
  // x(P -+ Q).
  jac_point_t T;
  jac_sub_vartime(T, out.P, out.Q, out.A);
  if (has_x(T, xPQ)) return true;  // vartime: basis data are public
  fp2_neg(out.Q.y, out.Q.y);
  jac_sub_vartime(T, out.P, out.Q, out.A);
  return has_x(T, xPQ);
}

void jac_sub_vartime(jac_point_t& R, const jac_point_t& P, const jac_point_t& Q, const fp2_t& A) {
  jac_point_t minus_q = Q;
  fp2_neg(minus_q.y, Q.y);
  ADD(R, P, minus_q, A);
}

void affine_targets_vartime(affine_targets_t& out, const jac_point_t* const* targets, int count) {
  // Batch inversion of the Z coordinates: prefix products, one inversion, then back.
  fp2_t prefix[8], inv;
  out.count = count;
  prefix[0] = targets[0]->z;
  for (int k = 1; k < count; ++k) fp2_mul(prefix[k], prefix[k - 1], targets[k]->z);
  inv = prefix[count - 1];
  fp2_inv(inv);
  for (int k = count - 1; k >= 0; --k) {
    fp2_t zinv, z2;
    if (k > 0) {
      fp2_mul(zinv, inv, prefix[k - 1]);
      fp2_mul(inv, inv, targets[k]->z);
    } else {
      zinv = inv;
    }
    fp2_sqr(z2, zinv);
    fp2_mul(out.x[k], targets[k]->x, z2);
    fp2_mul(z2, z2, zinv);
    fp2_mul(out.y[k], targets[k]->y, z2);
  }
}

int match_target_vartime(const affine_targets_t& t, const jac_point_t& C) {
  fp2_t z2, z3, u;
  fp2_sqr(z2, C.z);
  fp2_mul(z3, z2, C.z);
  for (int k = 0; k < t.count; ++k) {
    fp2_mul(u, t.x[k], z2);
    if (!fp2_is_equal(u, C.x)) continue;  // vartime: public point data
    fp2_mul(u, t.y[k], z3);
    if (fp2_is_equal(u, C.y)) return k;   // vartime: public point data
  }
  return -1;
}

int mp_cmp4_vartime(const std::uint64_t a[4], const std::uint64_t b[4]) {
  for (int i = 3; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;  // vartime: public scalars
  }
  return 0;
}

void mp_add4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t s = a[i] + carry;
    const std::uint64_t c1 = s < carry;
    const std::uint64_t r = s + b[i];
    carry = c1 | (r < s);
    c[i] = r;
  }
}

void mp_sub4(std::uint64_t c[4], const std::uint64_t a[4], const std::uint64_t b[4]) {
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t ai = a[i], bi = b[i];
    const std::uint64_t r = ai - bi - borrow;
    borrow = (ai < bi) | ((ai == bi) & borrow);
    c[i] = r;
  }
}

bool mp_is_zero4(const std::uint64_t a[4]) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

}  // namespace iso254::ec_detail
