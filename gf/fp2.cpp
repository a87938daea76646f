#include <iso254/gf/fp2.hpp>

#include <algorithm>

#include "gf/fp_constants.hpp"

namespace iso254 {

static_assert(std::equal(gf_consts::P_SQUARED.begin(), gf_consts::P_SQUARED.end(), gf_detail::P_SQUARED),
              "the p^2 table of the lazy reduction");

namespace {

// a = conj(a) / (re^2 + im^2) with the given inversion of GF(p).
template <void (*kInv)(fp_t&)>
void fp2_inv_by(fp2_t& a) {
  fp_t t0, t1;
  fp_sqr(t0, a.re);
  fp_sqr(t1, a.im);
  fp_add(t0, t0, t1);
  kInv(t0);
  fp_mul(a.re, a.re, t0);
  fp_mul(a.im, a.im, t0);
  fp_neg(a.im, a.im);
}

}  // namespace

void fp2_inv(fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_inv", a);
  fp2_inv_by<fp_inv>(a);
}

void fp2_inv_vartime(fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_inv_vartime", a);
  fp2_inv_by<fp_inv_vartime>(a);
}

bool fp2_is_square(const fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_is_square", a);
  fp_t t0, t1;
  fp_sqr(t0, a.re);
  fp_sqr(t1, a.im);
  fp_add(t0, t0, t1);
  return fp_is_square(t0);
}

void fp2_sqrt(fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_sqrt", a);
  // vartime: square roots are taken of public values only.
  if (fp_is_zero(a.im)) {  // vartime
    if (fp_is_square(a.re)) {  // vartime
      fp_sqrt(a.re);
    } else {
      fp_neg(a.im, a.re);
      fp_sqrt(a.im);
      fp_set(a.re, 0);
    }
    return;
  }
  fp_t delta, t, h, x0, u;
  fp_sqr(delta, a.re);
  fp_sqr(t, a.im);
  fp_add(delta, delta, t);
  fp_sqrt(delta);
  fp_set_small(h, 2);
  fp_inv_vartime(h);
  fp_add(t, a.re, delta);
  fp_mul(t, t, h);
  if (!fp_is_square(t)) {  // vartime
    fp_sub(t, a.re, delta);
    fp_mul(t, t, h);
  }
  x0 = t;
  fp_sqrt(x0);
  u = x0;
  fp_inv_vartime(u);
  fp_mul(u, u, h);
  fp_mul(a.im, u, a.im);
  a.re = x0;
}

void fp2_set_small(fp2_t& x, std::uint64_t re, std::uint64_t im) {
  fp_set_small(x.re, re);
  fp_set_small(x.im, im);
}

void fp2_set_one(fp2_t& x) {
  fp_mont_setone(x.re);
  fp_set(x.im, 0);
}

void fp2_frob(fp2_t& c, const fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_frob", a);
  c.re = a.re;
  fp_neg(c.im, a.im);
}

void fp2_tomont(fp2_t& c, const fp2_t& a) {
  fp_tomont(c.re, a.re);
  fp_tomont(c.im, a.im);
}

void fp2_frommont(fp2_t& c, const fp2_t& a) {
  fp_frommont(c.re, a.re);
  fp_frommont(c.im, a.im);
}

fp2_t fp2_non_residue() {
  fp2_t r;
  fp2_set_small(r, 2, 1);
  return r;
}

int fp2_cmp(const fp2_t& a, const fp2_t& b) {
  ISO254_VERIFY_FP2("fp2_cmp", a, b);
  fp2_t x, y;
  fp2_frommont(x, a);
  fp2_frommont(y, b);
  // vartime: an ordering for public values.
  for (int i = 3; i >= 0; --i) {
    if (x.re.limb[i] != y.re.limb[i]) return x.re.limb[i] > y.re.limb[i] ? 1 : -1;
  }
  for (int i = 3; i >= 0; --i) {
    if (x.im.limb[i] != y.im.limb[i]) return x.im.limb[i] > y.im.limb[i] ? 1 : -1;
  }
  return 0;
}

}  // namespace iso254
