// Test support for the curve layer: an affine reference on B y^2 = x^3 + A x^2 + x written directly
// with GF(p^2) operations (chord and tangent, no x-only formula), random field elements and points,
// and projective comparisons.
#pragma once

#include <cstdint>
#include <random>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>

namespace iso254::ec_test {

inline fp2_t fp2_small(std::uint64_t v) {
  fp2_t r;
  fp2_set(r, v);
  fp2_tomont(r, r);
  return r;
}

inline fp2_t fp2_one() { return fp2_small(1); }

inline bool fp2_eq(const fp2_t& a, const fp2_t& b) { return fp2_is_equal(a, b); }

struct Rng {
  std::mt19937_64 gen;
  explicit Rng(std::uint64_t seed) : gen(seed) {}
  std::uint64_t word() { return gen(); }
  fp2_t fp2() {
    fp2_t r;
    for (auto& w : r.re.limb) w = gen();
    for (auto& w : r.im.limb) w = gen();
    fp2_tomont(r, r);  // reduces any 256-bit pattern
    return r;
  }
  fp2_t fp2_nonzero() {
    for (;;) {
      fp2_t r = fp2();
      if (!fp2_is_zero(r)) return r;
    }
  }
  void scalar(std::uint64_t k[4]) {
    for (int i = 0; i < 4; i++) k[i] = gen();
  }
};

// An affine point of B y^2 = x^3 + A x^2 + x, or the point at infinity.
struct Aff {
  bool inf = true;
  fp2_t x{}, y{};
};

// The curve B y^2 = x^3 + A x^2 + x: B = 1 is the curve itself, B a non-square its quadratic twist.
// Both share the x-line, so x-only results must agree with either.
struct RefCurve {
  fp2_t A, B;

  fp2_t rhs(const fp2_t& x) const {  // x^3 + A x^2 + x
    fp2_t t, r;
    fp2_add(t, x, A);
    fp2_mul(t, t, x);
    fp2_add(t, t, fp2_one());
    fp2_mul(r, t, x);
    return r;
  }

  Aff neg(const Aff& P) const {
    Aff R = P;
    if (!P.inf) fp2_neg(R.y, P.y);
    return R;
  }

  Aff add(const Aff& P, const Aff& Q) const {
    if (P.inf) return Q;
    if (Q.inf) return P;
    fp2_t lam, num, den;
    if (fp2_eq(P.x, Q.x)) {
      fp2_t sy;
      fp2_add(sy, P.y, Q.y);
      if (fp2_is_zero(sy)) return Aff{};  // Q = -P (includes doubling 2-torsion)
      // tangent: (3x^2 + 2Ax + 1) / (2By)
      fp2_t x2, t;
      fp2_sqr(x2, P.x);
      fp2_add(num, x2, x2);
      fp2_add(num, num, x2);
      fp2_mul(t, A, P.x);
      fp2_add(t, t, t);
      fp2_add(num, num, t);
      fp2_add(num, num, fp2_one());
      fp2_add(den, P.y, P.y);
      fp2_mul(den, den, B);
    } else {
      fp2_sub(num, Q.y, P.y);
      fp2_sub(den, Q.x, P.x);
    }
    fp2_inv(den);
    fp2_mul(lam, num, den);
    Aff R;
    R.inf = false;
    fp2_t l2;
    fp2_sqr(l2, lam);
    fp2_mul(l2, l2, B);
    fp2_sub(l2, l2, A);
    fp2_sub(l2, l2, P.x);
    fp2_sub(R.x, l2, Q.x);
    fp2_t d;
    fp2_sub(d, P.x, R.x);
    fp2_mul(d, d, lam);
    fp2_sub(R.y, d, P.y);
    return R;
  }

  // [k]P for a scalar of nwords words, by double and add.
  Aff mul(const Aff& P, const std::uint64_t* k, int nwords) const {
    Aff R;
    for (int n = 64 * nwords - 1; n >= 0; n--) {
      R = add(R, R);
      if ((k[n / 64] >> (n % 64)) & 1) R = add(R, P);
    }
    return R;
  }

  Aff mul_small(const Aff& P, std::uint64_t k) const { return mul(P, &k, 1); }

  // A random point with a given x-coordinate if x lies on this side (B = 1: x^3 + Ax^2 + x square,
  // B non-square: non-square), else infinity.
  Aff lift(const fp2_t& x) const {
    fp2_t v = rhs(x), Binv = B;
    fp2_inv(Binv);
    fp2_mul(v, v, Binv);
    if (!fp2_is_zero(v) && !fp2_is_square(v)) return Aff{};
    Aff P;
    P.inf = false;
    P.x = x;
    P.y = v;
    fp2_sqrt(P.y);
    return P;
  }

  Aff random_point(Rng& rng) const {
    for (;;) {
      Aff P = lift(rng.fp2());
      if (!P.inf) return P;
    }
  }
};

inline RefCurve ref_curve(const fp2_t& A, bool twist) {
  RefCurve E;
  E.A = A;
  E.B = twist ? fp2_non_residue() : fp2_one();
  return E;
}

// (x : 1) scaled by lambda, or (lambda : 0) for infinity.
inline ec_point_t to_proj(const Aff& P, const fp2_t& lambda) {
  ec_point_t R;
  if (P.inf) {
    R.x = lambda;
    fp2_set(R.z, 0);
  } else {
    fp2_mul(R.x, P.x, lambda);
    R.z = lambda;
  }
  return R;
}

inline ec_point_t to_proj(const Aff& P) { return to_proj(P, fp2_one()); }

// x(R) = x(P) with R projective and P affine, by cross-multiplication.
inline bool same_x(const ec_point_t& R, const Aff& P) {
  if (P.inf) return fp2_is_zero(R.z) && !fp2_is_zero(R.x);
  fp2_t t;
  fp2_mul(t, P.x, R.z);
  return !fp2_is_zero(R.z) && fp2_eq(t, R.x);
}

inline bool same_record(const ec_point_t& a, const ec_point_t& b) {
  return fp2_eq(a.x, b.x) && fp2_eq(a.z, b.z);
}

inline ec_curve_t curve_of(const fp2_t& A) {
  ec_curve_t E;
  E.A = A;
  E.C = fp2_one();
  return E;
}

// (A : C) scaled by lambda.
inline ec_curve_t curve_of(const fp2_t& A, const fp2_t& lambda) {
  ec_curve_t E;
  fp2_mul(E.A, A, lambda);
  E.C = lambda;
  return E;
}

inline ec_curve_a24_t a24_of(const ec_curve_t& E) {
  ec_curve_a24_t A24;
  fp2_t t;
  fp2_add(t, E.C, E.C);
  fp2_add(A24.z, t, t);
  fp2_add(A24.x, t, E.A);
  return A24;
}

}  // namespace iso254::ec_test
