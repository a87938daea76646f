// Elements of B = (-1, -p): arithmetic on integer coordinates over a common denominator.
#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/algebra.hpp>

#include <cstddef>
#include <vector>

#include "quaternion/quat_internal.hpp"

namespace iso254 {

namespace {

// The thread's stock of integers, at most STOCK_CAP of them, released at the thread's exit.
struct ibz_stock {
  static constexpr std::size_t STOCK_CAP = 4096;
  std::vector<__mpz_struct> free;
  ibz_stock() = default;
  ibz_stock(const ibz_stock&) = delete;
  ibz_stock& operator=(const ibz_stock&) = delete;
  ~ibz_stock() {
    for (auto& z : free) mpz_clear(&z);
  }
};

ibz_stock& thread_stock() {
  thread_local ibz_stock stock;
  return stock;
}

}  // namespace

void ibz_stock_take(__mpz_struct& z) {
  auto& free = thread_stock().free;
  if (free.empty()) {
    mpz_init(&z);
    return;
  }
  z = free.back();
  free.pop_back();
  mpz_set_ui(&z, 0);
}

void ibz_stock_give(__mpz_struct& z) {
  auto& free = thread_stock().free;
  if (free.size() < ibz_stock::STOCK_CAP)
    free.push_back(z);
  else
    mpz_clear(&z);
}

void quat_elem_init(quat_elem_t& x) {
  ibz_init(x.denom);
  ibz_set(x.denom, 1);
  for (auto& c : x.coord) ibz_init(c);
}

void quat_elem_finalize(quat_elem_t& x) {
  ibz_finalize(x.denom);
  for (auto& c : x.coord) ibz_finalize(c);
}

void quat_elem_copy(quat_elem_t& r, const quat_elem_t& x) {
  ibz_copy(r.denom, x.denom);
  for (int n = 0; n < 4; n++) ibz_copy(r.coord[n], x.coord[n]);
}

bool quat_elem_normalize(quat_elem_t& x) {
  if (ibz_is_zero(x.denom)) return false;  // vartime: public record
  ibz_t g;
  ibz_init(g);
  ibz_copy(g, x.denom);
  for (const auto& c : x.coord) ibz_gcd(g, g, c);
  if (mpz_sgn(x.denom) < 0) ibz_neg(g, g);
  if (!ibz_is_one(g)) {
    mpz_divexact(x.denom, x.denom, g);
    for (auto& c : x.coord) mpz_divexact(c, c, g);
  }
  ibz_finalize(g);
  return true;
}

bool quat_elem_set(quat_elem_t& r, const ibz_t& denom, const ibz_t& c0, const ibz_t& c1,
                   const ibz_t& c2, const ibz_t& c3) {
  if (ibz_is_zero(denom)) return false;
  ibz_copy(r.denom, denom);
  ibz_copy(r.coord[0], c0);
  ibz_copy(r.coord[1], c1);
  ibz_copy(r.coord[2], c2);
  ibz_copy(r.coord[3], c3);
  return quat_elem_normalize(r);
}

bool quat_elem_set_si(quat_elem_t& r, std::int64_t denom, std::int64_t c0, std::int64_t c1,
                      std::int64_t c2, std::int64_t c3) {
  if (denom == 0) return false;
  ibz_set(r.denom, denom);
  ibz_set(r.coord[0], c0);
  ibz_set(r.coord[1], c1);
  ibz_set(r.coord[2], c2);
  ibz_set(r.coord[3], c3);
  return quat_elem_normalize(r);
}

// r = x +- y over the denominator lcm(dx, dy).
static void quat_elem_addsub(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y,
                             bool subtract) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_add, quat_elem_sub: a denominator <= 0");
  ISO254_VERIFY_CHECK(quat_elem_is_valid(y), "quat_elem_add, quat_elem_sub: a denominator <= 0");
  quat_scratch s;
  ibz_t& fx = s[0];
  ibz_t& fy = s[1];
  ibz_t& t = s[2];
  mpz_lcm(s[3], x.denom, y.denom);
  mpz_divexact(fx, s[3], x.denom);
  mpz_divexact(fy, s[3], y.denom);
  for (int n = 0; n < 4; n++) {
    ibz_mul(t, y.coord[n], fy);
    ibz_mul(r.coord[n], x.coord[n], fx);
    if (subtract)
      ibz_sub(r.coord[n], r.coord[n], t);
    else
      ibz_add(r.coord[n], r.coord[n], t);
  }
  ibz_copy(r.denom, s[3]);
  (void)quat_elem_normalize(r);
}

void quat_elem_add(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y) {
  quat_elem_addsub(r, x, y, false);
}

void quat_elem_sub(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y) {
  quat_elem_addsub(r, x, y, true);
}

