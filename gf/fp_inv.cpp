// Inversion in GF(p) by batches of Bernstein-Yang division steps on signed 62-bit limbs.
//
// State: f, g (integers; f = p and g = a at the start) and d, e (residues mod p) with f = d*y and
// g = e*y (mod p) for the fixed y = a / R^2. A batch of n steps is a 2x2 integer matrix T scaled by
// 2^n (entries of magnitude at most 2^n): (f, g) <- T (f, g) / 2^n exactly, (d, e) <- T (d, e) / 2^n
// mod p (adding the multiple of p that clears the low bits). Once g = 0, f = +-gcd(p, a) = +-1, so
// d = +-R^2 / a: the Montgomery form a R maps to a^-1 R without a further product, because e starts
// at R^2 mod p. For a = 0, g stays 0, f stays p and d stays 0, so 0 maps to 0.
//
// Constant time: the "half-delta" steps (delta starts at 1/2; Bernstein-Yang's divstep with the
// case split at delta > 0 moved by one half). For f, g below 2^256, 590 of them always reach g = 0:
// the bound of Wuille's convex-hull analysis of the half-delta steps, machine-checked in Coq by
// O'Connor and Poelstra ("A formal proof of safegcd bounds", 2021). That analysis, run for f = p
// and 0 <= g < p (tests/gf/fp_inv_bound_test.cpp), gives 584. For comparison the original steps
// need floor((49 d + 57) / 17) = 735 for d = 254 bits by Bernstein and Yang's Theorem 11.2 (the
// count behind fiat_p256_divstep_precomp). fp_inv runs 600 = 10 batches of 60 (FP_INV_BATCHES and
// FP_INV_BATCH_STEPS of gf/fp_internal.hpp; steps after g = 0 change nothing: g stays 0, f and d
// stay). A batch is four runs of 15 steps on packed rows (see divsteps_15); every step is the
// same sequence of word operations, every batch the same products; the last batch updates d alone
// and reads the sign of f = +-1 from its low word.
//
// Variable time (public inputs only): the original steps (delta starts at 1), batches of 62 that
// skip runs of zero bits and cancel up to six low bits of g per addition, stopped as soon as g = 0,
// on limb counts that shrink with f and g.
//
// Limb ranges (as in the analysis of the batch updates): f, g and the matrix entries stay within
// (-2^62, 2^62] per limb after a batch, d and e within (-2p, p); the 128-bit accumulators never
// overflow because |u| + |v| <= 2^62 and every limb is below 2^62 in magnitude.
#include <iso254/gf/fp.hpp>

#include "gf/fp_constants.hpp"
#include "gf/fp_internal.hpp"

