// Helpers of the isogeny tests: loading the torsion bases, small multiples, exact orders,
// projective comparison, j-invariants of A24 records, the known-answer file of PARI/GP codomains,
// and a plain Vélu reference over an explicit list of multiples.
#pragma once

#include <bit>
#include <cstdint>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/ec/ec.hpp>
#include <iso254/ec/torsion_constants.hpp>
#include <iso254/gf/fp2.hpp>
#include "tests/support/vector_file.hpp"

namespace iso254::isotest {

inline fp2_t one() {
  fp2_t a;
  fp2_set_one(a);
  return a;
}

// (x : 1) from a plain basis table such as xPA.
inline ec_point_t load_point(const fp2_t& raw) {
  fp2_t x;
  fp2_tomont(x, raw);
  ec_point_t P;
  ec_point_from_x(P, x);
  return P;
}

// y^2 = x^3 + x as the A24 record (2 : 4).
inline ec_curve_a24_t start_curve() {
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  return A24;
}

// Q = [k]P for a one-word k (k >= 1), on the curve A24.
inline ec_point_t mul(const ec_point_t& P, std::uint64_t k, const ec_curve_a24_t& A24) {
  ec_point_t Q;
  xMULv2(Q, P, &k, static_cast<int>(std::bit_width(k)), A24);
  return Q;
}

// Q = [q^e]P.
inline ec_point_t mul_pow(const ec_point_t& P, std::uint64_t q, int e, const ec_curve_a24_t& A24) {
  ec_point_t Q = P;
  for (int j = 0; j < e; j++) Q = mul(Q, q, A24);
  return Q;
}

// The order of P is exactly prod q_j^e_j (on the curve A24): infinity after the full product,
// not infinity after dropping one factor of any q_j.
struct prime_power {
  std::uint64_t q;
  int e;
};
inline bool has_order(const ec_point_t& P, const std::vector<prime_power>& order, const ec_curve_a24_t& A24) {
  auto times = [&](ec_point_t T, int skip) {
    for (int j = 0; j < static_cast<int>(order.size()); j++)
      T = mul_pow(T, order[j].q, order[j].e - (j == skip ? 1 : 0), A24);
    return T;
  };
  if (!ec_is_zero(times(P, -1))) return false;
  for (int j = 0; j < static_cast<int>(order.size()); j++)
    if (ec_is_zero(times(P, j))) return false;
  return true;
}

// a*d == b*c: (a : b) and (c : d) are the same projective point (both nonzero).
inline bool proj_equal(const fp2_t& a, const fp2_t& b, const fp2_t& c, const fp2_t& d) {
  fp2_t l, r;
  fp2_mul(l, a, d);
  fp2_mul(r, b, c);
  return fp2_is_equal(l, r) && !(fp2_is_zero(a) && fp2_is_zero(b)) && !(fp2_is_zero(c) && fp2_is_zero(d));
}
inline bool same_point(const ec_point_t& P, const ec_point_t& Q) { return proj_equal(P.x, P.z, Q.x, Q.z); }
inline bool same_a24(const ec_curve_a24_t& E, const ec_curve_a24_t& F) {
  return proj_equal(E.x, E.z, F.x, F.z);
}

// j-invariant of the curve (a24 : c24) = (A + 2C : 4C), through (A : C) = (4 a24 - 2 c24 : c24).
inline fp2_t j_of(const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  fp2_t j;
  ec_j_inv(j, E);
  return j;
}

// Plain value of an element (out of Montgomery form), as "0x<re> 0x<im>" in lower-case hex
// without leading zeros: the format of the known-answer files.
inline std::string hex_of(const fp2_t& a) {
  fp2_t t;
  fp2_frommont(t, a);
  auto part = [](const fp_t& x) {
    std::ostringstream o;
    o << "0x" << std::hex;
    int top = 3;
    while (top > 0 && x.limb[top] == 0) top--;
    o << x.limb[top];
    for (int k = top - 1; k >= 0; k--) {
      o.width(16);
      o.fill('0');
      o << x.limb[k];
    }
    return o.str();
  };
  return part(t.re) + " " + part(t.im);
}

using test::hex_words;
using test::parse_fp2;
using test::read_blocks;
using test::vector_block;

// All the field elements of a line of "re im" pairs.
inline std::vector<fp2_t> parse_fp2_list(const std::string& text) {
  std::istringstream is(text);
  std::vector<fp2_t> v;
  std::string re, im;
  while (is >> re >> im) v.push_back(parse_fp2(re + " " + im));
  return v;
}

// The factorisation of an order "0x..." over the primes 2, 3, 11, 13 (a failed test if another
// factor remains).
inline std::vector<prime_power> parse_order(const std::string& h) {
  std::uint64_t w[4];
  hex_words(h, w);
  std::vector<prime_power> f;
  for (std::uint64_t q : {2, 3, 11, 13}) {
    int e = 0;
    for (;;) {
      // w mod q and w / q, word by word from the top (q < 2^32, so the partial values fit).
      std::uint64_t r = 0, qw[4];
      for (int k = 3; k >= 0; k--) {
        std::uint64_t hi = (r << 32) | (w[k] >> 32);
        const std::uint64_t qh = hi / q;
        r = hi % q;
        std::uint64_t lo = (r << 32) | (w[k] & 0xffffffffu);
        const std::uint64_t ql = lo / q;
        r = lo % q;
        qw[k] = (qh << 32) | ql;
      }
      if (r != 0) break;
      for (int k = 0; k < 4; k++) w[k] = qw[k];
      e++;
    }
    if (e > 0) f.push_back({q, e});
  }
  EXPECT_TRUE(w[0] == 1 && w[1] == 0 && w[2] == 0 && w[3] == 0) << "order " << h << " has another factor";
  return f;
}

// The affine coefficient A/C of the curve (a24 : c24), A/C = (4 a24 - 2 c24)/c24.
inline fp2_t affine_A(const ec_curve_a24_t& A24) {
  ec_curve_t E;
  ec_curve_from_A24(E, A24);
  fp2_inv(E.C);
  fp2_mul(E.A, E.A, E.C);
  return E.A;
}

// The products of Vélu's formulas over the multiples s of P listed in mult, computed directly:
// codomain (a' : a' - d') with a' = a24^l prod (X_s + Z_s)^8, d' = (a24 - c24)^l prod (X_s - Z_s)^8,
// and images (X prod (X X_s - Z Z_s)^2 : Z prod (X Z_s - Z X_s)^2). Shares no code with the
// library's isogeny layer.
struct velu_reference {
  std::vector<ec_point_t> pts;
  ec_curve_a24_t A24;
  std::uint64_t l;

