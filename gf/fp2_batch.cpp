// gf/fp2_batch.cpp: the batched GF(p^2) routines and their route table.
#include <iso254/gf/fp2_batch.hpp>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "gf/cpu_check.hpp"

namespace iso254 {

namespace {

using mul_fn = void (*)(fp2_t*, const fp2_t*, const fp2_t*, std::size_t);
using sqr_fn = void (*)(fp2_t*, const fp2_t*, std::size_t);

void mul_scalar(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_mul(c[k], a[k], b[k]);
}

void sqr_scalar(fp2_t* c, const fp2_t* a, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_sqr(c[k], a[k]);
}

// A route: the products on one kind of hardware, and whether this CPU and OS run it. The sums
// are bound by memory and take the scalar loop on every route.
struct Route {
  const char* name;
  bool (*runs_on)(const gf_detail::avx512_features&);
  mul_fn mul;
  sqr_fn sqr;
};

bool runs_everywhere(const gf_detail::avx512_features&) { return true; }

// The routes, fastest first; the last one runs everywhere and is the one ISO254_FORCE_SCALAR
// picks. A vector route goes in front, with a runs_on that asks for its instructions and the
// OS's saving of their registers (e.g. has_avx512ifma && os_saves_zmm).
constexpr Route kRoutes[] = {{"scalar", runs_everywhere, mul_scalar, sqr_scalar}};

bool scalar_forced() {
  const char* v = std::getenv("ISO254_FORCE_SCALAR");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

const Route& select_route() {
  const Route& fallback = kRoutes[std::size(kRoutes) - 1];
  if (scalar_forced()) return fallback;
  const gf_detail::avx512_features f = gf_detail::detect_avx512_features();
  for (const Route& r : kRoutes) {
    if (r.runs_on(f)) return r;
  }
  return fallback;
}

const Route& route() {
  static const Route& r = select_route();
  return r;
}

}  // namespace

void fp2_mul_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  route().mul(c, a, b, n);
}

void fp2_sqr_batch(fp2_t* c, const fp2_t* a, std::size_t n) { route().sqr(c, a, n); }

void fp2_add_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_add(c[k], a[k], b[k]);
}

void fp2_sub_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_sub(c[k], a[k], b[k]);
}

const char* fp2_batch_route() { return route().name; }

}  // namespace iso254