namespace iso254 {

namespace {

__extension__ typedef __int128 i128;

constexpr std::uint64_t kM62 = ~0ULL >> 2;

// sum v[i] * 2^(62 i); the top limb carries the sign.
struct signed62 {
  std::int64_t v[5];
};

// A batch of n steps: (f, g) <- (u f + v g, q f + r g) / 2^n, entries scaled by 2^(62 - n) so that
// every batch divides by 2^62.
struct transition {
  std::int64_t u, v, q, r;
};

constexpr signed62 to_signed62(const std::uint64_t a[4]) {
  return {{static_cast<std::int64_t>(a[0] & kM62),
           static_cast<std::int64_t>(((a[0] >> 62) | (a[1] << 2)) & kM62),
           static_cast<std::int64_t>(((a[1] >> 60) | (a[2] << 4)) & kM62),
           static_cast<std::int64_t>(((a[2] >> 58) | (a[3] << 6)) & kM62),
           static_cast<std::int64_t>(a[3] >> 56)}};
}

// For limbs in [0, 2^62) and a value below 2^256.
constexpr void from_signed62(std::uint64_t out[4], const signed62& x) {
  const auto w = [&](int i) { return static_cast<std::uint64_t>(x.v[i]); };
  out[0] = w(0) | (w(1) << 62);
  out[1] = (w(1) >> 2) | (w(2) << 60);
  out[2] = (w(2) >> 4) | (w(3) << 58);
  out[3] = (w(3) >> 6) | (w(4) << 56);
}

// p = 2^126 * 3^78 * 13 - 1 = -1 + ((p + 1) / 2^124) * 2^124: limbs (-1, 0, ...), so the reductions
// of d and e negate instead of multiplying in limb 0 and skip limb 1. (p + 1) / 2^124 has the
// words 4 | P2 << 4, P2 >> 60 | P3 << 4, P3 >> 60.
constexpr signed62 modulus62() {
  const std::uint64_t x0 = 4 | (gf_detail::P2 << 4);
  const std::uint64_t x1 = (gf_detail::P2 >> 60) | (gf_detail::P3 << 4);
  const std::uint64_t x2 = gf_detail::P3 >> 60;
  return {{-1, 0, static_cast<std::int64_t>(x0 & kM62),
           static_cast<std::int64_t>(((x0 >> 62) | (x1 << 2)) & kM62),
           static_cast<std::int64_t>((x1 >> 60) | (x2 << 4))}};
}
constexpr signed62 kP62 = modulus62();

// The limbs of p with the carries propagated are the plain 62-bit limbs of p.
consteval bool modulus62_is_p() {
  signed62 x = kP62;
  for (int i = 0; i < 4; ++i) {
    x.v[i + 1] += x.v[i] >> 62;
    x.v[i] &= static_cast<std::int64_t>(kM62);
  }
  const signed62 want = to_signed62(gf_detail::P.data());
  for (int i = 0; i < 5; ++i)
    if (x.v[i] != want.v[i]) return false;
  return true;
}
static_assert(modulus62_is_p(), "the signed 62-bit limbs of p");
static_assert(gf_detail::P0 == ~0ULL, "p = -1 mod 2^62: p^-1 = -1 mod 2^62");

// The step counts (gf/fp_internal.hpp) against the bound for all inputs below 2^256.
constexpr int kSteps = 590;
constexpr int kRun = 15;  // steps per packed run
static_assert(gf_detail::FP_INV_BATCH_STEPS == 4 * kRun && 4 * kRun <= 62,
              "four runs per batch, entries scaled to 2^62");
static_assert(gf_detail::FP_INV_BATCHES * gf_detail::FP_INV_BATCH_STEPS >= kSteps, "fp_inv");

// 15 half-delta steps with a whole row in one word. Scaled by 2^i after step i, the rows are
// (F, u, v) with F = 2^i f and (G, q, r) with G = 2^i g; a step is then the same linear map on all
// three fields: swap (zeta < 0 and bit i of G): F, G <- 2G, G - F; else G <- G + (bit i ? F : 0),
// F <- 2F. The word is F + u 2^30 + v 2^47 mod 2^64 (the row of g likewise), so the map needs no
// field separation and bits 0..14 of the word are those of F or G. Starting from the centred low
// 15 bits (F odd), the fields end in range: |u| + |v| <= 2^15 per row, so |F| < 2^29 except
// F = -2^29 (u = 0, v = 2^15: the row of f doubled from (0, 1); a row (0, -2^15) cannot occur
// because the rows start at (1, 0), (0, 1) and stay independent), and |u|, |v| <= 2^15 fit in 17
// bits. No branch and no index depends on the data.
constexpr int kFieldU = 30, kFieldV = 47;

constexpr std::uint64_t packed_row(std::uint64_t x, int field) {
  const std::uint64_t centred = static_cast<std::uint64_t>(static_cast<std::int64_t>(x << (64 - kRun)) >> (64 - kRun));
  return centred + (1ULL << field);
}

// (u, v) of a packed row: biased, the fields below v are nonnegative and carry nothing into v.
constexpr void unpack_row(std::int64_t& u, std::int64_t& v, std::uint64_t w) {
  w += (1ULL << (kFieldU - 1)) + (1ULL << (kFieldU + 16));
  v = static_cast<std::int64_t>(w) >> kFieldV;
  u = static_cast<std::int64_t>((w >> kFieldU) & 0x1ffff) - (1LL << 16);
}

std::int64_t divsteps_15(std::int64_t zeta, std::uint64_t f, std::uint64_t g, transition& t) {
  std::uint64_t a = packed_row(f, kFieldU), b = packed_row(g, kFieldV);
#if ISO254_GF_BMI2
  std::uint64_t t1, t2, t3;
  std::uint64_t z = static_cast<std::uint64_t>(zeta);
  // Each step leaves G - F and G + F for the next one and ends with the decrement of zeta, whose
  // flags give the sign of zeta to the next step.
  __asm__(
      "movq %[b], %[t1]\n\t"
      "subq %[a], %[t1]\n\t"            // G - F
      "leaq (%[b],%[a]), %[t2]\n\t"     // G + F
      "testq %[z], %[z]\n\t"
      ".irp i, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14\n\t"
      "cmovsq %[t1], %[t2]\n\t"         // the addend's sign: minus when zeta < 0
      "rorxq $(\\i + 1), %[b], %[t1]\n\t"  // bit i of G to the sign
      "andnq %[ones], %[z], %[t3]\n\t"  // -zeta - 1
      "andq %[z], %[t1]\n\t"            // sign: swap
      "cmovsq %[b], %[a]\n\t"           // swap: F <- G, zeta <- -zeta - 1
      "cmovsq %[t3], %[z]\n\t"
      "btq $\\i, %[b]\n\t"
      "cmovcq %[t2], %[b]\n\t"          // bit i set: add
      "addq %[a], %[a]\n\t"
      "movq %[b], %[t1]\n\t"
      "subq %[a], %[t1]\n\t"
      "leaq (%[b],%[a]), %[t2]\n\t"
      "decq %[z]\n\t"
      ".endr"
      : [a] "+r"(a), [b] "+r"(b), [z] "+r"(z), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3)
      : [ones] "r"(~0ULL)
      : "cc");
  zeta = static_cast<std::int64_t>(z);
#else
  for (int i = 0; i < kRun; ++i) {
    // c1: zeta < 0; c2: bit i of G.
    const std::uint64_t c1 = gf_detail::value_barrier(static_cast<std::uint64_t>(zeta >> 63));
    const std::uint64_t c2 = gf_detail::value_barrier(0 - ((b >> i) & 1));
    b += ((a ^ c1) - c1) & c2;
    const std::uint64_t swap = c1 & c2;
    zeta = static_cast<std::int64_t>((static_cast<std::uint64_t>(zeta) ^ swap) - 1);
    a += b & swap;  // F + (G - F) = G on a swap
    a <<= 1;
  }
#endif
  unpack_row(t.u, t.v, a);
  unpack_row(t.q, t.r, b);
  return zeta;
}

// 60 half-delta steps as four runs of 15: the low words of f and g before run j come from the
// product of the previous matrices (bits 15 j..61 of u f + v g are exact for f, g known mod 2^62,
// at least the 15 that run 3 reads), and the product of the four, times 2^2, is the batch scaled by 2^62.
std::int64_t divsteps_60(std::int64_t zeta, std::uint64_t f, std::uint64_t g, transition& t) {
  const auto w = [](std::int64_t x) { return static_cast<std::uint64_t>(x); };
  zeta = divsteps_15(zeta, f, g, t);
  for (int j = 1; j < 4; ++j) {
    transition s;
    zeta = divsteps_15(zeta, (w(t.u) * f + w(t.v) * g) >> (kRun * j), (w(t.q) * f + w(t.r) * g) >> (kRun * j), s);
    t = {s.u * t.u + s.v * t.q, s.u * t.v + s.v * t.r, s.q * t.u + s.r * t.q, s.q * t.v + s.r * t.r};
  }
  t = {t.u * 4, t.v * 4, t.q * 4, t.r * 4};
  return zeta;
}

// Up to 62 original steps (eta = -delta), skipping zero runs; variable time.
std::int64_t divsteps_62_vartime(std::int64_t eta, std::uint64_t f, std::uint64_t g, transition& t) {
  std::uint64_t u = 1, v = 0, q = 0, r = 1;
  int i = 62;
  for (;;) {
    const int zeros = __builtin_ctzll(g | (~0ULL << i));  // at most i
    g >>= zeros;
    u <<= zeros;
    v <<= zeros;
    eta -= zeros;
    i -= zeros;
    if (i == 0) break;  // vartime: public input
    std::uint64_t w;
    int limit;
    if (eta < 0) {  // vartime: public input
      eta = -eta;
      const std::uint64_t tf = f, tu = u, tv = v;
      f = g;
      g = 0 - tf;
      u = q;
      q = 0 - tu;
      v = r;
      r = 0 - tv;
      // Cancel up to six low bits of g (f * (f^2 - 2) = -1/f mod 64), at most eta + 1 and i.
      limit = static_cast<int>(eta) + 1 > i ? i : static_cast<int>(eta) + 1;
      const std::uint64_t m = (~0ULL >> (64 - limit)) & 63U;
      w = (f * g * (f * f - 2)) & m;
    } else {
      // Up to four bits: f + (((f + 1) & 4) << 1) = 1/f mod 16.
      limit = static_cast<int>(eta) + 1 > i ? i : static_cast<int>(eta) + 1;
      const std::uint64_t m = (~0ULL >> (64 - limit)) & 15U;
      w = f + (((f + 1) & 4) << 1);
      w = (0 - w * g) & m;
    }
    g += f * w;
    q += u * w;
    r += v * w;
  }
  t = {static_cast<std::int64_t>(u), static_cast<std::int64_t>(v), static_cast<std::int64_t>(q),
       static_cast<std::int64_t>(r)};
  return eta;
}

// (d, e) <- T (d, e) / 2^62 mod p, in (-2p, p) again; d alone without kWithE (the last batch).
template <bool kWithE = true>
[[gnu::always_inline]] inline void update_de(signed62& d, signed62& e, const transition& t) {
  const std::int64_t u = t.u, v = t.v, q = t.q, r = t.r;
  // Add p times u, q (if d < 0) and v, r (if e < 0) so that the result stays above -2p.
  const std::int64_t sd = d.v[4] >> 63, se = e.v[4] >> 63;
  std::int64_t md = (u & sd) + (v & se);
  std::int64_t me = (q & sd) + (r & se);
  i128 cd = static_cast<i128>(u) * d.v[0] + static_cast<i128>(v) * e.v[0];
  i128 ce = kWithE ? static_cast<i128>(q) * d.v[0] + static_cast<i128>(r) * e.v[0] : 0;
  // Choose md, me so that the low 62 bits of cd + p md vanish: p^-1 = -1 mod 2^62.
  md -= static_cast<std::int64_t>((static_cast<std::uint64_t>(md) - static_cast<std::uint64_t>(cd)) & kM62);
  me -= static_cast<std::int64_t>((static_cast<std::uint64_t>(me) - static_cast<std::uint64_t>(ce)) & kM62);
  cd += static_cast<i128>(kP62.v[0]) * md;
  ce += static_cast<i128>(kP62.v[0]) * me;
  cd >>= 62;
  ce >>= 62;
  for (int i = 1; i < 5; ++i) {
    cd += static_cast<i128>(u) * d.v[i] + static_cast<i128>(v) * e.v[i];
    if (kWithE) ce += static_cast<i128>(q) * d.v[i] + static_cast<i128>(r) * e.v[i];
    if (kP62.v[i] != 0) {  // a constant limb of p
      cd += static_cast<i128>(kP62.v[i]) * md;
      if (kWithE) ce += static_cast<i128>(kP62.v[i]) * me;
    }
    d.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cd) & kM62);
    if (kWithE) e.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(ce) & kM62);
    cd >>= 62;
    ce >>= 62;
  }
  d.v[4] = static_cast<std::int64_t>(cd);
  if (kWithE) e.v[4] = static_cast<std::int64_t>(ce);
}

