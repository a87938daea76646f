#include <iso254/intbig/intbig.hpp>

#include <string.h>  // explicit_bzero

#include <bit>
#include <cstring>
#include <memory>

#include <iso254/intbig/randombytes_system.hpp>

namespace iso254 {

static_assert(std::endian::native == std::endian::little,
              "random bytes are read as little-endian words");

namespace {

// Zeroes every allocated limb of x, in use or not, and leaves x = 0. An object that never
// allocated (allocation count 0) aims at GMP's shared dummy limb, which is not touched.
void ibz_wipe(mpz_ptr x) {
  if (x->_mp_alloc > 0)
    explicit_bzero(x->_mp_d, static_cast<std::size_t>(x->_mp_alloc) * sizeof(mp_limb_t));
  x->_mp_size = 0;
}

// The same for both halves of a rational, leaving it 0/1 (a valid value for mpq_clear).
void ibq_wipe(mpq_ptr q) {
  ibz_wipe(mpq_numref(q));
  ibz_wipe(mpq_denref(q));
  mpz_set_ui(mpq_denref(q), 1);
}

// Called through writable pointers so the wipe cannot be removed as a store to dying memory.
void (*volatile ibz_wipe_fn)(mpz_ptr) = &ibz_wipe;
void (*volatile ibq_wipe_fn)(mpq_ptr) = &ibq_wipe;

// A scoped temporary; only for use inside this file.
struct Tmp {
  ibz_t v;
  Tmp() { mpz_init(v); }
  explicit Tmp(const ibz_t& a) { mpz_init_set(v, a); }
  ~Tmp() { mpz_clear(v); }
  Tmp(const Tmp&) = delete;
  Tmp& operator=(const Tmp&) = delete;
};

template <class T>
bool same(const T& x, const T& y) {
  return &x[0] == &y[0];
}

const mp_limb_t kZeroLimb[1] = {0};
const mp_limb_t kOneLimb[1] = {1};
const mp_limb_t kTwoLimb[1] = {2};
const mp_limb_t kThreeLimb[1] = {3};

}  // namespace

// GMP's read-only form: allocation count 0, the size, the limbs (never written through).
constinit const ibz_t ibz_const_zero = MPZ_ROINIT_N(const_cast<mp_limb_t*>(kZeroLimb), 0);
constinit const ibz_t ibz_const_one = MPZ_ROINIT_N(const_cast<mp_limb_t*>(kOneLimb), 1);
constinit const ibz_t ibz_const_two = MPZ_ROINIT_N(const_cast<mp_limb_t*>(kTwoLimb), 1);
constinit const ibz_t ibz_const_three = MPZ_ROINIT_N(const_cast<mp_limb_t*>(kThreeLimb), 1);

// ---- Lifecycle ----------------------------------------------------------------------------------

void ibz_init(ibz_t& x) { mpz_init(x); }
void ibq_init(ibq_t& q) { mpq_init(q); }
void ibz_finalize(ibz_t& x) { mpz_clear(x); }
void ibq_finalize(ibq_t& q) { mpq_clear(q); }

void ibz_vec_2_init(ibz_vec_2_t& v) {
  mpz_init(v[0]);
  mpz_init(v[1]);
}

void ibz_vec_2_finalize(ibz_vec_2_t& v) {
  mpz_clear(v[0]);
  mpz_clear(v[1]);
}

void ibz_secure_finalize(ibz_t& x) {
  ibz_wipe_fn(x);
  mpz_clear(x);
}

void ibq_secure_finalize(ibq_t& q) {
  ibq_wipe_fn(q);
  mpq_clear(q);
}

void ibz_vec_2_secure_finalize(ibz_vec_2_t& v) {
  ibz_wipe_fn(v[0]);
  mpz_clear(v[0]);
  ibz_wipe_fn(v[1]);
  mpz_clear(v[1]);
}

// ---- Integer arithmetic -------------------------------------------------------------------------

void ibz_add(ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_add(r, a, b); }
void ibz_sub(ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_sub(r, a, b); }
void ibz_mul(ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_mul(r, a, b); }
void ibz_mul_2exp(ibz_t& r, const ibz_t& a, unsigned long e) { mpz_mul_2exp(r, a, e); }

void ibz_neg(ibz_t& r, const ibz_t& a) {
  if (!same(r, a)) mpz_set(r, a);
  r->_mp_size = -r->_mp_size;
}

void ibz_abs(ibz_t& r, const ibz_t& a) {
  if (!same(r, a)) mpz_set(r, a);
  if (r->_mp_size < 0) r->_mp_size = -r->_mp_size;
}

void ibz_div(ibz_t& q, ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_tdiv_qr(q, r, a, b); }
void ibz_div_floor(ibz_t& q, ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_fdiv_qr(q, r, a, b); }
void ibz_div_2exp(ibz_t& q, const ibz_t& a, unsigned long e) { mpz_tdiv_q_2exp(q, a, e); }
void ibz_mod(ibz_t& r, const ibz_t& a, const ibz_t& b) { mpz_mod(r, a, b); }
unsigned long ibz_mod_ui(const ibz_t& a, unsigned long d) { return mpz_fdiv_ui(a, d); }
int ibz_divides(const ibz_t& a, const ibz_t& b) { return mpz_divisible_p(a, b) != 0; }
void ibz_pow(ibz_t& r, const ibz_t& a, unsigned long e) { mpz_pow_ui(r, a, e); }
void ibz_pow_mod(ibz_t& r, const ibz_t& a, const ibz_t& e, const ibz_t& m) { mpz_powm(r, a, e, m); }
int ibz_cmp(const ibz_t& a, const ibz_t& b) { return mpz_cmp(a, b); }
int ibz_is_zero(const ibz_t& a) { return a->_mp_size == 0; }
int ibz_is_one(const ibz_t& a) { return mpz_cmp_ui(a, 1) == 0; }
int ibz_is_even(const ibz_t& a) { return mpz_tstbit(a, 0) == 0; }
void ibz_set(ibz_t& r, std::int64_t v) { mpz_set_si(r, v); }
int ibz_set_from_str(ibz_t& r, const char* str, int base) {
  if (mpz_set_str(r, str, base) == 0) return 1;
  mpz_set_ui(r, 0);  // GMP leaves r unspecified on a malformed text
  return 0;
}
void ibz_copy(ibz_t& r, const ibz_t& a) { mpz_set(r, a); }
void ibz_swap(ibz_t& r, ibz_t& a) { mpz_swap(r, a); }
std::int64_t ibz_get(const ibz_t& a) { return mpz_get_si(a); }
std::size_t ibz_bitsize(const ibz_t& a) { return mpz_sizeinbase(a, 2); }
int ibz_probab_prime(const ibz_t& a, int reps) { return mpz_probab_prime_p(a, reps); }
void ibz_gcd(ibz_t& g, const ibz_t& a, const ibz_t& b) { mpz_gcd(g, a, b); }
void ibz_xgcd(ibz_t& g, ibz_t& u, ibz_t& v, const ibz_t& a, const ibz_t& b) {
  mpz_gcdext(g, u, v, a, b);
}
int ibz_kronecker(const ibz_t& a, const ibz_t& b) { return mpz_kronecker(a, b); }
int ibz_jacobi(const ibz_t& a, const ibz_t& b) { return mpz_jacobi(a, b); }
int ibz_legendre(const ibz_t& a, const ibz_t& b) { return mpz_legendre(a, b); }

int ibz_sqrt(ibz_t& r, const ibz_t& a) {
  if (!mpz_perfect_square_p(a)) return 0;  // negative numbers are not perfect squares
  mpz_sqrt(r, a);
  return 1;
}

void ibz_sqrt_floor(ibz_t& r, const ibz_t& a) { mpz_sqrt(r, a); }

// ---- Rational arithmetic ------------------------------------------------------------------------

void ibq_add(ibq_t& r, const ibq_t& a, const ibq_t& b) { mpq_add(r, a, b); }
void ibq_sub(ibq_t& r, const ibq_t& a, const ibq_t& b) { mpq_sub(r, a, b); }
void ibq_mul(ibq_t& r, const ibq_t& a, const ibq_t& b) { mpq_mul(r, a, b); }
void ibq_div(ibq_t& r, const ibq_t& a, const ibq_t& b) { mpq_div(r, a, b); }

void ibq_neg(ibq_t& r, const ibq_t& a) {
  if (!same(r, a)) mpq_set(r, a);
  mpq_numref(r)->_mp_size = -mpq_numref(r)->_mp_size;
}

void ibq_abs(ibq_t& r, const ibq_t& a) {
  if (!same(r, a)) mpq_set(r, a);
  if (mpq_numref(r)->_mp_size < 0) mpq_numref(r)->_mp_size = -mpq_numref(r)->_mp_size;
}

int ibq_inv(ibq_t& r, const ibq_t& a) {
  if (mpq_numref(a)->_mp_size == 0) return 0;
  mpq_inv(r, a);
  return 1;
}

int ibq_cmp(const ibq_t& a, const ibq_t& b) { return mpq_cmp(a, b); }
int ibq_is_zero(const ibq_t& q) { return mpq_numref(q)->_mp_size == 0; }
int ibq_is_one(const ibq_t& q) { return mpz_cmp(mpq_numref(q), mpq_denref(q)) == 0; }

int ibq_set(ibq_t& q, const ibz_t& num, const ibz_t& den) {
  if (mpz_sgn(den) == 0) return 0;
  mpz_set(mpq_numref(q), num);
  mpz_set(mpq_denref(q), den);
  mpq_canonicalize(q);
  return 1;
}

void ibq_copy(ibq_t& r, const ibq_t& a) { mpq_set(r, a); }
void ibq_swap(ibq_t& r, ibq_t& a) { mpq_swap(r, a); }
void ibq_num(ibz_t& z, const ibq_t& q) { mpq_get_num(z, q); }
void ibq_denom(ibz_t& z, const ibq_t& q) { mpq_get_den(z, q); }

int ibq_is_ibz(const ibq_t& q) { return mpz_divisible_p(mpq_numref(q), mpq_denref(q)) != 0; }

int ibq_to_ibz(ibz_t& z, const ibq_t& q) {
  if (!mpz_divisible_p(mpq_numref(q), mpq_denref(q))) return 0;
  mpz_divexact(z, mpq_numref(q), mpq_denref(q));
  return 1;
}

// ---- Random integers ----------------------------------------------------------------------------

int ibz_rand_interval(ibz_t& r, const ibz_t& a, const ibz_t& b) {
  // vartime: the bounds are public.
  if (mpz_cmp(a, b) > 0) return 0;  // empty interval: no candidate could ever be accepted
  Tmp d;
  mpz_sub(d.v, b, a);
  const std::size_t bits = mpz_sizeinbase(d.v, 2);
  const std::size_t nbytes = (bits + 7) / 8;
  const std::size_t nwords = (nbytes + 7) / 8;
  const mp_limb_t mask = (bits % 64 == 0) ? ~mp_limb_t{0} : (mp_limb_t{1} << (bits % 64)) - 1;

  // The candidate lives in a stack buffer for the usual sizes and on the heap beyond.
  constexpr std::size_t kStackWords = 32;
  mp_limb_t stack_words[kStackWords] = {};
  std::unique_ptr<mp_limb_t[]> heap_words;
  mp_limb_t* words = stack_words;
  if (nwords > kStackWords) {
    heap_words = std::make_unique<mp_limb_t[]>(nwords);  // value-initialised: zero
    words = heap_words.get();
  }

  int ok = 0;
  for (;;) {
    if (randombytes(reinterpret_cast<unsigned char*>(words), nbytes) != 0) break;
    words[nwords - 1] &= mask;  // also clears the bytes of the top word that were not filled
    mpz_t t;  // a read-only view of the words: leading zeros ignored, no copy
    mpz_roinit_n(t, words, static_cast<mp_size_t>(nwords));
    if (mpz_cmp(t, d.v) <= 0) {
      mpz_add(r, t, a);
      ok = 1;
      break;
    }
  }
  explicit_bzero(words, nwords * sizeof(mp_limb_t));
  return ok;
}

int ibz_rand_interval_i(ibz_t& r, std::int64_t a, std::int64_t b) {
  Tmp lo, hi;
  mpz_set_si(lo.v, a);
  mpz_set_si(hi.v, b);
  return ibz_rand_interval(r, lo.v, hi.v);
}

int ibz_rand_interval_minm_m(ibz_t& r, std::int64_t m) {
  // vartime: m is public. Outside [0, 2^62) the bound 2m would not fit a signed word.
  if (m < 0 || m >= (std::int64_t{1} << 62)) return 0;
  Tmp hi;
  mpz_set_si(hi.v, 2 * m);
  Tmp x;
  if (!ibz_rand_interval(x.v, ibz_const_zero, hi.v)) return 0;
  mpz_sub_ui(r, x.v, static_cast<unsigned long>(m));
  return 1;
}

// ---- Digits -------------------------------------------------------------------------------------

void ibz_copy_digits(ibz_t& r, const std::uint64_t* d, int n) {
  if (n <= 0) {
    mpz_set_ui(r, 0);
    return;
  }
  mpz_t view;
  mpz_set(r, mpz_roinit_n(view, reinterpret_cast<const mp_limb_t*>(d), n));
}

void ibz_to_digits(std::uint64_t* d, const ibz_t& a) {
  const std::size_t n = mpz_size(a);
  if (n == 0) {
    d[0] = 0;
    return;
  }
  std::memcpy(d, mpz_limbs_read(a), n * sizeof(mp_limb_t));
}

// ---- Number theory ------------------------------------------------------------------------------

void ibz_xgcd_ann(ibz_t& g, ibz_t& s, ibz_t& t, ibz_t& u, ibz_t& v, const ibz_t& a,
                  const ibz_t& b) {
  // vartime: operands public. gcd(0, 0) = 0 has no cofactors to divide out; every output is 0.
  if (mpz_sgn(a) == 0 && mpz_sgn(b) == 0) {
    mpz_set_ui(g, 0);
    mpz_set_ui(s, 0);
    mpz_set_ui(t, 0);
    mpz_set_ui(u, 0);
    mpz_set_ui(v, 0);
    return;
  }
  Tmp ca(a), cb(b);  // the outputs may be the inputs
  mpz_gcdext(g, u, v, ca.v, cb.v);
  mpz_tdiv_q(s, cb.v, g);
  mpz_neg(t, ca.v);
  mpz_tdiv_q(t, t, g);
}

int ibz_invmod(ibz_t& r, const ibz_t& a, const ibz_t& m) {
  if (mpz_sgn(m) == 0) return 0;  // GMP would divide by zero
  Tmp x;
  if (!mpz_invert(x.v, a, m)) return 0;
  mpz_swap(r, x.v);
  return 1;
}

void ibz_crt(ibz_t& r, const ibz_t& a, const ibz_t& b, const ibz_t& ma, const ibz_t& mb) {
  Tmp g, u, v, x, y, m;
  mpz_mul(m.v, ma, mb);
  if (mpz_sgn(m.v) == 0) {  // no residue class modulo 0 to reduce into
    mpz_set_ui(r, 0);
    return;
  }
  mpz_gcdext(g.v, u.v, v.v, ma, mb);
  mpz_mul(x.v, a, v.v);
  mpz_mul(x.v, x.v, mb);
  mpz_mul(y.v, b, u.v);
  mpz_mul(y.v, y.v, ma);
  mpz_add(x.v, x.v, y.v);
  mpz_mod(r, x.v, m.v);
}

int ibz_sqrt_mod_p(ibz_t& r, const ibz_t& a, const ibz_t& p) {
  // vartime: p and the residue class of a are public to every caller of this routine.
  if (mpz_cmp_ui(p, 3) < 0 || mpz_even_p(p)) return 0;
  Tmp amod, x;
  mpz_mod(amod.v, a, p);
  if (mpz_jacobi(amod.v, p) != 1) return 0;  // a non-residue, or a = 0 (mod p)

  if (mpz_fdiv_ui(p, 4) == 3) {
    // x = a^((p+1)/4)
    Tmp e;
    mpz_add_ui(e.v, p, 1);
    mpz_tdiv_q_2exp(e.v, e.v, 2);
    mpz_powm(x.v, amod.v, e.v, p);
  } else if (mpz_fdiv_ui(p, 8) == 5) {
    // w = a^((p-1)/4) = +-1; x = a^((p+3)/8) if w = 1, else 2a * (4a)^((p-5)/8)
    Tmp e, w;
    mpz_sub_ui(e.v, p, 1);
    mpz_tdiv_q_2exp(e.v, e.v, 2);
    mpz_powm(w.v, amod.v, e.v, p);
    if (mpz_cmp_ui(w.v, 1) == 0) {
      mpz_add_ui(e.v, p, 3);
      mpz_tdiv_q_2exp(e.v, e.v, 3);
      mpz_powm(x.v, amod.v, e.v, p);
    } else {
      Tmp four_a;
      mpz_mul_2exp(four_a.v, amod.v, 2);
      mpz_sub_ui(e.v, p, 5);
      mpz_tdiv_q_2exp(e.v, e.v, 3);
      mpz_powm(x.v, four_a.v, e.v, p);
      mpz_mul(x.v, x.v, amod.v);
      mpz_mul_2exp(x.v, x.v, 1);
      mpz_mod(x.v, x.v, p);
    }
  } else {
    // Tonelli-Shanks: p - 1 = q * 2^e, q odd.
    // A perfect square has no Jacobi non-residue at all, so the search below would never end.
    if (mpz_perfect_square_p(p)) return 0;
    Tmp pm1, q, z, c, t, R, k, tk;
    mpz_sub_ui(pm1.v, p, 1);
    const mp_bitcnt_t e = mpz_scan1(pm1.v, 0);
    mpz_tdiv_q_2exp(q.v, pm1.v, e);
    // The smallest z with (z/p) = -1. A non-square odd p has one below p; stop there regardless.
    mpz_set_ui(z.v, 2);
    while (mpz_jacobi(z.v, p) != -1) {
      mpz_add_ui(z.v, z.v, 1);
      if (mpz_cmp(z.v, p) >= 0) return 0;
    }
    mpz_powm(c.v, z.v, q.v, p);     // c = z^q, of order 2^e
    mpz_powm(t.v, amod.v, q.v, p);  // t = a^q
    mpz_add_ui(k.v, q.v, 1);
    mpz_tdiv_q_2exp(k.v, k.v, 1);
    mpz_powm(R.v, amod.v, k.v, p);  // R = a^((q+1)/2), so R^2 = a*t
    // k = 2^(e-2) as a big integer: e may exceed a machine word's width.
    mpz_set_ui(k.v, 0);
    if (e >= 2) mpz_setbit(k.v, e - 2);
    for (mp_bitcnt_t i = 0; i < e; ++i) {
      mpz_powm(tk.v, t.v, k.v, p);
      if (mpz_cmp(tk.v, pm1.v) == 0) {  // t^k = -1: fold c into R, c^2 into t
        mpz_mul(R.v, R.v, c.v);
        mpz_mod(R.v, R.v, p);
        mpz_mul(t.v, t.v, c.v);
        mpz_mul(t.v, t.v, c.v);
        mpz_mod(t.v, t.v, p);
      }
      mpz_mul(c.v, c.v, c.v);
      mpz_mod(c.v, c.v, p);
      mpz_tdiv_q_2exp(k.v, k.v, 1);
    }
    mpz_swap(x.v, R.v);
  }
  mpz_swap(r, x.v);
  return 1;
}

int ibz_sqrt_mod_2p(ibz_t& r, const ibz_t& a, const ibz_t& p) {
  Tmp x;
  if (!ibz_sqrt_mod_p(x.v, a, p)) return 0;
  // Of x and x + p (p odd), take the one with the parity of a.
  if (mpz_tstbit(a, 0) != mpz_tstbit(x.v, 0)) mpz_add(x.v, x.v, p);
  mpz_swap(r, x.v);
  return 1;
}

}  // namespace iso254
