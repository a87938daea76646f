// gf/fp2_batch.cpp: the batched GF(p^2) routines and their route table.
#include <iso254/gf/fp2_batch.hpp>

#include <iterator>

#include "gf/shared/fp2_lanes.hpp"
#include "gf/fp_internal.hpp"
#include "gf/shared/ct.hpp"

namespace iso254 {

void gf_detail::fp2_mul_batch_scalar(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_mul(c[k], a[k], b[k]);
}

void gf_detail::fp2_sqr_batch_scalar(fp2_t* c, const fp2_t* a, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_sqr(c[k], a[k]);
}

namespace {

// A route: the kernels of the products on one kind of hardware (nullptr: the scalar loops above).
// The sums are bound by memory and take the scalar loop on every route.
struct Route {
  const char* name;
  gf_detail::lanes_route id;
  const gf_detail::fp2x8_kernels* kernels;
};

// The routes; the last one runs everywhere.
constexpr Route kRoutes[] = {
#if defined(__x86_64__)
    {"avx512ifma", gf_detail::lanes_route::avx512ifma, &gf_detail::fp2x8_avx512ifma},
#endif
    {"scalar", gf_detail::lanes_route::scalar, nullptr}};

// The route of gf_detail::lanes_selected_route(), the one every layer's kernels take.
const Route& select_route() {
  const gf_detail::lanes_route id = gf_detail::lanes_selected_route();
  for (const Route& r : kRoutes) {
    if (r.id == id) return r;
  }
  return kRoutes[std::size(kRoutes) - 1];
}

const Route& route() {
  static const Route& r = select_route();
  return r;
}

}  // namespace

const gf_detail::fp2x8_kernels* gf_detail::fp2x8_selected() { return route().kernels; }

void fp2_mul_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  if (const gf_detail::fp2x8_kernels* k = route().kernels) {
    k->mul_batch(c, a, b, n);
  } else {
    gf_detail::fp2_mul_batch_scalar(c, a, b, n);
  }
}

void fp2_sqr_batch(fp2_t* c, const fp2_t* a, std::size_t n) {
  if (const gf_detail::fp2x8_kernels* k = route().kernels) {
    k->sqr_batch(c, a, n);
  } else {
    gf_detail::fp2_sqr_batch_scalar(c, a, n);
  }
}

void fp2_add_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_add(c[k], a[k], b[k]);
}

void fp2_sub_batch(fp2_t* c, const fp2_t* a, const fp2_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; k++) fp2_sub(c[k], a[k], b[k]);
}

namespace {

using gf_detail::fp2_zero_mask;

// x = a, or the element 1 where a = 0 (mask m = fp2_zero_mask(a)).
void nonzero_or_one(fp2_t& x, const fp2_t& a, const fp2_t& one, std::uint64_t m) {
  gf_detail::fp2_select(x, a, one, m);
}

}  // namespace

void fp2_inv_batch(fp2_t* c, const fp2_t* a, std::size_t n) {
  if (n == 0) return;
  const fp2_t zero{};
  fp2_t one, x;
  fp2_set_one(one);
  // c[k] = a'[0] ... a'[k], with a'[j] = a[j], or 1 where a[j] = 0.
  nonzero_or_one(c[0], a[0], one, fp2_zero_mask(a[0]));
  for (std::size_t k = 1; k < n; k++) {
    nonzero_or_one(x, a[k], one, fp2_zero_mask(a[k]));
    fp2_mul(c[k], c[k - 1], x);
  }
  fp2_t inv = c[n - 1];  // never zero
  fp2_inv(inv);
  // Invariant: inv = (a'[0] ... a'[k])^-1.
  for (std::size_t k = n - 1; k > 0; k--) {
    const std::uint64_t m = fp2_zero_mask(a[k]);
    nonzero_or_one(x, a[k], one, m);
    fp2_mul(c[k], inv, c[k - 1]);
    gf_detail::fp2_select(c[k], c[k], zero, m);
    fp2_mul(inv, inv, x);
  }
  c[0] = inv;
  gf_detail::fp2_select(c[0], c[0], zero, fp2_zero_mask(a[0]));
}

const char* fp2_batch_route() { return route().name; }

}  // namespace iso254