// (f, g) <- T (f, g) / 2^62 (exact) on the low len limbs.
template <bool kVartime>
[[gnu::always_inline]] inline void update_fg(signed62& f, signed62& g, const transition& t, int len) {
  if constexpr (!kVartime) len = 5;
  const std::int64_t u = t.u, v = t.v, q = t.q, r = t.r;
  i128 cf = static_cast<i128>(u) * f.v[0] + static_cast<i128>(v) * g.v[0];
  i128 cg = static_cast<i128>(q) * f.v[0] + static_cast<i128>(r) * g.v[0];
  cf >>= 62;
  cg >>= 62;
  for (int i = 1; i < len; ++i) {
    cf += static_cast<i128>(u) * f.v[i] + static_cast<i128>(v) * g.v[i];
    cg += static_cast<i128>(q) * f.v[i] + static_cast<i128>(r) * g.v[i];
    f.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cf) & kM62);
    g.v[i - 1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(cg) & kM62);
    cf >>= 62;
    cg >>= 62;
  }
  f.v[len - 1] = static_cast<std::int64_t>(cf);
  g.v[len - 1] = static_cast<std::int64_t>(cg);
}

// d in (-2p, p) -> d * sign(f) in [0, p), limbs in [0, 2^62); f_top is the top limb of f = +-1.
void normalize(signed62& d, std::int64_t f_top) {
  std::int64_t* x = d.v;
  std::int64_t add = x[4] >> 63;  // d < 0: add p, now in (-p, p)
  for (int i = 0; i < 5; ++i) x[i] += kP62.v[i] & add;
  const std::int64_t neg = f_top >> 63;
  for (int i = 0; i < 5; ++i) x[i] = (x[i] ^ neg) - neg;
  for (int i = 0; i < 4; ++i) {
    x[i + 1] += x[i] >> 62;
    x[i] &= static_cast<std::int64_t>(kM62);
  }
  add = x[4] >> 63;  // still negative: add p, now in [0, p)
  for (int i = 0; i < 5; ++i) x[i] += kP62.v[i] & add;
  for (int i = 0; i < 4; ++i) {
    x[i + 1] += x[i] >> 62;
    x[i] &= static_cast<std::int64_t>(kM62);
  }
}