void quat_coord_mul(ibz_t (&r)[4], const ibz_t (&a)[4], const ibz_t (&b)[4]) {
  // (a0 + a1 i + a2 j + a3 k)(b0 + b1 i + b2 j + b3 k) with i^2 = -1, j^2 = k^2 = -p, ij = k,
  // jk = p i, ki = j (and the negatives for the reversed products).
  ibz_scratch<2> s;
  ibz_t& t = s[0];
  ibz_t& u = s[1];
  quat_coords out;
  ibz_t(&c)[4] = out.z;
  // c0 = a0 b0 - a1 b1 - p (a2 b2 + a3 b3)
  ibz_mul(t, a[2], b[2]);
  ibz_mul(u, a[3], b[3]);
  ibz_add(t, t, u);
  ibz_mul(t, t, CHARACTERISTIC);
  ibz_mul(c[0], a[0], b[0]);
  ibz_sub(c[0], c[0], t);
  ibz_mul(u, a[1], b[1]);
  ibz_sub(c[0], c[0], u);
  // c1 = a0 b1 + a1 b0 + p (a2 b3 - a3 b2)
  ibz_mul(t, a[2], b[3]);
  ibz_mul(u, a[3], b[2]);
  ibz_sub(t, t, u);
  ibz_mul(t, t, CHARACTERISTIC);
  ibz_mul(c[1], a[0], b[1]);
  ibz_add(c[1], c[1], t);
  ibz_mul(u, a[1], b[0]);
  ibz_add(c[1], c[1], u);
  // c2 = a0 b2 + a2 b0 - a1 b3 + a3 b1
  ibz_mul(c[2], a[0], b[2]);
  ibz_mul(u, a[2], b[0]);
  ibz_add(c[2], c[2], u);
  ibz_mul(u, a[1], b[3]);
  ibz_sub(c[2], c[2], u);
  ibz_mul(u, a[3], b[1]);
  ibz_add(c[2], c[2], u);
  // c3 = a0 b3 + a3 b0 + a1 b2 - a2 b1
  ibz_mul(c[3], a[0], b[3]);
  ibz_mul(u, a[3], b[0]);
  ibz_add(c[3], c[3], u);
  ibz_mul(u, a[1], b[2]);
  ibz_add(c[3], c[3], u);
  ibz_mul(u, a[2], b[1]);
  ibz_sub(c[3], c[3], u);
  for (int n = 0; n < 4; n++) ibz_swap(r[n], c[n]);
}

void quat_elem_mul(quat_elem_t& r, const quat_elem_t& x, const quat_elem_t& y) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_mul: a denominator <= 0");
  ISO254_VERIFY_CHECK(quat_elem_is_valid(y), "quat_elem_mul: a denominator <= 0");
  ibz_t d;
  ibz_init(d);
  ibz_mul(d, x.denom, y.denom);
  quat_coord_mul(r.coord, x.coord, y.coord);
  ibz_swap(r.denom, d);
  ibz_finalize(d);
  (void)quat_elem_normalize(r);
}

void quat_elem_neg(quat_elem_t& r, const quat_elem_t& x) {
  quat_elem_copy(r, x);
  for (auto& c : r.coord) ibz_neg(c, c);
}

void quat_elem_conj(quat_elem_t& r, const quat_elem_t& x) {
  quat_elem_copy(r, x);
  for (int n = 1; n < 4; n++) ibz_neg(r.coord[n], r.coord[n]);
}

void quat_elem_scalar_mul_ibz(quat_elem_t& r, const ibz_t& s, const quat_elem_t& x) {
  quat_elem_copy(r, x);
  for (auto& c : r.coord) ibz_mul(c, c, s);
  (void)quat_elem_normalize(r);
}

void quat_elem_scalar_mul(quat_elem_t& r, const ibq_t& s, const quat_elem_t& x) {
  quat_elem_copy(r, x);
  for (auto& c : r.coord) mpz_mul(c, c, mpq_numref(s));
  mpz_mul(r.denom, r.denom, mpq_denref(s));
  (void)quat_elem_normalize(r);
}

void quat_coord_norm(ibz_t& n, const ibz_t (&c)[4]) {
  ibz_t t;
  ibz_init(t);
  ibz_mul(n, c[2], c[2]);
  ibz_mul(t, c[3], c[3]);
  ibz_add(n, n, t);
  ibz_mul(n, n, CHARACTERISTIC);
  ibz_mul(t, c[0], c[0]);
  ibz_add(n, n, t);
  ibz_mul(t, c[1], c[1]);
  ibz_add(n, n, t);
  ibz_finalize(t);
}

