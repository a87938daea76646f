#include "gf/fp.hpp"

#include <array>
#include <cassert>

#include "gf/fp_constants.hpp"

namespace iso254 {

const fp_t p = {{gf_detail::P0, gf_detail::P1, gf_detail::P2, gf_detail::P3}};

void fp_mont_setone(fp_t& x) { fiat_p256_set_one(x.limb); }

void fp_tomont(fp_t& c, const fp_t& a) { fiat_p256_to_montgomery(c.limb, a.limb); }

void fp_frommont(fp_t& c, const fp_t& a) { fiat_p256_from_montgomery(c.limb, a.limb); }

// ---- exponentiation by (p - 3)/4 ------------------------------------------------------------
//
// Left-to-right sliding windows over the public exponent. The window plan is computed at compile
// time from the exponent table: each step squares `sq` times and then multiplies by the odd
// power a^(2*idx + 1) from a table (idx = NONE: squarings only). The run depends only on the
// exponent, never on the base.
namespace {

constexpr int kWindow = 5;
constexpr int kTable = 1 << (kWindow - 1);  // odd powers a^1, a^3, ..., a^(2^W - 1)
constexpr std::uint8_t kNone = 0xff;

struct ExpStep {
  std::uint16_t sq;
  std::uint8_t idx;
};

constexpr int exp_bit(int i) {
  return static_cast<int>((gf_consts::EXP_3DIV4[static_cast<unsigned>(i) / 64] >> (i % 64)) & 1);
}

constexpr int exp_top_bit() {
  for (int i = 255; i >= 0; --i)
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

consteval int plan_squarings() {
  int s = 1;  // a^2 for the table
  for (const ExpStep& st : kExpPlan.steps) s += st.sq;
  return s;
}

consteval int plan_multiplications() {
  int m = kTable - 1;  // table a^3 .. a^(2^W - 1)
  for (const ExpStep& st : kExpPlan.steps) m += st.idx != kNone;
  return m;
}

static_assert(plan_squarings() <= 252, "one squaring per exponent bit below the first window, plus a^2");
static_assert(plan_multiplications() < 64, "the window plan needs a few dozen multiplications");

}  // namespace

void fp_exp3div4(fp_t& c, const fp_t& a) {
  fp_t table[kTable];
  fp_t a2;
  table[0] = a;
  fp_sqr(a2, a);
  for (int k = 1; k < kTable; ++k) fp_mul(table[k], table[k - 1], a2);
  fp_t x = table[kExpPlan.first];
  for (const ExpStep& st : kExpPlan.steps) {
    for (unsigned s = 0; s < st.sq; ++s) fp_sqr(x, x);
    if (st.idx != kNone) fp_mul(x, x, table[st.idx]);  // public exponent digit
  }
  c = x;
}

void fp_inv(fp_t& a) {
  fp_t t;
  fp_exp3div4(t, a);
  fp_sqr(t, t);
  fp_sqr(t, t);
  fp_mul(a, t, a);
}

bool fp_is_square(const fp_t& a) {
  fp_t t;
  fp_exp3div4(t, a);
  fp_sqr(t, t);
  fp_mul(t, t, a);
  fp_frommont(t, t);
  const std::uint64_t w = (t.limb[0] ^ 1) | t.limb[1] | t.limb[2] | t.limb[3];
  return static_cast<bool>(1 - ((w | (0 - w)) >> 63));
}

void fp_sqrt(fp_t& a) {
  fp_t t;
  fp_exp3div4(t, a);
  fp_mul(a, t, a);
}

// ---- word routines --------------------------------------------------------------------------

void MUL(std::uint64_t c[2], std::uint64_t a, std::uint64_t b) {
  const gf_detail::u128 t = static_cast<gf_detail::u128>(a) * b;
  c[0] = static_cast<std::uint64_t>(t);
  c[1] = static_cast<std::uint64_t>(t >> 64);
}

std::uint64_t mp_shiftr(std::uint64_t* x, unsigned shift, unsigned nwords) {
  assert(shift < 64 && nwords >= 1);
  const std::uint64_t bit = x[0] & 1;
  if (shift == 0) return bit;  // shift is public
  for (unsigned i = 0; i + 1 < nwords; ++i) x[i] = (x[i] >> shift) | (x[i + 1] << (64 - shift));
  x[nwords - 1] >>= shift;
  return bit;
}

void mp_shiftl(std::uint64_t* x, unsigned shift, unsigned nwords) {
  assert(shift < 64 && nwords >= 1);
  if (shift == 0) return;  // shift is public
  for (unsigned i = nwords - 1; i > 0; --i) x[i] = (x[i] << shift) | (x[i - 1] >> (64 - shift));
  x[0] <<= shift;
}

}  // namespace iso254
