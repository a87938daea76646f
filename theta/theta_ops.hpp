// theta/theta_ops.hpp (internal): the four-coordinate operations of the theta layer.
#pragma once

#include <cstring>

#include <iso254/gf/fp2.hpp>
#include <iso254/theta/theta.hpp>

namespace iso254::theta_detail {

// out = H(in): (a + b + c + d, a - b + c - d, a + b - c - d, a - b - c + d). 8a.
inline void hadamard(theta_point_t& out, const theta_point_t& in) {
  fp2_t s0, s1, d0, d1;
  fp2_add(s0, in.c[0], in.c[1]);
  fp2_sub(d0, in.c[0], in.c[1]);
  fp2_add(s1, in.c[2], in.c[3]);
  fp2_sub(d1, in.c[2], in.c[3]);
  fp2_add(out.c[0], s0, s1);
  fp2_add(out.c[1], d0, d1);
  fp2_sub(out.c[2], s0, s1);
  fp2_sub(out.c[3], d0, d1);
}

// out = in * k coordinate by coordinate. 4M.
inline void scale(theta_point_t& out, const theta_point_t& in, const theta_point_t& k) {
  for (int i = 0; i < 4; i++) fp2_mul(out.c[i], in.c[i], k.c[i]);
}

// out = H(S(in)). 4S + 8a.
inline void hadamard_squares(theta_point_t& out, const theta_point_t& in) {
  theta_point_t s;
  for (int i = 0; i < 4; i++) fp2_sqr(s.c[i], in.c[i]);
  hadamard(out, s);
}

// k = a projective inverse of t: (t1 t2 t3, t0 t2 t3, t0 t1 t3, t0 t1 t2). 8M.
inline void inverse4(theta_point_t& k, const theta_point_t& t) {
  fp2_t t01, t23;
  fp2_mul(t01, t.c[0], t.c[1]);
  fp2_mul(t23, t.c[2], t.c[3]);
  theta_point_t r;
  fp2_mul(r.c[0], t.c[1], t23);
  fp2_mul(r.c[1], t.c[0], t23);
  fp2_mul(r.c[2], t.c[3], t01);
  fp2_mul(r.c[3], t.c[2], t01);
  k = r;
}

// record = zero unless keep is all ones, by a mask over its words (a refusal that only the
// returned flag tells).
template <class T>
void clear_unless(T& record, std::uint64_t keep) {
  static_assert(sizeof(T) % sizeof(std::uint64_t) == 0, "a record of whole words");
  std::uint64_t words[sizeof(T) / sizeof(std::uint64_t)];
  std::memcpy(words, &record, sizeof record);
  keep = gf_detail::value_barrier(keep);
  for (auto& w : words) w &= keep;
  std::memcpy(&record, words, sizeof record);
}

// All ones if some coordinate of t is zero.
std::uint64_t any_zero_mask(const theta_point_t& t);

// index = the first vanishing even theta constant of t (theta.hpp's order), 0 if none; returns all
// ones if one vanishes. Constant time.
std::uint64_t vanishing_even_constant(int& index, const theta_point_t& t);

// r = a square root of a square a (a non-square gives a meaningless value), by a fixed sequence
// over GF(p): s = sqrt(a0^2 + a1^2), then x0 = sqrt((a0 + s)/2) or sqrt((a0 - s)/2), whichever is a
// non-zero square, and r = x0 + i a1/(2 x0), 1/x0 coming with x0 from the same exponentiation; a
// real a0 that is not a square in GF(p) gives i sqrt(-a0). Four fp_exp3div4 (addition chains),
// choices by masks. Constant time.
void fp2_sqrt_ct(fp2_t& r, const fp2_t& a);

}  // namespace iso254::theta_detail
