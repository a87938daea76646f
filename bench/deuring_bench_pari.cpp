/*
 * Setup loads the GP scripts once and clones the function and norm, which each timed run then
 * applies to one seed.
 */
#include "bench/deuring_bench_pari.hpp"

#include "bench/pari_support.hpp"

namespace iso254_bench {

namespace {

GEN g_fn, g_N;

}  // namespace

bool pari_represent_integer_setup() {
  if (g_fn != nullptr) return true;
  pari_e0();
  pari_CATCH(CATCH_ALL) { return false; }
  pari_TRY {
    gp_read_file(ISO254_SOURCE_DIR "/tools/oracle/gp_common.gp");
    gp_read_file(ISO254_SOURCE_DIR "/tools/oracle/represent_integer.gp");
  }
  pari_ENDCATCH;
  // Clones live outside PARI's stack, so resetting avma after a run leaves them valid.
  g_fn = gclone(gp_read_str("represent_integer"));
  g_N = gclone(gp_read_str("p^2 + 2"));
  return true;
}

int pari_represent_integer_run(std::uint64_t seed, int max_tries) {
  pari_sp av = avma;
  GEN r = closure_callgenvec(g_fn, mkvec3(g_N, utoi(seed), stoi(max_tries)));
  // Copied to a C int before set_avma releases r.
  const int tries = typ(r) == t_VEC ? static_cast<int>(itos(gel(r, 5))) : 0;
  set_avma(av);
  return tries;
}

}  // namespace iso254_bench
