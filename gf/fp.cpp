#include <iso254/gf/fp.hpp>

#include <array>

#include "gf/fp_constants.hpp"
#include "gf/fp_internal.hpp"

#if ISO254_GF_BMI2
#include "gf/cpu_check.hpp"
#endif

namespace iso254 {

const fp_t p = {{gf_detail::P0, gf_detail::P1, gf_detail::P2, gf_detail::P3}};

#if ISO254_GF_BMI2
namespace {
// The bmi2 core runs MULX/ADCX/ADOX: on a CPU without them, stop at start with one line rather
// than SIGILL at the first product. This unit defines p, fp_tomont and fp_mont_setone, which every
// program on the library links, so the check is in every program; 101 is the first priority open
// to programs, so it runs before their own start-up code (which may already multiply).
__attribute__((constructor(101))) void check_cpu_runs_bmi2_core() {
  gf_detail::exit_unless_cpu_runs_bmi2_core();
}
}  // namespace
#endif

void fp_mont_setone(fp_t& x) { fiat_p256_set_one(x.limb); }

void fp_set_small(fp_t& x, std::uint64_t v) {
  fp_set(x, v);
  fp_tomont(x, x);
}

void fp_tomont(fp_t& c, const fp_t& a) { fiat_p256_to_montgomery(c.limb, a.limb); }

void fp_frommont(fp_t& c, const fp_t& a) { fiat_p256_from_montgomery(c.limb, a.limb); }

// ---- exponentiation by (p - 3)/4 ------------------------------------------------------------
//
// (p - 3)/4 = 2^124 * 3^78 * 13 - 1 = (3^78 * 13 - 1) * 2^124 + (2^124 - 1): 124 low ones under a
// 128-bit high part h. The run of ones is a^(2^124 - 1), built from the chain
// z_k = a^(2^k - 1), z_(j+k) = z_j^(2^k) * z_k over k = 1, 2, 3, 6, 12, 24, 30, 31, 62, 124
// (123 squarings, 9 multiplications). Then a^e = (a^(2^124))^h * z_124 with a^(2^124) = z_124 * a,
// and the power by h uses left-to-right sliding windows over odd powers. The window plan is
// computed at compile time from the exponent; the run depends only on the exponent, never on the
// base.
namespace {

constexpr int kLowOnes = 124;
constexpr int kWindow = 4;
constexpr int kTable = 1 << (kWindow - 1);  // odd powers b^1, b^3, ..., b^(2^W - 1)
constexpr std::uint8_t kNone = 0xff;

consteval bool low_bits_are_ones() {
  if (gf_detail::EXP_3DIV4[0] != ~0ULL) return false;
  return (gf_detail::EXP_3DIV4[1] & ((1ULL << (kLowOnes - 64)) - 1)) == (1ULL << (kLowOnes - 64)) - 1;
}
static_assert(low_bits_are_ones(), "(p - 3)/4 ends in 124 ones");

struct ExpStep {
  std::uint16_t sq;
  std::uint8_t idx;
};

// Bit i of the high part h = ((p - 3)/4) >> 124.
constexpr int exp_bit(int i) {
  const int j = i + kLowOnes;
  if (j >= 256) return 0;
  return static_cast<int>((gf_detail::EXP_3DIV4[static_cast<unsigned>(j) / 64] >> (j % 64)) & 1);
}

constexpr int exp_top_bit() {
  for (int i = 255 - kLowOnes; i >= 0; --i)
    if (exp_bit(i)) return i;
  return -1;
}

// Lowest position j in [i - W + 1, i] with bit j set (bit i is set), and the window value.
constexpr int window_end(int i) {
  int j = i - kWindow + 1;
  if (j < 0) j = 0;
  while (!exp_bit(j)) ++j;
  return j;
}

constexpr int window_value(int i, int j) {
  int v = 0;
  for (int k = i; k >= j; --k) v = 2 * v + exp_bit(k);
  return v;
}

// Walks the plan; with out == nullptr it only counts steps.
template <std::size_t N>
constexpr int exp_plan(std::array<ExpStep, N>* out, int* first_idx) {
  int n = 0;
  int i = exp_top_bit();
  int j = window_end(i);
  *first_idx = window_value(i, j) / 2;
  i = j - 1;
  int sq = 0;
  while (i >= 0) {
    if (!exp_bit(i)) {
      ++sq;
      --i;
      continue;
    }
    j = window_end(i);
    sq += i - j + 1;
    if (out) (*out)[static_cast<std::size_t>(n)] = {static_cast<std::uint16_t>(sq),
                                                    static_cast<std::uint8_t>(window_value(i, j) / 2)};
    ++n;
    sq = 0;
    i = j - 1;
  }
  if (sq > 0) {
    if (out) (*out)[static_cast<std::size_t>(n)] = {static_cast<std::uint16_t>(sq), kNone};
    ++n;
  }
  return n;
}

consteval int exp_plan_size() {
  int first = 0;
  return exp_plan<1>(nullptr, &first);
}

struct ExpPlan {
  int first;
  std::array<ExpStep, static_cast<std::size_t>(exp_plan_size())> steps;
};

consteval ExpPlan make_exp_plan() {
  ExpPlan plan{};
  exp_plan(&plan.steps, &plan.first);
  return plan;
}

constexpr ExpPlan kExpPlan = make_exp_plan();

// The chain for 2^124 - 1: step k takes z_(from) to z_(from + add) = z_from^(2^add) * z_add.
struct OnesStep {
  std::uint8_t from, add;
};
constexpr OnesStep kOnes[] = {{1, 1}, {2, 1}, {3, 3}, {6, 6}, {12, 12}, {24, 6}, {30, 1}, {31, 31}, {62, 62}};

consteval bool ones_chain_ok() {
  int have = 1;  // z_1 = a
  bool known[kLowOnes + 1] = {};
  known[1] = true;
  for (const OnesStep& s : kOnes) {
    if (s.from != have || !known[s.add]) return false;
    have = s.from + s.add;
    if (have > kLowOnes) return false;
    known[have] = true;
  }
  return have == kLowOnes;
}
static_assert(ones_chain_ok(), "the chain reaches 2^124 - 1");

consteval int plan_squarings() {
  int s = kLowOnes - 1 + 1;  // the chain, and b^2 for the table
  for (const ExpStep& st : kExpPlan.steps) s += st.sq;
  return s;
}

consteval int plan_multiplications() {
  int m = static_cast<int>(sizeof kOnes / sizeof kOnes[0]) + 2 + (kTable - 1);  // chain, b, final, table
  for (const ExpStep& st : kExpPlan.steps) m += st.idx != kNone;
  return m;
}

consteval bool every_step_squares() {
  for (const ExpStep& st : kExpPlan.steps)
    if (st.sq == 0) return false;
  return true;
}
static_assert(every_step_squares(), "runs of squarings are never empty (square_n_lazy needs n >= 1)");
static_assert(plan_squarings() <= 251, "one squaring per exponent bit");
static_assert(plan_multiplications() <= 44, "a few dozen multiplications");

using gf_detail::fp_lazy_t;

// The chain runs on lazy products below 2p (gf/fp_internal.hpp); one full reduction at its end
// gives the bits of the chain on fully reduced products. The locals are 32-byte aligned, so that no
// element straddles two cache lines (a split load after a split store adds about 12 cycles to a
// dependent product).
void exp3div4_chain(fp_lazy_t& c, const fp_lazy_t& a) {
  // z[k] holds a^(2^k - 1) for the lengths the chain reuses (1, 3, 6, 12, 31, 62, ...).
  alignas(32) fp_lazy_t z[kLowOnes + 1];
  z[1] = a;
  alignas(32) fp_lazy_t x = a;
  for (const OnesStep& s : kOnes) {
    gf_detail::fp_sqr_n_lazy(x, s.add);
    gf_detail::fp_mul_lazy(x, x, z[s.add]);
    z[s.from + s.add] = x;
  }
  // x = a^(2^124 - 1); b = a^(2^124).
  alignas(32) const fp_lazy_t ones = x;
  alignas(32) fp_lazy_t table[kTable];
  alignas(32) fp_lazy_t b2;
  gf_detail::fp_mul_lazy(table[0], ones, a);
  gf_detail::fp_sqr_lazy(b2, table[0]);
  for (int k = 1; k < kTable; ++k) gf_detail::fp_mul_lazy(table[k], table[k - 1], b2);
  x = table[kExpPlan.first];
  for (const ExpStep& st : kExpPlan.steps) {
    gf_detail::fp_sqr_n_lazy(x, st.sq);
    if (st.idx != kNone) gf_detail::fp_mul_lazy(x, x, table[st.idx]);  // public exponent digit
  }
  gf_detail::fp_mul_lazy(c, x, ones);
}

}  // namespace

namespace gf_detail {

void fp_exp3div4_lazy(fp_lazy_t& c, const fp_lazy_t& a) { exp3div4_chain(c, a); }

}  // namespace gf_detail

void fp_exp3div4(fp_t& c, const fp_t& a) {
  ISO254_VERIFY_FP("fp_exp3div4", a);
  fp_lazy_t t;
  exp3div4_chain(t, gf_detail::fp_to_lazy(a));
  gf_detail::fp_from_lazy(c, t);
}

// a^((p-1)/2) = 1, from the chain value t = a^((p-3)/4) as t^2 * a.
bool fp_is_square(const fp_t& a) {
  ISO254_VERIFY_FP("fp_is_square", a);
  alignas(32) const fp_lazy_t x = gf_detail::fp_to_lazy(a);
  alignas(32) fp_lazy_t t;
  exp3div4_chain(t, x);
  gf_detail::fp_sqr_lazy(t, t);
  gf_detail::fp_mul_lazy(t, t, x);
  fp_t plain;
  fiat_p256_from_montgomery(plain.limb, t.limb);  // any pattern below 2^256; reduced result
  const std::uint64_t w = (plain.limb[0] ^ 1) | plain.limb[1] | plain.limb[2] | plain.limb[3];
  return static_cast<bool>(1 - ((w | (0 - w)) >> 63));
}

// a = a^((p+1)/4) = a^((p-3)/4) * a.
void fp_sqrt(fp_t& a) {
  ISO254_VERIFY_FP("fp_sqrt", a);
  alignas(32) const fp_lazy_t x = gf_detail::fp_to_lazy(a);
  alignas(32) fp_lazy_t t;
  exp3div4_chain(t, x);
  gf_detail::fp_mul_reduced(a, t, x);
}

// ---- word routines --------------------------------------------------------------------------

void MUL(std::uint64_t c[2], std::uint64_t a, std::uint64_t b) {
  const gf_detail::u128 t = static_cast<gf_detail::u128>(a) * b;
  c[0] = static_cast<std::uint64_t>(t);
  c[1] = static_cast<std::uint64_t>(t >> 64);
}

// Both shifts move whole words by q = shift / 64 and bits by r = shift % 64; word i of the result
// takes its bits from the source words i + q and i + q + 1 (right) or i - q and i - q - 1 (left),
// which are 0 outside x. Branches on shift and nwords only (public).

std::uint64_t mp_shiftr(std::uint64_t* x, unsigned shift, unsigned nwords) {
  if (nwords == 0) return 0;
  const std::uint64_t bit = x[0] & 1;
  const unsigned q = shift / 64 < nwords ? shift / 64 : nwords, r = shift % 64;
  // Ascending: word i reads only words at or above i, which are still unshifted.
  for (unsigned i = 0; i < nwords; ++i) {
    const std::uint64_t lo = q < nwords - i ? x[i + q] : 0;
    const std::uint64_t hi = q + 1 < nwords - i ? x[i + q + 1] : 0;
    x[i] = r == 0 ? lo : (lo >> r) | (hi << (64 - r));
  }
  return bit;
}

void mp_shiftl(std::uint64_t* x, unsigned shift, unsigned nwords) {
  const unsigned q = shift / 64 < nwords ? shift / 64 : nwords, r = shift % 64;
  // Descending: word i reads only words at or below i, which are still unshifted.
  for (unsigned i = nwords; i-- > 0;) {
    const std::uint64_t hi = i >= q ? x[i - q] : 0;
    const std::uint64_t lo = i >= q + 1 ? x[i - q - 1] : 0;
    x[i] = r == 0 ? hi : (hi << r) | (lo >> (64 - r));
  }
}

}  // namespace iso254
