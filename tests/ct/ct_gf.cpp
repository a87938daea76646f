// Constant-time check of the field layer under valgrind memcheck: the secret operands are marked
// undefined, every constant-time GF(p) and GF(p^2) routine runs on them, and memcheck fails the
// run on any branch or memory index that depends on them (the batched routines on the route the
// process selected; the vector kernels on the emulated lanes; the lazy products of the
// exponentiation chains on both cores). fp2_sqrt,
// fp2_cmp and the hexadecimal text routines are variable time by contract and stay out of that;
// the decoders and the text parsers also run on public input into uninitialised records, whose
// bytes memcheck then watches (a decoder writes its whole output and never reads it).
//
// Usage: valgrind --error-exitcode=1 ct_gf [--leak-demo]
// --leak-demo branches on a poisoned word on purpose (registered as expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <array>
#include <string_view>
#include <utility>

#include <iso254/gf/encoding.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/gf/fp2_batch.hpp>
#include "gf/shared/fp2_lanes.hpp"
#include "gf/fp_internal.hpp"
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

std::uint64_t rng_state = 0x2545f4914f6cdd1dULL;

std::uint64_t next_word() { return ct::xorshift_next(rng_state); }

fp_t random_fp() {
  fp_t a;
  for (auto& l : a.limb) l = next_word();
  fp_tomont(a, a);  // reduced below p
  return a;
}

using ct::check;
using ct::poisoned;

