#include <iso254/gf/fp2.hpp>

namespace iso254 {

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

namespace {

// c = a/2: a + p when a is odd (the sum is below 2p < 2^255), then one bit right. Halving the
// Montgomery form halves the element. Constant time.
void fp_half(fp_t& c, const fp_t& a) {
  using gf_detail::addc;
  const std::uint64_t odd = gf_detail::value_barrier(0 - (a.limb[0] & 1));
  std::uint64_t cy = 0, s[4];
  for (int i = 0; i < 4; ++i) s[i] = addc(a.limb[i], p.limb[i] & odd, cy);
  for (int i = 0; i < 3; ++i) c.limb[i] = (s[i] >> 1) | (s[i + 1] << 63);
  c.limb[3] = s[3] >> 1;
}

// One chain for a square root and its test: z = t^((p-3)/4), x = t^((p+1)/4) = z*t (fp_sqrt(t)),
// l = x*z = t^((p-1)/2) (1 iff fp_is_square(t)). Returns l = 1.
bool sqrt_and_test(fp_t& z, fp_t& x, const fp_t& t) {
  fp_t l, one;
  fp_exp3div4(z, t);
  fp_mul(x, z, t);
  fp_mul(l, x, z);
  fp_mont_setone(one);
  return fp_is_equal(l, one);
}

}  // namespace

// The norm method with one chain per candidate root. For t = (re +- d)/2 the chain value z gives
// the root x0 = z*t and 1/x0 = z / t^((p-1)/2): z if t is a square (or 0, where z = x0 = 0), -z
// otherwise. For im = 0 a single chain serves both cases: (p+1)/4 is even, so
// fp_sqrt(-re) = fp_sqrt(re). Every value is the one of the norm method read step by step
// (separate square tests and roots, 1/2 and 1/(2 x0) by inversions), non-squares included.
void fp2_sqrt(fp2_t& a) {
  ISO254_VERIFY_FP2("fp2_sqrt", a);
  // vartime: square roots are taken of public values only.
  fp_t z, x0;
  if (fp_is_zero(a.im)) {  // vartime
    if (sqrt_and_test(z, x0, a.re)) {  // vartime
      a.re = x0;
    } else {
      a.im = x0;
      fp_set(a.re, 0);
    }
    return;
  }
  fp_t delta, t;
  fp_sqr(delta, a.re);
  fp_sqr(t, a.im);
  fp_add(delta, delta, t);
  fp_sqrt(delta);
  fp_add(t, a.re, delta);
  fp_half(t, t);
  bool square = sqrt_and_test(z, x0, t);
  if (!square) {  // vartime
    fp_sub(t, a.re, delta);
    fp_half(t, t);
    square = sqrt_and_test(z, x0, t);
  }
  if (!square) fp_neg(z, z);  // vartime: z = 1/x0 now (-0 = 0 covers t = 0)
  fp_half(z, z);
  fp_mul(a.im, z, a.im);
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