struct inverse_state {
  signed62 d, e, f, g;
  explicit inverse_state(const fp_t& a)
      : d{{0, 0, 0, 0, 0}}, e(to_signed62(gf_detail::R2_MOD_P.data())), f(kP62), g(to_signed62(a.limb)) {}

  void finish(fp_t& out, std::int64_t f_top) {
    normalize(d, f_top);
    from_signed62(out.limb, d);
  }
};

}  // namespace

void fp_inv(fp_t& a) {
  ISO254_VERIFY_FP("fp_inv", a);
  inverse_state s(a);
  std::int64_t zeta = -1;  // delta = 1/2
  transition t;
  for (int i = 0; i < gf_detail::FP_INV_BATCHES - 1; ++i) {
    zeta = divsteps_60(zeta, static_cast<std::uint64_t>(s.f.v[0]), static_cast<std::uint64_t>(s.g.v[0]), t);
    // f and g first: the next batch needs only them, so it can start while d and e are updated.
    update_fg<false>(s.f, s.g, t, 5);
    update_de(s.d, s.e, t);
  }
  divsteps_60(zeta, static_cast<std::uint64_t>(s.f.v[0]), static_cast<std::uint64_t>(s.g.v[0]), t);
  update_de<false>(s.d, s.e, t);
  // Now u f + v g = 2^62 f' with f' = +-1 (g = 0 before the last step): bit 63 of its low word,
  // with f mod 2^64 from the two low limbs, is the sign of f'.
  const auto w = [](std::int64_t x) { return static_cast<std::uint64_t>(x); };
  const std::uint64_t low = w(t.u) * (w(s.f.v[0]) | (w(s.f.v[1]) << 62)) + w(t.v) * (w(s.g.v[0]) | (w(s.g.v[1]) << 62));
  s.finish(a, static_cast<std::int64_t>(low));
}