bool same(const fp_t& a, const fp_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const fp2_t& a, const fp2_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const gf_detail::fp_lazy_t& a, const gf_detail::fp_lazy_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Nine elements: a block of eight (a vector route's width) and a tail.
using batch = std::array<fp2_t, 9>;
bool same(const batch& a, const batch& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs f on poisoned copies of the inputs, declassifies the output and compares it with the
// result of the same call on clear inputs.
template <class Out, class F, class... In>
void run(const char* what, F f, const In&... in) {
  Out want{};
  f(want, in...);
  Out got{};
  f(got, poisoned(in)...);
  ct::unpoison(got);
  check(same(got, want), what);
}

template <class F, class... In>
void run_pred(const char* what, F f, const In&... in) {
  const bool want = f(in...);
  bool got = f(poisoned(in)...);
  ct::unpoison(got);
  check(got == want, what);
}

void check_fp(const fp_t& a, const fp_t& b) {
  run<fp_t>("fp_add", [](fp_t& c, fp_t x, fp_t y) { fp_add(c, x, y); }, a, b);
  run<fp_t>("fp_sub", [](fp_t& c, fp_t x, fp_t y) { fp_sub(c, x, y); }, a, b);
  run<fp_t>("fp_neg", [](fp_t& c, fp_t x) { fp_neg(c, x); }, a);
  run<fp_t>("fp_mul", [](fp_t& c, fp_t x, fp_t y) { fp_mul(c, x, y); }, a, b);
  run<fp_t>("fp_sqr", [](fp_t& c, fp_t x) { fp_sqr(c, x); }, a);
  run<fp_t>("fp_tomont", [](fp_t& c, fp_t x) { fp_tomont(c, x); }, a);
  run<fp_t>("fp_frommont", [](fp_t& c, fp_t x) { fp_frommont(c, x); }, a);
  run<fp_t>("fp_exp3div4", [](fp_t& c, fp_t x) { fp_exp3div4(c, x); }, a);
  run<fp_t>("fp_inv", [](fp_t& c, fp_t x) { c = x; fp_inv(c); }, a);
  run<fp_t>("fp_sqrt", [](fp_t& c, fp_t x) { c = x; fp_sqrt(c); }, a);
  run_pred("fp_is_equal", [](fp_t x, fp_t y) { return fp_is_equal(x, y); }, a, b);
  run_pred("fp_is_equal", [](fp_t x, fp_t y) { return fp_is_equal(x, y); }, a, a);
  run_pred("fp_is_zero", [](fp_t x) { return fp_is_zero(x); }, a);
  run_pred("fp_is_square", [](fp_t x) { return fp_is_square(x); }, a);
  run<fp_t>("fp_set_small", [](fp_t& c, std::uint64_t v) { fp_set_small(c, v); }, a.limb[3]);
}

void check_fp2(const fp2_t& a, const fp2_t& b) {
  run<fp2_t>("fp2_add", [](fp2_t& c, fp2_t x, fp2_t y) { fp2_add(c, x, y); }, a, b);
  run<fp2_t>("fp2_sub", [](fp2_t& c, fp2_t x, fp2_t y) { fp2_sub(c, x, y); }, a, b);
  run<fp2_t>("fp2_neg", [](fp2_t& c, fp2_t x) { fp2_neg(c, x); }, a);
  run<fp2_t>("fp2_mul", [](fp2_t& c, fp2_t x, fp2_t y) { fp2_mul(c, x, y); }, a, b);
  run<fp2_t>("fp2_sqr", [](fp2_t& c, fp2_t x) { fp2_sqr(c, x); }, a);
  run<fp2_t>("fp2_tomont", [](fp2_t& c, fp2_t x) { fp2_tomont(c, x); }, a);
  run<fp2_t>("fp2_frommont", [](fp2_t& c, fp2_t x) { fp2_frommont(c, x); }, a);
  run<fp2_t>("fp2_frob", [](fp2_t& c, fp2_t x) { fp2_frob(c, x); }, a);
  run<fp2_t>("fp2_inv", [](fp2_t& c, fp2_t x) { c = x; fp2_inv(c); }, a);
  run_pred("fp2_is_equal", [](fp2_t x, fp2_t y) { return fp2_is_equal(x, y); }, a, b);
  run_pred("fp2_is_equal", [](fp2_t x, fp2_t y) { return fp2_is_equal(x, y); }, a, a);
  run_pred("fp2_is_zero", [](fp2_t x) { return fp2_is_zero(x); }, a);
  run_pred("fp2_is_square", [](fp2_t x) { return fp2_is_square(x); }, a);
  run<fp2_t>(
      "fp2_set_small", [](fp2_t& c, std::uint64_t u, std::uint64_t v) { fp2_set_small(c, u, v); },
      a.re.limb[1], b.im.limb[2]);
}

// The lazy products behind the exponentiation chains, on inputs in [p, 2p) (a + p, b + p), on the
// selected core and on the portable one; fp_exp3div4, fp_sqrt and fp_is_square above run on them.
void check_lazy(const fp_t& a, const fp_t& b) {
  using gf_detail::fp_lazy_t;
  auto up = [](const fp_t& x) {
    fp_lazy_t r;
    std::uint64_t c = 0;
    for (int i = 0; i < 4; ++i) r.limb[i] = gf_detail::addc(x.limb[i], p.limb[i], c);
    return r;
  };
  const fp_lazy_t x = up(a), y = up(b);
  run<fp_lazy_t>("fp_mul_lazy", [](fp_lazy_t& c, fp_lazy_t u, fp_lazy_t v) { gf_detail::fp_mul_lazy(c, u, v); }, x, y);
  run<fp_lazy_t>("fp_sqr_lazy", [](fp_lazy_t& c, fp_lazy_t u) { gf_detail::fp_sqr_lazy(c, u); }, x);
  run<fp_lazy_t>("fp_sqr_n_lazy", [](fp_lazy_t& c, fp_lazy_t u) { c = u; gf_detail::fp_sqr_n_lazy(c, 3); }, x);
  run<fp_lazy_t>("lumo_portable::mul_lazy",
                 [](fp_lazy_t& c, fp_lazy_t u, fp_lazy_t v) { lumo_portable::mul_lazy(c.limb, u.limb, v.limb); }, x, y);
  run<fp_lazy_t>("lumo_portable::square_lazy",
                 [](fp_lazy_t& c, fp_lazy_t u) { lumo_portable::square_lazy(c.limb, u.limb); }, x);
  run<fp_t>("fp_mul_reduced", [](fp_t& c, fp_lazy_t u, fp_lazy_t v) { gf_detail::fp_mul_reduced(c, u, v); }, x, y);
  run<fp_t>("fp_from_lazy", [](fp_t& c, fp_lazy_t u) { gf_detail::fp_from_lazy(c, u); }, x);
  run<fp_lazy_t>("fp_exp3div4_lazy", [](fp_lazy_t& c, fp_lazy_t u) { gf_detail::fp_exp3div4_lazy(c, u); }, x);
}

// The batched routines, on whatever route this process selected.
void check_fp2_batch(const batch& a, const batch& b) {
  const std::size_t n = a.size();
  run<batch>(
      "fp2_mul_batch",
      [n](batch& c, batch x, batch y) { fp2_mul_batch(c.data(), x.data(), y.data(), n); }, a, b);
  run<batch>(
      "fp2_sqr_batch", [n](batch& c, batch x) { fp2_sqr_batch(c.data(), x.data(), n); }, a);
  run<batch>(
      "fp2_add_batch",
      [n](batch& c, batch x, batch y) { fp2_add_batch(c.data(), x.data(), y.data(), n); }, a, b);
  run<batch>(
      "fp2_sub_batch",
      [n](batch& c, batch x, batch y) { fp2_sub_batch(c.data(), x.data(), y.data(), n); }, a, b);
  // a[0] is zero in check_all: the masked zero handling runs on a secret zero too.
  run<batch>("fp2_inv_batch", [n](batch& c, batch x) { fp2_inv_batch(c.data(), x.data(), n); }, a);
}

// The vector kernels on the emulated lanes, batches and the lane-resident form. Valgrind 3.19 does
// not run AVX-512: its virtual CPU reports none (so no process under it selects that route), and
// an IFMA instruction stops it with SIGILL. The emulated kernels are the same source with the
// same branches and memory accesses; only the lane operations differ.
void check_fp2_lanes(const batch& a, const batch& b) {
  using gf_detail::fp2x8_t;
  using blocks = std::array<fp2x8_t, 2>;
  const gf_detail::fp2x8_kernels& k = gf_detail::fp2x8_emulated;
  const std::size_t n = a.size();
  run<batch>(
      "fp2x8 mul_batch", [&](batch& c, batch x, batch y) { k.mul_batch(c.data(), x.data(), y.data(), n); }, a, b);
  run<batch>("fp2x8 sqr_batch", [&](batch& c, batch x) { k.sqr_batch(c.data(), x.data(), n); }, a);
  using block_op = void (*)(fp2x8_t*, const fp2x8_t*, const fp2x8_t*, std::size_t);
  const std::pair<const char*, block_op> ops[] = {{"fp2x8 mul", k.mul}, {"fp2x8 add", k.add}, {"fp2x8 sub", k.sub}};
  for (const auto& named : ops) {
    const block_op op = named.second;
    run<batch>(
        named.first,
        [&](batch& c, batch x, batch y) {
          blocks u, v, w;
          k.from_fp2(u.data(), x.data(), n);
          k.from_fp2(v.data(), y.data(), n);
          op(w.data(), u.data(), v.data(), w.size());
          k.to_fp2(c.data(), w.data(), n);
        },
        a, b);
  }
  run<batch>(
      "fp2x8 sqr",
      [&](batch& c, batch x) {
        blocks u, w;
        k.from_fp2(u.data(), x.data(), n);
        k.sqr(w.data(), u.data(), w.size());
        k.to_fp2(c.data(), w.data(), n);
      },
      a);
}

// The byte encodings: a secret element encoded; secret bytes decoded, both a valid encoding and
// one with an invalid half (the validity flag is declassified only after the call).
void check_encoding(const fp2_t& a) {
  using bytes = std::array<std::uint8_t, FP2_ENCODED_BYTES>;
  bytes want, got;
  fp2_encode(want.data(), a);
  fp2_encode(got.data(), poisoned(a));
  ct::unpoison(got);
  check(got == want, "fp2_encode");
  fp_encode(want.data(), a.im);
  fp_encode(got.data(), poisoned(a.im));
  ct::unpoison(got);
  check(std::memcmp(got.data(), want.data(), FP_ENCODED_BYTES) == 0, "fp_encode");

  fp2_encode(want.data(), a);
  bytes bad = want;
  for (std::size_t i = FP_ENCODED_BYTES; i < FP2_ENCODED_BYTES; ++i) bad[i] = 0xff;
  const fp2_t start = {a.im, a.re};
  for (const bytes& in : {want, bad}) {
    fp2_t w = start, g = start;
    const bool wok = fp2_decode(w, in.data());
    bool gok = fp2_decode(g, poisoned(in).data());
    ct::unpoison(g);
    ct::unpoison(gok);
    check(gok == wok && same(g, w), "fp2_decode");
    fp_t v = start.re, h = start.re;
    const bool vok = fp_decode(v, in.data() + FP_ENCODED_BYTES);
    bool hok = fp_decode(h, poisoned(in).data() + FP_ENCODED_BYTES);
    ct::unpoison(h);
    ct::unpoison(hok);
    check(hok == vok && same(h, v), "fp_decode");
  }
}

// The decoders and the text parsers into uninitialised records, on an accepted and a refused
// input each (public data: what memcheck watches here is the output record).
void check_decoding_into_uninitialised(const fp2_t& a) {
  using ct::expect_decodes_into_uninitialised;
  std::array<std::uint8_t, FP2_ENCODED_BYTES> good, bad;
  fp2_encode(good.data(), a);
  bad = good;
  for (std::size_t i = FP_ENCODED_BYTES; i < FP2_ENCODED_BYTES; ++i) bad[i] = 0xff;  // im >= p
  char text[FP2_HEX_CHARS + 1];
  fp2_to_hex_vartime(text, a);
  const std::string_view good_text(text), bad_text = good_text.substr(1);
  for (const bool ok : {true, false}) {
    const std::uint8_t* in = ok ? good.data() : bad.data();
    const std::string_view t = ok ? good_text : bad_text;
    expect_decodes_into_uninitialised<fp2_t>(
        "fp2_decode into an uninitialised record", [&](fp2_t& out) { return fp2_decode(out, in); }, ok, a);
    expect_decodes_into_uninitialised<fp_t>(
        "fp_decode into an uninitialised record",
        [&](fp_t& out) { return fp_decode(out, in + FP_ENCODED_BYTES); }, ok, a.im);
    expect_decodes_into_uninitialised<fp2_t>(
        "fp2_from_hex_vartime into an uninitialised record",
        [&](fp2_t& out) { return fp2_from_hex_vartime(out, t); }, ok, a);
    expect_decodes_into_uninitialised<fp_t>(
        "fp_from_hex_vartime into an uninitialised record",
        [&](fp_t& out) { return fp_from_hex_vartime(out, t.substr(FP_HEX_CHARS + 1)); }, ok, a.im);
  }
}

// Deliberately leaky: branches on a secret word. Memcheck must flag it.
int leak_demo() {
  fp_t a = random_fp();
  ct::poison(a);
  volatile int sink = 0;
  if (a.limb[0] & 1) sink = 1;  // the secret branch
  (void)sink;
  std::puts("ct_gf --leak-demo: branched on a secret; memcheck must report it");
  return 0;
}

void check_all() {
  const fp_t zero = {{0, 0, 0, 0}};
  fp_t one;
  fp_mont_setone(one);
  const fp_t edge[] = {zero, one, p.limb[0] ? fp_t{{p.limb[0] - 1, p.limb[1], p.limb[2], p.limb[3]}} : zero};
  for (const fp_t& e : edge) check_fp(e, e);
  for (int i = 0; i < 3; ++i) {
    const fp_t a = random_fp(), b = random_fp();
    check_fp(a, b);
    check_lazy(a, b);
    check_fp2({a, b}, {b, random_fp()});
    check_encoding({a, b});
    check_decoding_into_uninitialised({a, b});
  }
  check_fp2({zero, zero}, {one, zero});
  batch x, y;
  x[0] = {zero, zero};
  y[0] = {one, zero};
  for (std::size_t k = 1; k < x.size(); k++) {
    x[k] = {random_fp(), random_fp()};
    y[k] = {random_fp(), random_fp()};
  }
  check_fp2_batch(x, y);
  check_fp2_lanes(x, y);
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_gf", "field operations", leak_demo, check_all);
}
