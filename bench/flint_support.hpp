// bench/flint_support.hpp: GF(p^2) as FLINT's fq over GF(p) with modulus x^2 + 1, the peer of the
// field and polynomial benchmarks, set up once on first use.
#pragma once

#include <flint/flint.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mod.h>
#include <flint/fmpz_mod_poly.h>
#include <flint/fq.h>
#include <gmp.h>

#include <iso254/gf/fp.hpp>

namespace iso254_bench {

struct FlintField {
  fmpz_t p;
  fmpz_mod_ctx_t mod_ctx;
  fq_ctx_t ctx;
  flint_rand_t rnd;

  FlintField() {
    mpz_t pz;
    mpz_init(pz);
    mpz_import(pz, 4, -1, sizeof(std::uint64_t), 0, 0, iso254::p.limb);
    fmpz_init(p);
    fmpz_set_mpz(p, pz);
    mpz_clear(pz);
    fmpz_mod_ctx_init(mod_ctx, p);
    fmpz_mod_poly_t modulus;
    fmpz_mod_poly_init(modulus, mod_ctx);
    fmpz_mod_poly_set_coeff_ui(modulus, 2, 1, mod_ctx);
    fmpz_mod_poly_set_coeff_ui(modulus, 0, 1, mod_ctx);
    fq_ctx_init_modulus(ctx, modulus, mod_ctx, "i");
    fmpz_mod_poly_clear(modulus, mod_ctx);
    flint_randinit(rnd);
  }
  ~FlintField() {
    flint_randclear(rnd);
    fq_ctx_clear(ctx);
    fmpz_mod_ctx_clear(mod_ctx);
    fmpz_clear(p);
  }
  FlintField(const FlintField&) = delete;
  FlintField& operator=(const FlintField&) = delete;
};

inline FlintField& flint_field() {
  static FlintField field;
  return field;
}

}  // namespace iso254_bench