void fp_inv_vartime(fp_t& a) {
  ISO254_VERIFY_FP("fp_inv_vartime", a);
  inverse_state s(a);
  std::int64_t eta = -1;  // delta = 1
  int len = 5;
  for (;;) {
    transition t;
    eta = divsteps_62_vartime(eta, static_cast<std::uint64_t>(s.f.v[0]), static_cast<std::uint64_t>(s.g.v[0]), t);
    update_de(s.d, s.e, t);
    update_fg<true>(s.f, s.g, t, len);
    std::int64_t any = 0;
    for (int j = 0; j < len; ++j) any |= s.g.v[j];
    if (any == 0) break;  // vartime: public input
    // Drop the top limb while those of f and g are both 0 or -1, folding its sign below.
    const std::int64_t fn = s.f.v[len - 1], gn = s.g.v[len - 1];
    if (len > 1 && ((fn ^ (fn >> 63)) | (gn ^ (gn >> 63))) == 0) {  // vartime: public input
      s.f.v[len - 2] = static_cast<std::int64_t>(static_cast<std::uint64_t>(s.f.v[len - 2]) |
                                                 (static_cast<std::uint64_t>(fn) << 62));
      s.g.v[len - 2] = static_cast<std::int64_t>(static_cast<std::uint64_t>(s.g.v[len - 2]) |
                                                 (static_cast<std::uint64_t>(gn) << 62));
      --len;
    }
  }
  s.finish(a, s.f.v[len - 1]);
}

}  // namespace iso254
