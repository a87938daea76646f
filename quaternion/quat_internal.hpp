// Internal to the quaternion layer: scratch integers and the coordinate-level routines that the
// elements, lattices and reduction share.
#pragma once

#include <iso254/intbig/intbig.hpp>

namespace iso254 {

// N integers initialised at construction and released at destruction.
template <int N>
struct ibz_scratch {
  ibz_t z[N];
  ibz_scratch() {
    for (auto& x : z) ibz_init(x);
  }
  ~ibz_scratch() {
    for (auto& x : z) ibz_finalize(x);
  }
  ibz_scratch(const ibz_scratch&) = delete;
  ibz_scratch& operator=(const ibz_scratch&) = delete;
  ibz_t& operator[](int n) { return z[n]; }
};
using quat_scratch = ibz_scratch<4>;
using quat_coords = ibz_scratch<4>;

// r = a b on coordinates over 1, i, j, k (r may alias a or b).
void quat_coord_mul(ibz_t (&r)[4], const ibz_t (&a)[4], const ibz_t (&b)[4]);
// n = a0^2 + a1^2 + p (a2^2 + a3^2).
void quat_coord_norm(ibz_t& n, const ibz_t (&c)[4]);

}  // namespace iso254
