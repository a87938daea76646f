// tests/quaternion/quat_fixture.hpp: owning wrappers of the quaternion records and a seeded
// source of big integers, shared by the quaternion tests.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>

#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>

namespace iso254::test {

struct Z {
  ibz_t v;
  Z() { ibz_init(v); }
  explicit Z(std::int64_t x) : Z() { ibz_set(v, x); }
  explicit Z(const std::string& text) : Z() { mpz_set_str(v, text.c_str(), 0); }
  ~Z() { ibz_finalize(v); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
};

struct Q {
  ibq_t v;
  Q() { ibq_init(v); }
  Q(long num, unsigned long den) : Q() { mpq_set_si(v, num, den); mpq_canonicalize(v); }
  ~Q() { ibq_finalize(v); }
  Q(const Q&) = delete;
  Q& operator=(const Q&) = delete;
  bool operator==(const Q& o) const { return mpq_equal(v, o.v) != 0; }
  std::string str() const {
    char* s = mpq_get_str(nullptr, 10, v);
    std::string out(s);
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(s, out.size() + 1);
    return out;
  }
};

struct Elem {
  quat_elem_t v;
  Elem() { quat_elem_init(v); }
  Elem(std::int64_t d, std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t e) : Elem() {
    (void)quat_elem_set_si(v, d, a, b, c, e);
  }
  ~Elem() { quat_elem_finalize(v); }
  Elem(const Elem&) = delete;
  Elem& operator=(const Elem&) = delete;
};

struct Lattice {
  quat_lattice_t v;
  Lattice() { quat_lattice_init(v); }
  ~Lattice() { quat_lattice_finalize(v); }
  Lattice(const Lattice&) = delete;
  Lattice& operator=(const Lattice&) = delete;
};

struct Ideal {
  quat_left_ideal_t v;
  Ideal() { quat_left_ideal_init(v); }
  ~Ideal() { quat_left_ideal_finalize(v); }
  Ideal(const Ideal&) = delete;
  Ideal& operator=(const Ideal&) = delete;
};

// Deterministic big integers (GMP's Mersenne twister, fixed seed).
class Rng {
 public:
  explicit Rng(unsigned long seed) {
    gmp_randinit_mt(state_);
    gmp_randseed_ui(state_, seed);
  }
  ~Rng() { gmp_randclear(state_); }
  Rng(const Rng&) = delete;
  Rng& operator=(const Rng&) = delete;
  // r uniform in [-2^bits, 2^bits].
  void signed_bits(ibz_t& r, unsigned long bits) {
    mpz_urandomb(r, state_, bits);
    if (mpz_urandomb_ui(1)) mpz_neg(r, r);
  }
  unsigned long below(unsigned long n) { return gmp_urandomm_ui(state_, n); }
  // x = a random element of O0 with coordinates of the given size on O0's basis.
  void O0_elem(quat_elem_t& x, unsigned long bits) {
    Z c[4];
    ibz_t cs[4];
    for (int n = 0; n < 4; n++) signed_bits(c[n].v, bits);
    for (int n = 0; n < 4; n++) mpz_init_set(cs[n], c[n].v);
    quat_elem_from_O0(x, cs);
    for (auto& z : cs) mpz_clear(z);
  }
  // x = a random element of B over a random denominator below 2^dbits.
  void elem(quat_elem_t& x, unsigned long bits, unsigned long dbits) {
    Z d, c[4];
    mpz_urandomb(d.v, state_, dbits);
    mpz_add_ui(d.v, d.v, 1);
    for (auto& z : c) signed_bits(z.v, bits);
    (void)quat_elem_set(x, d.v, c[0].v, c[1].v, c[2].v, c[3].v);
  }

 private:
  unsigned long mpz_urandomb_ui(unsigned long bits) { return gmp_urandomb_ui(state_, bits); }
  gmp_randstate_t state_;
};

}  // namespace iso254::test