  velu_reference(const ec_point_t& P, const ec_curve_a24_t& curve, std::uint64_t degree,
                 const std::vector<std::uint64_t>& mult)
      : A24(curve), l(degree) {
    for (std::uint64_t s : mult) pts.push_back(mul(P, s, curve));
  }

  ec_curve_a24_t codomain() const {
    fp2_t pp = one(), pm = one(), u = one(), w = one(), e, t;
    for (const ec_point_t& S : pts) {
      fp2_add(t, S.x, S.z);
      fp2_mul(pp, pp, t);
      fp2_sub(t, S.x, S.z);
      fp2_mul(pm, pm, t);
    }
    fp2_sub(e, A24.x, A24.z);
    for (std::uint64_t k = 0; k < l; k++) {
      fp2_mul(u, u, A24.x);
      fp2_mul(w, w, e);
    }
    for (int r = 0; r < 3; r++) {
      fp2_sqr(pp, pp);
      fp2_sqr(pm, pm);
    }
    ec_curve_a24_t B;
    fp2_mul(B.x, u, pp);
    fp2_mul(t, w, pm);
    fp2_sub(B.z, B.x, t);
    return B;
  }

  ec_point_t image(const ec_point_t& Q) const {
    fp2_t num = one(), den = one(), a, b;
    for (const ec_point_t& S : pts) {
      fp2_mul(a, Q.x, S.x);
      fp2_mul(b, Q.z, S.z);
      fp2_sub(a, a, b);
      fp2_mul(num, num, a);
      fp2_mul(a, Q.x, S.z);
      fp2_mul(b, Q.z, S.x);
      fp2_sub(a, a, b);
      fp2_mul(den, den, a);
    }
    fp2_sqr(num, num);
    fp2_sqr(den, den);
    ec_point_t R;
    fp2_mul(R.x, Q.x, num);
    fp2_mul(R.z, Q.z, den);
    return R;
  }
};

// The multiples a square-root kernel set with sizes (sI, sJ, sK) covers: the odd numbers below
// 4 sI sJ and the even numbers 2, 4, ..., 2 sK.
inline std::vector<std::uint64_t> sqrt_multiples(int sI, int sJ, int sK) {
  std::vector<std::uint64_t> m;
  for (std::uint64_t s = 1; s < 4 * static_cast<std::uint64_t>(sI) * sJ; s += 2) m.push_back(s);
  for (int k = 1; k <= sK; k++) m.push_back(2 * static_cast<std::uint64_t>(k));
  return m;
}

// The multiples 1 ... d of a Vélu set.
inline std::vector<std::uint64_t> velu_multiples(std::uint64_t l) {
  std::vector<std::uint64_t> m;
  for (std::uint64_t s = 1; s <= (l - 1) / 2; s++) m.push_back(s);
  return m;
}

}  // namespace iso254::isotest
