#include <iso254/ec/basis.hpp>

#include <iso254/gf/fp2.hpp>

namespace iso254 {

namespace {

// The curve as the rule reads it: the affine A, and (A + 2 : 4) for the ladders.
struct affine_curve {
  fp2_t A;
  ec_curve_a24_t A24;
};

// False for C = 0 and for A/C = +-2 (singular). Variable time.
bool normalise(affine_curve& N, const ec_curve_t& E) {
  if (fp2_is_zero(E.C)) return false;  // vartime: public curve
  fp2_t inv_c = E.C, two, minus_two;
  fp2_inv_vartime(inv_c);
  fp2_mul(N.A, E.A, inv_c);
  fp2_set_small(two, 2);
  fp2_neg(minus_two, two);
  if (fp2_is_equal(N.A, two) || fp2_is_equal(N.A, minus_two)) return false;  // vartime: public
  fp2_add(N.A24.x, N.A, two);
  fp2_add(N.A24.z, two, two);
  return true;
}

bool normalise(affine_curve& N, const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  return normalise(N, E);
}

// t_h = (h + 1) + i.
fp2_t candidate_t(int h) {
  fp2_t t;
  fp2_set_small(t, static_cast<std::uint64_t>(h) + 1, 1);
  return t;
}

// The x-coordinates of the candidates h: t_h for E[3^78], t_h^2 (Q) and (2 + i) t_h^2 (P) for
// E[2^126].
fp2_t candidate_x_3(int h) { return candidate_t(h); }

fp2_t candidate_x_2Q(int h) {
  fp2_t x = candidate_t(h);
  fp2_sqr(x, x);
  return x;
}

fp2_t candidate_x_2P(int h) {
  fp2_t x = candidate_x_2Q(h);
  fp2_mul(x, x, fp2_non_residue());
  return x;
}

// x^3 + A x^2 + x.
fp2_t curve_rhs(const fp2_t& x, const fp2_t& A) {
  fp2_t r;
  fp2_add(r, x, A);
  fp2_mul(r, r, x);
  fp2_t one;
  fp2_set_one(one);
  fp2_add(r, r, one);
  fp2_mul(r, r, x);
  return r;
}

// True iff x is the abscissa of a point of E of order above 2: x^3 + A x^2 + x a non-zero square.
bool on_curve(const fp2_t& x, const affine_curve& N) { return fp2_is_square(curve_rhs(x, N.A)); }

// [13]P, the factor of both cofactors besides the other torsion.
void mul_13(ec_point_t& P, const affine_curve& N) {
  static constexpr std::uint64_t thirteen = 13;
  xMULv2(P, P, &thirteen, 4, N.A24);
}

// What a candidate's multiple is: T = [l^(e - 1)]P for the torsion l^e of the basis.
enum class multiple { full_order, low_order, outside_class };

multiple classify(const ec_point_t& T, const ec_point_t& lT) {
  if (ec_is_zero(T)) return multiple::low_order;  // vartime: public points
  return ec_is_zero(lT) ? multiple::full_order : multiple::outside_class;
}

// P = [3^78 * 13](x : 1) and T = [2^125]P.
multiple multiply_out_2(ec_point_t& P, ec_point_t& T, const fp2_t& x, const affine_curve& N) {
  ec_point_from_x(P, x);
  mul_13(P, N);
  for (int k = 0; k < 78; ++k) xTPL(P, P, N.A24);
  T = P;
  for (int k = 0; k < 125; ++k) xDBLv2(T, T, N.A24);
  ec_point_t T2;
  xDBLv2(T2, T, N.A24);
  return classify(T, T2);
}

// P = [2^126 * 13](x : 1) and T = [3^77]P.
multiple multiply_out_3(ec_point_t& P, ec_point_t& T, const fp2_t& x, const affine_curve& N) {
  ec_point_from_x(P, x);
  mul_13(P, N);
  for (int k = 0; k < 126; ++k) xDBLv2(P, P, N.A24);
  T = P;
  for (int k = 0; k < 77; ++k) xTPL(T, T, N.A24);
  ec_point_t T3;
  xTPL(T3, T, N.A24);
  return classify(T, T3);
}

bool is_zero_x(const ec_point_t& T) { return fp2_is_zero(T.x); }

// R = [3^78 * 13](x : 1) for x on E: true iff R has order 2^126 and [2^125]R is (0, 0) exactly
// when above_00 (Q) and another point of order 2 otherwise (P). On a curve of the class the
// character of x already fixes which (file comment of basis.hpp); the test keeps the relation
// stated for every curve.
bool multiplies_to_2(ec_point_t& R, const fp2_t& x, bool above_00, const affine_curve& N) {
  ec_point_t T;
  return multiply_out_2(R, T, x, N) == multiple::full_order && is_zero_x(T) == above_00;
}

// The E[3^78] candidate h: its point R and T = [3^77]R.
multiple basis_point_3(ec_point_t& R, ec_point_t& T, int h, const affine_curve& N) {
  const fp2_t x = candidate_x_3(h);
  if (!on_curve(x, N)) return multiple::low_order;  // vartime: public candidate
  return multiply_out_3(R, T, x, N);
}

// s = the root of v whose (re, im) is lexicographically below that of -s (v a non-zero square).
fp2_t canonical_sqrt(const fp2_t& v) {
  fp2_t s = v, neg;
  fp2_sqrt(s);
  fp2_neg(neg, s);
  return fp2_cmp(neg, s) < 0 ? neg : s;
}

// B = (x_P, x_Q, x(P - Q)) affine, the lifts tied by y_P y_Q = canonical_sqrt(rhs_P rhs_Q).
// P and Q are independent points of E, so x_P != x_Q and neither z is 0.
void finish_basis(ec_basis_t& B, const ec_point_t& P, const ec_point_t& Q, const affine_curve& N) {
  fp2_t inv, xp, xq;
  fp2_mul(inv, P.z, Q.z);
  fp2_inv_vartime(inv);
  fp2_mul(xp, P.x, Q.z);
  fp2_mul(xp, xp, inv);
  fp2_mul(xq, Q.x, P.z);
  fp2_mul(xq, xq, inv);

  const fp2_t rp = curve_rhs(xp, N.A), rq = curve_rhs(xq, N.A);
  fp2_t v, num, den;
  fp2_mul(v, rp, rq);
  const fp2_t s = canonical_sqrt(v);
  fp2_add(num, rp, rq);
  fp2_add(num, num, s);
  fp2_add(num, num, s);  // y_P^2 + y_Q^2 + 2 y_P y_Q = (y_P + y_Q)^2
  fp2_sub(den, xp, xq);
  fp2_sqr(den, den);
  fp2_inv_vartime(den);
  fp2_t xpq;
  fp2_mul(xpq, num, den);
  fp2_sub(xpq, xpq, N.A);
  fp2_sub(xpq, xpq, xp);
  fp2_sub(xpq, xpq, xq);

  ec_point_from_x(B.P, xp);
  ec_point_from_x(B.Q, xq);
  ec_point_from_x(B.PQ, xpq);
}

// beta = 2 alpha for a root alpha of x^2 + A x + 1 (beta = -A + sqrt(A^2 - 4)); false if A^2 - 4
// is not a square.
bool two_torsion_root_doubled(fp2_t& beta, const fp2_t& A) {
  fp2_t d, four, r, check;
  fp2_sqr(d, A);
  fp2_set_small(four, 4);
  fp2_sub(d, d, four);
  r = d;
  fp2_sqrt(r);
  fp2_sqr(check, r);
  if (!fp2_is_equal(check, d)) return false;  // vartime: public curve
  fp2_sub(beta, r, A);
  return true;
}

// Q's test without the multiplication: x - alpha a non-square, as 2x - beta (2 is a square in
// GF(p^2)), and the point on E.
bool selects_2Q(const fp2_t& x, const fp2_t& beta, const affine_curve& N) {
  fp2_t d;
  fp2_add(d, x, x);
  fp2_sub(d, d, beta);
  return !fp2_is_square(d) && on_curve(x, N);
}

bool search_2(ec_basis_t& B, ec_basis_hint_t& hint, const affine_curve& N) {
  fp2_t beta;
  if (!two_torsion_root_doubled(beta, N.A)) return false;  // vartime: public curve
  int hp = 0, hq = 0;
  while (hp < EC_BASIS_CANDIDATES && !on_curve(candidate_x_2P(hp), N)) ++hp;
  while (hq < EC_BASIS_CANDIDATES && !selects_2Q(candidate_x_2Q(hq), beta, N)) ++hq;
  if (hp == EC_BASIS_CANDIDATES || hq == EC_BASIS_CANDIDATES) return false;  // vartime: public
  ec_point_t P, Q;
  if (!multiplies_to_2(P, candidate_x_2P(hp), false, N) ||
      !multiplies_to_2(Q, candidate_x_2Q(hq), true, N))
    return false;  // vartime: a curve outside the class
  finish_basis(B, P, Q, N);
  hint = {static_cast<std::uint8_t>(hp), static_cast<std::uint8_t>(hq)};
  return true;
}

bool from_hint_2(ec_basis_t& B, const affine_curve& N, const ec_basis_hint_t& hint) {
  const fp2_t xp = candidate_x_2P(hint.P), xq = candidate_x_2Q(hint.Q);
  ec_point_t P, Q;
  if (!on_curve(xp, N) || !on_curve(xq, N) || !multiplies_to_2(P, xp, false, N) ||
      !multiplies_to_2(Q, xq, true, N))
    return false;  // vartime: public hint
  finish_basis(B, P, Q, N);
  return true;
}

// The first h >= from whose point has order 3^78 and whose [3^77] multiple is not +-avoid (none to
// avoid when avoid is null); EC_BASIS_CANDIDATES if none, -1 if the curve is outside the class.
int next_point_3(ec_point_t& R, ec_point_t& T, int from, const ec_point_t* avoid,
                 const affine_curve& N) {
  for (int h = from; h < EC_BASIS_CANDIDATES; ++h) {
    const multiple m = basis_point_3(R, T, h, N);
    if (m == multiple::outside_class) return -1;  // vartime: public curve
    if (m == multiple::full_order && (avoid == nullptr || !ec_is_equal(T, *avoid))) return h;
  }
  return EC_BASIS_CANDIDATES;
}

bool search_3(ec_basis_t& B, ec_basis_hint_t& hint, const affine_curve& N) {
  ec_point_t P, TP, Q, TQ;
  const int hp = next_point_3(P, TP, 0, nullptr, N);
  if (hp < 0 || hp == EC_BASIS_CANDIDATES) return false;  // vartime: public curve
  const int hq = next_point_3(Q, TQ, hp + 1, &TP, N);
  if (hq < 0 || hq == EC_BASIS_CANDIDATES) return false;  // vartime: public curve
  finish_basis(B, P, Q, N);
  hint = {static_cast<std::uint8_t>(hp), static_cast<std::uint8_t>(hq)};
  return true;
}

bool from_hint_3(ec_basis_t& B, const affine_curve& N, const ec_basis_hint_t& hint) {
  ec_point_t P, TP, Q, TQ;
  if (basis_point_3(P, TP, hint.P, N) != multiple::full_order ||
      basis_point_3(Q, TQ, hint.Q, N) != multiple::full_order || ec_is_equal(TP, TQ))
    return false;  // vartime: public hint
  finish_basis(B, P, Q, N);
  return true;
}

// A refusal writes zero: B = three (0 : 0) records (no point), a search's hint = {0, 0}.
bool zero_unless(bool ok, ec_basis_t& B) {
  if (!ok) B = ec_basis_t{};  // vartime: public outcome
  return ok;
}

bool zero_unless(bool ok, ec_basis_t& B, ec_basis_hint_t& hint) {
  if (!ok) hint = ec_basis_hint_t{};  // vartime: public outcome
  return zero_unless(ok, B);
}

}  // namespace

bool ec_basis_2_vartime(ec_basis_t& B, ec_basis_hint_t& hint, const ec_curve_t& E) {
  affine_curve N;
  return zero_unless(normalise(N, E) && search_2(B, hint, N), B, hint);
}

bool ec_basis_2_vartime(ec_basis_t& B, ec_basis_hint_t& hint, const ec_curve_a24_t& A24) {
  affine_curve N;
  return zero_unless(normalise(N, A24) && search_2(B, hint, N), B, hint);
}

bool ec_basis_2_from_hint_vartime(ec_basis_t& B, const ec_curve_t& E, const ec_basis_hint_t& hint) {
  affine_curve N;
  return zero_unless(normalise(N, E) && from_hint_2(B, N, hint), B);
}

bool ec_basis_2_from_hint_vartime(ec_basis_t& B, const ec_curve_a24_t& A24,
                                  const ec_basis_hint_t& hint) {
  affine_curve N;
  return zero_unless(normalise(N, A24) && from_hint_2(B, N, hint), B);
}

bool ec_basis_3_vartime(ec_basis_t& B, ec_basis_hint_t& hint, const ec_curve_t& E) {
  affine_curve N;
  return zero_unless(normalise(N, E) && search_3(B, hint, N), B, hint);
}

bool ec_basis_3_vartime(ec_basis_t& B, ec_basis_hint_t& hint, const ec_curve_a24_t& A24) {
  affine_curve N;
  return zero_unless(normalise(N, A24) && search_3(B, hint, N), B, hint);
}

bool ec_basis_3_from_hint_vartime(ec_basis_t& B, const ec_curve_t& E, const ec_basis_hint_t& hint) {
  affine_curve N;
  return zero_unless(normalise(N, E) && from_hint_3(B, N, hint), B);
}

bool ec_basis_3_from_hint_vartime(ec_basis_t& B, const ec_curve_a24_t& A24,
                                  const ec_basis_hint_t& hint) {
  affine_curve N;
  return zero_unless(normalise(N, A24) && from_hint_3(B, N, hint), B);
}

}  // namespace iso254
