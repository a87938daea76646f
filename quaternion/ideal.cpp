// Left O0-ideals: construction, norms, products, equality and the equivalence test.
#include <iso254/quaternion/ideal.hpp>

#include <cstddef>

#include "quaternion/quat_internal.hpp"

namespace iso254 {

void quat_left_ideal_init(quat_left_ideal_t& I) {
  quat_lattice_init(I.lattice);
  quat_lattice_O0(I.lattice);
  ibq_init(I.norm);
  mpq_set_ui(I.norm, 1, 1);
}

void quat_left_ideal_finalize(quat_left_ideal_t& I) {
  quat_lattice_finalize(I.lattice);
  ibq_finalize(I.norm);
}

void quat_left_ideal_copy(quat_left_ideal_t& r, const quat_left_ideal_t& I) {
  quat_lattice_copy(r.lattice, I.lattice);
  ibq_copy(r.norm, I.norm);
}

// Whether a b = c d for positive integers, on the stack when the products fit.
static bool products_equal(const ibz_t& a, const ibz_t& b, const ibz_t& c, const ibz_t& d) {
  constexpr std::size_t CAP = 32;
  const std::size_t na = mpz_size(a), nb = mpz_size(b), nc = mpz_size(c), nd = mpz_size(d);
  if (na + nb > CAP || nc + nd > CAP) {
    ibz_scratch<2> s;
    ibz_mul(s[0], a, b);
    ibz_mul(s[1], c, d);
    return ibz_cmp(s[0], s[1]) == 0;
  }
  // A product of n and m limbs has n + m or n + m - 1 of them.
  auto product = [](mp_limb_t* r, const ibz_t& x, std::size_t nx, const ibz_t& y, std::size_t ny) {
    if (nx >= ny)
      mpn_mul(r, mpz_limbs_read(x), static_cast<mp_size_t>(nx), mpz_limbs_read(y), static_cast<mp_size_t>(ny));
    else
      mpn_mul(r, mpz_limbs_read(y), static_cast<mp_size_t>(ny), mpz_limbs_read(x), static_cast<mp_size_t>(nx));
    std::size_t n = nx + ny;
    return r[n - 1] == 0 ? n - 1 : n;
  };
  mp_limb_t x[CAP], y[CAP];
  const std::size_t nx = product(x, a, na, b, nb), ny = product(y, c, nc, d, nd);
  return nx == ny && mpn_cmp(x, y, static_cast<mp_size_t>(nx)) == 0;
}

bool quat_lattice_norm_over_O0(ibq_t& norm, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_lattice_norm_over_O0: a lattice not in normal form");
  // nrd^2 = covolume(L) / covolume(O0) = 4 det(M) / d^4, a rational square exactly when the
  // integer 4 det(M) = 4 h0 h1 h2 h3 (the Hermite diagonal) is a square (d^4 is one): nrd =
  // sqrt(4 det(M)) / d^2. The left O0-ideals have h1 h2 = h0 h3 in practice (the diagonals of
  // their parts in Q + Q i and Q j + Q k are in the same ratio); then the root is 2 h0 h3, checked
  // by two products, and any other lattice takes the integer square root.
  const ibz_t(&h)[4][4] = L.basis;
  if (products_equal(h[1][1], h[2][2], h[0][0], h[3][3])) {
    mpz_mul(mpq_numref(norm), h[0][0], h[3][3]);
    mpz_mul_2exp(mpq_numref(norm), mpq_numref(norm), 1);
  } else {
    ibz_scratch<2> s;
    mpz_mul(s[0], h[0][0], h[1][1]);
    mpz_mul(s[1], h[2][2], h[3][3]);
    mpz_mul(s[0], s[0], s[1]);
    mpz_mul_2exp(s[0], s[0], 2);
    mpz_sqrtrem(s[0], s[1], s[0]);
    if (!ibz_is_zero(s[1])) return false;
    mpz_swap(mpq_numref(norm), s[0]);
  }
  mpz_mul(mpq_denref(norm), L.denom, L.denom);
  mpq_canonicalize(norm);
  return true;
}

// The basis 1, i, (i + j)/2, (1 + k)/2 of O0 as elements (caller-initialised).
static void O0_basis(quat_elem_t* g) {
  (void)quat_elem_set_si(g[0], 1, 1, 0, 0, 0);
  (void)quat_elem_set_si(g[1], 1, 0, 1, 0, 0);
  (void)quat_elem_set_si(g[2], 2, 0, 1, 1, 0);
  (void)quat_elem_set_si(g[3], 2, 1, 0, 0, 1);
}

// Whether O0 L ⊂ L: the 16 products of O0's basis with L's basis lie in L.
static bool stable_under_O0(const quat_lattice_t& L) {
  quat_elem_t g[4], b, x;
  for (auto& e : g) quat_elem_init(e);
  quat_elem_init(b);
  quat_elem_init(x);
  O0_basis(g);
  bool stable = true;
  for (int c = 0; c < 4 && stable; c++) {
    quat_lattice_basis_elem(b, L, c);
    for (int l = 1; l < 4 && stable; l++) {  // g[0] = 1
      quat_elem_mul(x, g[l], b);
      stable = quat_lattice_contains_elem(L, x);
    }
  }
  quat_elem_finalize(x);
  quat_elem_finalize(b);
  for (auto& e : g) quat_elem_finalize(e);
  return stable;
}

bool quat_left_ideal_from_lattice(quat_left_ideal_t& I, const quat_lattice_t& L) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(L), "quat_left_ideal_from_lattice: a lattice not in normal form");
  ibq_t norm;
  ibq_init(norm);
  const bool ok = stable_under_O0(L) && quat_lattice_norm_over_O0(norm, L);
  if (ok) {
    quat_lattice_copy(I.lattice, L);
    ibq_swap(I.norm, norm);
  }
  ibq_finalize(norm);
  return ok;
}

