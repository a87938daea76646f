// Scoped ibz_t/ibq_t for the intbig tests, and a few readable constructors.
#pragma once

#include <cstdint>
#include <string>

#include <iso254/intbig/intbig.hpp>

namespace iso254::testing_util {

struct Z {
  ibz_t v;
  Z() { ibz_init(v); }
  explicit Z(int x) : Z(static_cast<std::int64_t>(x)) {}
  explicit Z(std::int64_t x) {
    ibz_init(v);
    ibz_set(v, x);
  }
  // Decimal, or hexadecimal with a 0x prefix, optionally negative; GMP parses it.
  explicit Z(const char* text) {
    ibz_init(v);
    mpz_set_str(v, text, 0);
  }
  ~Z() { ibz_finalize(v); }
  Z(const Z&) = delete;
  Z& operator=(const Z&) = delete;
  operator ibz_t&() { return v; }
  operator const ibz_t&() const { return v; }
};

struct Q {
  ibq_t v;
  Q() { ibq_init(v); }
  ~Q() { ibq_finalize(v); }
  Q(const Q&) = delete;
  Q& operator=(const Q&) = delete;
  operator ibq_t&() { return v; }
  operator const ibq_t&() const { return v; }
};

inline std::string str(mpz_srcptr x) {
  std::string out(mpz_sizeinbase(x, 10) + 2, '\0');
  mpz_get_str(out.data(), 10, x);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

inline std::string str(mpq_srcptr q) { return str(mpq_numref(q)) + "/" + str(mpq_denref(q)); }

// 2^e + c
inline void pow2_plus(ibz_t& r, unsigned long e, long c) {
  mpz_set_ui(r, 0);
  mpz_setbit(r, e);
  if (c >= 0)
    mpz_add_ui(r, r, static_cast<unsigned long>(c));
  else
    mpz_sub_ui(r, r, static_cast<unsigned long>(-c));
}

}  // namespace iso254::testing_util
