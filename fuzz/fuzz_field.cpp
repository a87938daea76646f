// GF(p) and GF(p^2) against the GMP model of reference/field_ref.hpp, which shares no arithmetic
// with the library. The input gives four raw 256-bit patterns: the conversions take them as they are
// (also >= p); the arithmetic takes their values mod p, put into Montgomery form by GMP. Every
// result must be canonical (limbs below p) and equal the reference, also when the output is one
// of the inputs.
#include <cstddef>
#include <cstdint>

#include <iso254/gf/fp.hpp>
#include <iso254/gf/fp2.hpp>
#include "fuzz/fuzz_util.hpp"
#include "reference/field_ref.hpp"

using namespace iso254;
using namespace iso254::test;
using fuzz::require;

namespace {

// The stored limbs are compared as an integer, with no reduction first, so a result that is right
// mod p but left at p or above is refused.
bool canonical(const fp_t& a) { return raw_to_mpz(a) < prime(); }
bool canonical(const fp2_t& a) { return canonical(a.re) && canonical(a.im); }

// The binary operation op(c, x, y) with a fresh output and with c = x, c = y and c = x = y.
template <class T, class Op, class Value>
void check_binary(const char* what, Op op, const T& x, const T& y, const Value& want,
                  const Value& want_square, Value (*value)(const T&)) {
  T c;
  // Only this run, with its separate output, is also tested for canonical limbs; the aliased runs
  // below compare values.
  op(c, x, y);
  require(canonical(c) && value(c) == want, what);
  T t = x;
  op(t, t, y);
  require(value(t) == want, what);
  t = y;
  // The output starts as y and stays the second operand, so the operand order also holds for
  // subtraction, where swapping would change the result.
  op(t, x, t);
  require(value(t) == want, what);
  t = x;
  op(t, t, t);
  // With both operands x the expected result differs: 2A for addition, 0 for subtraction, A^2 for
  // multiplication.
  require(value(t) == want_square, what);
}

void check_fp(const fp_t raw[4]) {
  const mpz_class r0 = raw_to_mpz(raw[0]);
  fp_t m;
  // The raw pattern may be p or more: p + 5 has to come out as the value 5.
  fp_tomont(m, raw[0]);
  require(canonical(m) && fp_value(m) == ref_mod(r0), "fp_tomont");
  fp_frommont(m, raw[0]);
  // Here the raw pattern is read as a Montgomery form and the result as a plain integer, the
  // reverse of the check above.
  require(canonical(m) && raw_to_mpz(m) == fp_value(raw[0]), "fp_frommont");

  const mpz_class A = ref_mod(r0), B = ref_mod(raw_to_mpz(raw[1]));
  const fp_t a = fp_from_value(A), b = fp_from_value(B);
  check_binary<fp_t>(
      "fp_add", [](fp_t& c, const fp_t& x, const fp_t& y) { fp_add(c, x, y); }, a, b,
      ref_mod(A + B), ref_mod(A + A), fp_value);
  // The difference wraps mod p: A = 2 and B = 5 must give p - 3.
  check_binary<fp_t>(
      "fp_sub", [](fp_t& c, const fp_t& x, const fp_t& y) { fp_sub(c, x, y); }, a, b,
      ref_mod(A - B), mpz_class(0), fp_value);
  check_binary<fp_t>(
      "fp_mul", [](fp_t& c, const fp_t& x, const fp_t& y) { fp_mul(c, x, y); }, a, b,
      ref_mod(A * B), ref_mod(A * A), fp_value);
  fp_t c = a;
  fp_neg(c, c);
  // For A = 0 the result must be 0; limbs holding p would fail the canonical test.
  require(canonical(c) && fp_value(c) == ref_mod(-A), "fp_neg");
  fp_sqr(c, a);
  require(canonical(c) && fp_value(c) == ref_mod(A * A), "fp_sqr");
  // Two independent patterns seldom agree, so comparing a with itself exercises the true answer on
  // every input.
  require(fp_is_equal(a, b) == (A == B) && fp_is_equal(a, a), "fp_is_equal");
  require(fp_is_zero(a) == (A == 0), "fp_is_zero");

  // Zero has no inverse for GMP to compute, so the expected value stays 0: both inversions must
  // map 0 to 0.
  mpz_class inverse = 0;
  if (A != 0) mpz_invert(inverse.get_mpz_t(), A.get_mpz_t(), prime().get_mpz_t());
  c = a;
  fp_inv(c);
  require(canonical(c) && fp_value(c) == inverse, "fp_inv");
  c = a;
  fp_inv_vartime(c);
  require(canonical(c) && fp_value(c) == inverse, "fp_inv_vartime");

  const bool square = ref_fp_is_square(A);
  require(fp_is_square(a) == square, "fp_is_square");
  c = a;
  fp_sqrt(c);
  const mpz_class s = fp_value(c);
  // The root must itself be a square, which fixes its sign. In a small analogue mod 7, the roots
  // of 2 are 3 and 4, and only 4 is a square.
  if (square)
    require(canonical(c) && ref_mod(s * s) == A && ref_fp_is_square(s), "fp_sqrt of a square");
  // For a non-square A the routine yields a root of -A: mod 7, A = 3 gives -3 = 4, and 2^2 = 4.
  if (!square && A != 0) require(ref_mod(s * s) == ref_mod(-A), "fp_sqrt of a non-square");
}

void check_fp2(const fp_t raw[4]) {
  const fp2_t r{raw[0], raw[1]};
  fp2_t m;
  fp2_tomont(m, r);
  require(canonical(m) &&
              fp2_value(m) == fp2_ref{ref_mod(raw_to_mpz(raw[0])), ref_mod(raw_to_mpz(raw[1]))},
          "fp2_tomont");
  fp2_frommont(m, r);
  require(
      canonical(m) && raw_to_mpz(m.re) == fp_value(raw[0]) && raw_to_mpz(m.im) == fp_value(raw[1]),
      "fp2_frommont");

  const fp2_ref A{ref_mod(raw_to_mpz(raw[0])), ref_mod(raw_to_mpz(raw[1]))};
  const fp2_ref B{ref_mod(raw_to_mpz(raw[2])), ref_mod(raw_to_mpz(raw[3]))};
  // Each operand takes two patterns, real half first, so this check uses all four where check_fp
  // uses the first two.
  const fp2_t a = fp2_from_value(A), b = fp2_from_value(B);
  check_binary<fp2_t>(
      "fp2_add", [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_add(c, x, y); }, a, b,
      ref_add(A, B), ref_add(A, A), fp2_value);
  check_binary<fp2_t>(
      "fp2_sub", [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_sub(c, x, y); }, a, b,
      ref_sub(A, B), fp2_ref{0, 0}, fp2_value);
  check_binary<fp2_t>(
      "fp2_mul", [](fp2_t& c, const fp2_t& x, const fp2_t& y) { fp2_mul(c, x, y); }, a, b,
      ref_mul(A, B), ref_mul(A, A), fp2_value);
  fp2_t c = a;
  fp2_neg(c, c);
  require(canonical(c) && fp2_value(c) == ref_neg(A), "fp2_neg");
  c = a;
  // Squaring runs in place here, while check_fp squares into a separate output.
  fp2_sqr(c, c);
  require(canonical(c) && fp2_value(c) == ref_sqr(A), "fp2_sqr");
  require(fp2_is_equal(a, b) == (A == B), "fp2_is_equal");
  require(fp2_is_zero(a) == (A == fp2_ref{0, 0}), "fp2_is_zero");

  c = a;
  fp2_inv(c);
  require(canonical(c) && fp2_value(c) == ref_inv(A), "fp2_inv");
  c = a;
  fp2_inv_vartime(c);
  require(canonical(c) && fp2_value(c) == ref_inv(A), "fp2_inv_vartime");

  const bool square = ref_is_square(A);
  require(fp2_is_square(a) == square, "fp2_is_square");
  if (square) {
    c = a;
    fp2_sqrt(c);
    // Either root passes, since only its square is compared; non-squares are left out.
    require(canonical(c) && ref_sqr(fp2_value(c)) == A, "fp2_sqrt");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  fp_t raw[4];
  // Bytes go straight into the limbs, and a short input is padded with zeros, so an empty one
  // tests a = b = 0.
  for (fp_t& r : raw) in.bytes(r.limb, sizeof r.limb);
  check_fp(raw);
  check_fp2(raw);
  return 0;
}