bool quat_left_ideal_create(quat_left_ideal_t& I, const quat_elem_t& alpha, const ibz_t& N) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(alpha), "quat_left_ideal_create: a denominator <= 0");
  if (mpz_sgn(N) <= 0 || !quat_elem_is_in_O0(alpha)) return false;
  // Generators g alpha and N g over the basis g of O0; the integer lattice over the common
  // denominator d contains d N Z^4 (N O0 contains N Z^4).
  quat_elem_t gens[8];
  for (auto& e : gens) quat_elem_init(e);
  O0_basis(gens + 4);
  for (int c = 0; c < 4; c++) {
    quat_elem_mul(gens[c], gens[4 + c], alpha);
    quat_elem_scalar_mul_ibz(gens[4 + c], N, gens[4 + c]);
  }
  ibz_mat m(4, 8);
  ibz_scratch<3> s;
  ibz_t &den = s[0], &D = s[1], &expected = s[2];
  quat_mat_from_elems(m, den, gens, 8);
  ibz_mul(D, den, N);
  quat_lattice_t L;
  quat_lattice_init(L);
  quat_lattice_hnf_mod(L, den, m, D, false);
  ibq_t norm;
  ibq_init(norm);
  quat_elem_norm(norm, alpha);  // an integer: alpha is in O0
  mpz_gcd(expected, mpq_numref(norm), N);
  const bool ok = quat_lattice_norm_over_O0(norm, L) && mpz_cmp_ui(mpq_denref(norm), 1) == 0 &&
                  mpz_cmp(mpq_numref(norm), expected) == 0;
  if (ok) {
    quat_lattice_copy(I.lattice, L);
    ibq_swap(I.norm, norm);
  }
  ibq_finalize(norm);
  quat_lattice_finalize(L);
  for (auto& e : gens) quat_elem_finalize(e);
  return ok;
}

bool quat_left_ideal_mul(quat_left_ideal_t& r, const quat_left_ideal_t& I, const quat_lattice_t& J) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(I.lattice), "quat_left_ideal_mul: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(J), "quat_left_ideal_mul: a lattice not in normal form");
  quat_lattice_t right, left;
  quat_lattice_init(right);
  quat_lattice_init(left);
  quat_lattice_right_order(right, I.lattice);
  quat_lattice_left_order(left, J);
  ibq_t norm;
  ibq_init(norm);
  bool ok = quat_lattice_equal(right, left);
  if (ok) {
    quat_lattice_mul(left, I.lattice, J);
    ok = quat_lattice_norm_over_O0(norm, left);  // always: a product of compatible ideals
  }
  if (ok) {
    quat_lattice_copy(r.lattice, left);
    ibq_swap(r.norm, norm);
  }
  ibq_finalize(norm);
  quat_lattice_finalize(left);
  quat_lattice_finalize(right);
  return ok;
}

bool quat_left_ideal_mul_elem(quat_left_ideal_t& r, const quat_left_ideal_t& I,
                              const quat_elem_t& beta) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(I.lattice), "quat_left_ideal_mul_elem: a lattice not in normal form");
  if (quat_elem_is_zero(beta)) return false;
  quat_elem_t gens[4];
  for (int c = 0; c < 4; c++) {
    quat_elem_init(gens[c]);
    quat_lattice_basis_elem(gens[c], I.lattice, c);
    quat_elem_mul(gens[c], gens[c], beta);
  }
  ibq_t n;
  ibq_init(n);
  quat_elem_norm(n, beta);
  ibq_mul(r.norm, I.norm, n);
  (void)quat_lattice_from_generators(r.lattice, gens, 4);  // I beta has rank 4
  ibq_finalize(n);
  for (auto& e : gens) quat_elem_finalize(e);
  return true;
}

void quat_left_ideal_right_order(quat_lattice_t& r, const quat_left_ideal_t& I) {
  quat_lattice_right_order(r, I.lattice);
}

bool quat_left_ideal_equal(const quat_left_ideal_t& I, const quat_left_ideal_t& J) {
  return quat_lattice_equal(I.lattice, J.lattice);
}

bool quat_left_ideal_equivalent(quat_elem_t& beta, const quat_left_ideal_t& I,
                                const quat_left_ideal_t& J) {
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(I.lattice), "quat_left_ideal_equivalent: a lattice not in normal form");
  ISO254_VERIFY_CHECK(quat_lattice_is_normal(J.lattice), "quat_left_ideal_equivalent: a lattice not in normal form");
  quat_lattice_t K;
  quat_lattice_init(K);
  quat_lattice_conj(K, I.lattice);
  quat_lattice_mul(K, K, J.lattice);
  ibq_t target;
  ibq_init(target);
  ibq_mul(target, I.norm, J.norm);
  quat_elem_t gamma;
  quat_elem_init(gamma);
  bool found = quat_lattice_find_norm(gamma, K, target);
  if (found) {
    // beta = gamma / nrd(I), checked by J = I beta.
    quat_left_ideal_t Ib;
    quat_left_ideal_init(Ib);
    ibq_t inv;
    ibq_init(inv);
    (void)ibq_inv(inv, I.norm);  // nrd(I) > 0
    quat_elem_scalar_mul(gamma, inv, gamma);
    found = quat_left_ideal_mul_elem(Ib, I, gamma) && quat_left_ideal_equal(Ib, J);
    if (found) quat_elem_copy(beta, gamma);
    ibq_finalize(inv);
    quat_left_ideal_finalize(Ib);
  }
  quat_elem_finalize(gamma);
  ibq_finalize(target);
  quat_lattice_finalize(K);
  return found;
}

}  // namespace iso254
