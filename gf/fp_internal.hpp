// gf/fp_internal.hpp (internal): the lazy GF(p) forms of the exponentiation chains.
#pragma once

#include <iso254/gf/fp2.hpp>

namespace iso254::gf_detail {

// ---- lazy forms -------------------------------------------------------------------------------
//
// fp_lazy_t: a Montgomery form below 2p, not necessarily below p (x and x + p stand for the same
// element). Such values live only inside the exponentiation chains of gf/fp.cpp (and the tests of
// these routines); no public fp_t ever holds one. Products of factors below 2p come out below 2p
// without the final subtraction, because 4p < 2^256 (the core's mul_lazy states the bound), so a
// chain of them needs one full reduction, at its end (fp_from_lazy or a reduced product), and
// that gives bit for bit the fully reduced chain's result. Constant time, like the core.
struct fp_lazy_t {
  std::uint64_t limb[4];
};

// a < 2p as integers (for the checked mode; variable time).
inline bool below_2p(const fp_lazy_t& a) {
  // 2p = p shifted left by one bit (p < 2^254).
  constexpr std::uint64_t T0 = P0 << 1, T1 = (P1 << 1) | (P0 >> 63), T2 = (P2 << 1) | (P1 >> 63),
                          T3 = (P3 << 1) | (P2 >> 63);
  static_assert(P3 < (1ULL << 62), "2p fits in four limbs");
  if (a.limb[3] != T3) return a.limb[3] < T3;
  if (a.limb[2] != T2) return a.limb[2] < T2;
  if (a.limb[1] != T1) return a.limb[1] < T1;
  return a.limb[0] < T0;
}

#define ISO254_VERIFY_LAZY(fn, a) \
  ISO254_VERIFY_CHECK(::iso254::gf_detail::below_2p(a), "lazy fp input not below 2p in " fn)

// Every fp_t (below p) is a lazy value.
inline fp_lazy_t fp_to_lazy(const fp_t& a) { return {{a.limb[0], a.limb[1], a.limb[2], a.limb[3]}}; }

// c = a*b, below 2p (a, b below 2p).
inline void fp_mul_lazy(fp_lazy_t& c, const fp_lazy_t& a, const fp_lazy_t& b) {
  ISO254_VERIFY_LAZY("fp_mul_lazy", a);
  ISO254_VERIFY_LAZY("fp_mul_lazy", b);
  lumo_core::mul_lazy(c.limb, a.limb, b.limb);
}

// c = a^2, below 2p (a below 2p).
inline void fp_sqr_lazy(fp_lazy_t& c, const fp_lazy_t& a) {
  ISO254_VERIFY_LAZY("fp_sqr_lazy", a);
  lumo_core::square_lazy(c.limb, a.limb);
}

// x = x^(2^n), below 2p, by n >= 1 squarings (x below 2p).
inline void fp_sqr_n_lazy(fp_lazy_t& x, unsigned n) {
  ISO254_VERIFY_LAZY("fp_sqr_n_lazy", x);
  ISO254_VERIFY_CHECK(n >= 1, "fp_sqr_n_lazy needs n >= 1");
  lumo_core::square_n_lazy(x.limb, n);
}

// c = a*b, fully reduced (a, b below 2p): the chain's last product.
inline void fp_mul_reduced(fp_t& c, const fp_lazy_t& a, const fp_lazy_t& b) {
  ISO254_VERIFY_LAZY("fp_mul_reduced", a);
  ISO254_VERIFY_LAZY("fp_mul_reduced", b);
  lumo_core::mul(c.limb, a.limb, b.limb);
}

// c = a fully reduced: a - p if a >= p, else a (a below 2p), by mask.
inline void fp_from_lazy(fp_t& c, const fp_lazy_t& a) {
  ISO254_VERIFY_LAZY("fp_from_lazy", a);
  reduce_once(c.limb, a.limb[0], a.limb[1], a.limb[2], a.limb[3]);
}

// c = a^((p - 3)/4), below 2p: the addition chain of fp_exp3div4 on lazy products (a below 2p).
void fp_exp3div4_lazy(fp_lazy_t& c, const fp_lazy_t& a);

// The half-delta steps of the constant-time inversion (gf/fp_inv.cpp): fp_inv runs
// FP_INV_BATCHES batches of FP_INV_BATCH_STEPS. Every input reaches g = 0 within them, and so its
// inverse, when they reach the bound of the analysis the file cites (tests/gf/fp_inv_bound_test.cpp
// derives it for p).
inline constexpr int FP_INV_BATCH_STEPS = 60;
inline constexpr int FP_INV_BATCHES = 10;

}  // namespace iso254::gf_detail