void quat_elem_norm(ibq_t& norm, const quat_elem_t& x) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_norm: a denominator <= 0");
  ibz_t n;
  ibz_init(n);
  quat_coord_norm(n, x.coord);
  mpq_set_num(norm, n);
  mpz_mul(mpq_denref(norm), x.denom, x.denom);
  ibz_finalize(n);
  mpq_canonicalize(norm);
}

void quat_elem_trace(ibq_t& trace, const quat_elem_t& x) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_trace: a denominator <= 0");
  mpz_mul_2exp(mpq_numref(trace), x.coord[0], 1);
  mpz_set(mpq_denref(trace), x.denom);
  mpq_canonicalize(trace);
}

bool quat_elem_inv(quat_elem_t& r, const quat_elem_t& x) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_inv: a denominator <= 0");
  if (quat_elem_is_zero(x)) return false;
  // conj(x) / nrd(x) = (c0 - c1 i - c2 j - c3 k) d / (c0^2 + c1^2 + p c2^2 + p c3^2).
  ibz_t n;
  ibz_init(n);
  quat_coord_norm(n, x.coord);
  quat_elem_conj(r, x);
  for (auto& c : r.coord) ibz_mul(c, c, x.denom);
  ibz_swap(r.denom, n);
  ibz_finalize(n);
  (void)quat_elem_normalize(r);
  return true;
}

bool quat_elem_is_zero(const quat_elem_t& x) {
  for (const auto& c : x.coord)
    if (!ibz_is_zero(c)) return false;
  return true;
}

bool quat_elem_equal(const quat_elem_t& x, const quat_elem_t& y) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_equal: a denominator <= 0");
  ISO254_VERIFY_CHECK(quat_elem_is_valid(y), "quat_elem_equal: a denominator <= 0");
  // x = y iff cx dy = cy dx coordinate-wise.
  quat_scratch s;
  bool equal = true;
  for (int n = 0; n < 4 && equal; n++) {
    ibz_mul(s[0], x.coord[n], y.denom);
    ibz_mul(s[1], y.coord[n], x.denom);
    equal = ibz_cmp(s[0], s[1]) == 0;
  }
  return equal;
}

// ---- O0 -----------------------------------------------------------------------------------------

void quat_elem_from_O0(quat_elem_t& r, const ibz_t (&c)[4]) {
  // c0 + c1 i + c2 (i + j)/2 + c3 (1 + k)/2 = ((2 c0 + c3) + (2 c1 + c2) i + c2 j + c3 k) / 2.
  quat_scratch s;
  ibz_mul_2exp(s[0], c[0], 1);
  ibz_add(s[0], s[0], c[3]);
  ibz_mul_2exp(s[1], c[1], 1);
  ibz_add(s[1], s[1], c[2]);
  ibz_copy(s[2], c[2]);
  ibz_copy(s[3], c[3]);
  for (int n = 0; n < 4; n++) ibz_swap(r.coord[n], s[n]);
  ibz_set(r.denom, 2);
  (void)quat_elem_normalize(r);
}

// The coordinates of x over the denominator 2, if x has a denominator dividing 2.
static bool quat_elem_halves(ibz_t (&h)[4], const quat_elem_t& x) {
  if (!ibz_is_one(x.denom) && ibz_cmp(x.denom, ibz_const_two) != 0) return false;
  for (int n = 0; n < 4; n++) {
    if (ibz_is_one(x.denom))
      ibz_mul_2exp(h[n], x.coord[n], 1);
    else
      ibz_copy(h[n], x.coord[n]);
  }
  return true;
}

bool quat_elem_is_in_O0(const quat_elem_t& x) {
  ISO254_VERIFY_CHECK(quat_elem_is_valid(x), "quat_elem_is_in_O0: a denominator <= 0");
  quat_coords h;
  return quat_elem_halves(h.z, x) && ibz_is_even(h[0]) == ibz_is_even(h[3]) &&
         ibz_is_even(h[1]) == ibz_is_even(h[2]);
}
 
bool quat_elem_to_O0(ibz_t (&c)[4], const quat_elem_t& x) {
  if (!quat_elem_is_in_O0(x)) return false;
  // (a + b i + c j + d k)/2 = (a - d)/2 + ((b - c)/2) i + c (i + j)/2 + d (1 + k)/2.
  quat_coords h;
  ibz_t(&a)[4] = h.z;
  (void)quat_elem_halves(a, x);
  ibz_sub(c[0], a[0], a[3]);
  ibz_div_2exp(c[0], c[0], 1);
  ibz_sub(c[1], a[1], a[2]);
  ibz_div_2exp(c[1], c[1], 1);
  ibz_copy(c[2], a[2]);
  ibz_copy(c[3], a[3]);
  return true;
}

}  // namespace iso254
