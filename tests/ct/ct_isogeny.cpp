// Constant-time check of the isogeny layer under valgrind memcheck: the kernel point, the curve
// and the evaluated points are secret. Each isogeny runs its kernel, codomain and evaluation steps
// once on clear inputs and once on poisoned copies; the declassified codomains and images must
// agree, and memcheck fails the run on any branch or memory index that depends on a secret (the
// kernel record then holds secret data between the steps). Degrees, indices and sizes are public.
// xisog_4_singular and xeval_4_singular branch on their public kernel point by contract and stay
// out. Only the entry points on the default kernel record are used. The square-root steps run
// twice: on the scalar route (memcheck's CPU has no AVX-512), then with their factors and the
// polynomial products on the emulated lanes (the kernels of the vector route, compiled over the
// portable lane operations).
//
// Usage: valgrind --error-exitcode=1 ct_isogeny [--leak-demo]
// --leak-demo runs an evaluation that branches on its secret point (expected to fail).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <iso254/ec/ec.hpp>
#include <iso254/gf/fp2.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "isogeny/velu_lanes.hpp"
#include "poly/poly_lanes.hpp"
#include "poly/poly_mul_internal.hpp"
#include "tests/ct/ct_harness.hpp"

using namespace iso254;

namespace {

std::uint64_t rng_state = 0x7c3a9e51d2b48f06ULL;

ec_point_t random_point() { return ct::random_point(rng_state); }
ec_curve_a24_t random_curve_a24() { return ct::random_curve_a24(rng_state); }

using ct::expect_same;
using ct::poisoned;

// Secret inputs of one isogeny: kernel point, curve (A24) and three points to evaluate.
struct Inputs {
  ec_point_t P;
  ec_curve_a24_t A24;
  ec_point_t Q[3];
};

Inputs random_inputs() {
  Inputs in{random_point(), random_curve_a24(), {random_point(), random_point(), random_point()}};
  return in;
}

Inputs poisoned_copy(const Inputs& in) { return poisoned(in); }

// What one isogeny gives: the codomain (where the steps compute one) and the images.
struct Outputs {
  ec_curve_a24_t B;
  ec_point_t images[3];
};

// Runs isogeny(inputs, outputs) on clear and on poisoned inputs and compares the outputs.
template <class Isogeny>
void check_isogeny(const char* what, Isogeny isogeny) {
  const Inputs in = random_inputs();
  Outputs want{}, got{};
  isogeny(in, want);
  isogeny(poisoned_copy(in), got);
  expect_same(got, want, what);
}

void check_degree_2_and_4() {
  check_isogeny("xisog_2, xeval_2", [](const Inputs& in, Outputs& out) {
    xisog_2(out.B, in.P);
    xeval_2(out.images, in.Q, 3);
  });
  check_isogeny("xisog_4, xeval_4", [](const Inputs& in, Outputs& out) {
    xisog_4(out.B, in.P);
    xeval_4(out.images, in.Q, 3);
  });
  check_isogeny("kps_4, xeval_4", [](const Inputs& in, Outputs& out) {
    kps_4(in.P);
    xeval_4(out.images, in.Q, 3);
  });
  // In place: the images overwrite the points.
  check_isogeny("xeval_4 in place", [](const Inputs& in, Outputs& out) {
    kps_4(in.P);
    for (int m = 0; m < 3; m++) out.images[m] = in.Q[m];
    xeval_4(out.images, out.images, 3);
  });
}

// Vélu's formulas: the odd torsion primes by index, and explicit degrees on both sides of the
// small cases of the kernel step (3, 5: no additions; 7 on: the addition chain).
void check_velu() {
  for (int i = 0; i < 3; i++) {
    check_isogeny("kps_t, xisog_t, xeval_t", [i](const Inputs& in, Outputs& out) {
      kps_t(i, in.P, in.A24);
      xisog_t(out.B, i, in.A24);
      for (int m = 0; m < 3; m++) xeval_t(out.images[m], i, in.Q[m]);
    });
  }
  for (std::uint64_t l : {3, 5, 7, 9, 31}) {
    check_isogeny("kps_t_sized, xisog_t_sized, xeval_t_sized", [l](const Inputs& in, Outputs& out) {
      if (!kps_t_sized(l, in.P, in.A24)) ct::check(false, "kps_t_sized (degree refused)");
      xisog_t_sized(out.B, in.A24);
      for (int m = 0; m < 3; m++) xeval_t_sized(out.images[m], in.Q[m]);
    });
  }
}

// Square-root Vélu: the odd torsion primes by index (their sizes include sJ = 0), then sizes
// with trees of several levels, odd and even sJ, blocks of eight steps with tails (sJ 11, sK 10), the
// largest sizes the kernel record holds, and no baby and giant steps at all.
void check_sqrt_velu() {
  for (int i = 0; i < 3; i++) {
    check_isogeny("kps_s, xisog_s, xeval_s", [i](const Inputs& in, Outputs& out) {
      kps_s(i, in.P, in.A24);
      xisog_s(out.B, i, in.A24);
      for (int m = 0; m < 3; m++) xeval_s(out.images[m], i, in.Q[m], in.A24);
      kps_clear(i);
    });
  }
  struct Sizes {
    int sI, sJ, sK;
  };
  for (const Sizes z : {Sizes{1, 1, 1}, Sizes{3, 2, 2}, Sizes{4, 3, 5}, Sizes{5, 4, 1},
                        Sizes{8, 6, 3}, Sizes{7, 11, 10}, Sizes{32, 32, 7}, Sizes{0, 0, 3}}) {
    const std::uint64_t l = 2 * (2 * static_cast<std::uint64_t>(z.sI * z.sJ) + z.sK) + 1;
    check_isogeny("kps_s_sized, xisog_s_sized, xeval_s_sized",
                  [l, z](const Inputs& in, Outputs& out) {
                    if (!kps_s_sized(l, z.sI, z.sJ, z.sK, in.P, in.A24))
                      ct::check(false, "kps_s_sized (sizes refused)");
                    xisog_s_sized(out.B, in.A24);
                    for (int m = 0; m < 3; m++) xeval_s_sized(out.images[m], in.Q[m], in.A24);
                    kps_clear(0);
                  });
  }
}

// The Edwards helpers of the kernel steps.
void check_edwards_helpers() {
  check_isogeny("ydbl, yadd, eds2mont", [](const Inputs& in, Outputs& out) {
    ydbl(out.images[0], in.P, in.A24);
    yadd(out.images[1], in.Q[0], in.Q[1], in.Q[2]);
    out.images[2] = in.Q[0];
    eds2mont(out.images[2]);
  });
}

// Deliberately leaky evaluation: skips the point at infinity by a branch on its secret z.
int leak_demo() {
  const Inputs in = poisoned_copy(random_inputs());
  kps_t(1, in.P, in.A24);
  ec_point_t image = in.Q[0];
  if (!fp2_is_zero(in.Q[0].z)) xeval_t(image, 1, in.Q[0]);  // the secret branch
  ct::unpoison(image);
  std::puts("ct_isogeny --leak-demo: branched on a secret point; memcheck must report it");
  return 0;
}

void check_all() {
  check_degree_2_and_4();
  check_velu();
  check_sqrt_velu();
  const auto* saved_factors = isogeny_detail::set_velu_lanes(&isogeny_detail::velu_lanes_emulated);
  const auto* saved_products = poly_detail::set_products_lanes(&poly_detail::poly_lanes_emulated);
  check_sqrt_velu();
  poly_detail::set_products_lanes(saved_products);
  isogeny_detail::set_velu_lanes(saved_factors);
  check_edwards_helpers();
}

}  // namespace

int main(int argc, char** argv) {
  return ct::ct_main(argc, argv, "ct_isogeny", "the isogeny steps", leak_demo, check_all);
}
