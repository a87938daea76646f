// Isogenies of every kind as jobs that run step by step, through the forms without a context (the
// thread's default one) or through an explicit context, so that tests can interleave the steps of
// several isogenies (on several contexts, or several threads) and compare each outcome with the
// job run alone. Public API only.
#pragma once

#include <cstdint>
#include <vector>

#include <iso254/isogeny/context.hpp>
#include <iso254/isogeny/kps.hpp>
#include <iso254/isogeny/xeval.hpp>
#include <iso254/isogeny/xisog.hpp>
#include "tests/isogeny/isogeny_test_util.hpp"

namespace iso254::isotest {

enum class job_kind { deg2, deg4, deg4_singular, velu, velu_sized, sqrt, sqrt_sized };

struct isogeny_job {
  const char* name;
  job_kind kind;
  int i;            // prime index (velu, sqrt)
  std::uint64_t l;  // degree (sized forms)
  int sI, sJ, sK;   // sizes (sqrt_sized)
  ec_point_t K;     // kernel point (or generator)
};

// What a job computes: the codomain and the images of two probes.
struct job_outcome {
  ec_curve_a24_t B;
  ec_point_t img[2];
};

// The same x and z, for points and curves in A24 form.
template <class Record>
bool same_bits(const Record& P, const Record& Q) {
  return fp2_is_equal(P.x, Q.x) && fp2_is_equal(P.z, Q.z);
}
inline bool same_outcome(const job_outcome& a, const job_outcome& b) {
  return same_bits(a.B, b.B) && same_bits(a.img[0], b.img[0]) && same_bits(a.img[1], b.img[1]);
}

// The jobs, on the start curve: the genuine kernels where the degree is a torsion prime, the
// multiples of PA (of large order) for the sized degrees, and square-root sets large enough to
// own a product tree (89 with sI = 4, 499 with sI = 11).
struct job_set {
  ec_curve_a24_t A24 = start_curve();
  ec_point_t probe[2] = {load_point(xP2), load_point(xPA)};
  std::vector<isogeny_job> jobs;

  job_set() {
    const ec_point_t P2 = load_point(xP2), PA = load_point(xPA), PB = load_point(xPB);
    const ec_point_t K13 = mul_pow(PA, 3, 78, A24);
    ec_point_t one;  // (1 : 1), a singular kernel of degree 4 on E0
    fp2_set_one(one.x);
    fp2_set_one(one.z);
    jobs = {
        {"2", job_kind::deg2, 0, 2, 0, 0, 0, mul_pow(P2, 2, 125, A24)},
        {"4", job_kind::deg4, 0, 4, 0, 0, 0, mul_pow(P2, 2, 124, A24)},
        {"4 singular", job_kind::deg4_singular, 0, 4, 0, 0, 0, one},
        {"Velu 13", job_kind::velu, 1, 13, 0, 0, 0, K13},
        {"Velu 11", job_kind::velu, 2, 11, 0, 0, 0, PB},
        {"Velu 89", job_kind::velu_sized, 0, 89, 0, 0, 0, PA},
        {"sqrt 13", job_kind::sqrt, 1, 13, 0, 0, 0, K13},
        {"sqrt 89", job_kind::sqrt_sized, 0, 89, 4, 2, 28, PA},
        {"sqrt 499", job_kind::sqrt_sized, 0, 499, 11, 11, 7, PA},
    };
  }
};

// kps_clear through the context, or (no context) through the default one.
inline void clear_set(int i) { kps_clear(i); }
inline void clear_set(int, isogeny_ctx_t& ctx) { kps_clear(ctx); }

constexpr int kJobSteps = 4;

// Step s (0 .. kJobSteps - 1) of job j: kernel, codomain, evaluations, release. ctx is empty (the
// forms without a context) or one context.
template <class... Ctx>
void run_job_step(int s, const isogeny_job& j, const job_set& set, job_outcome& o, Ctx&... ctx) {
  const ec_curve_a24_t& A24 = set.A24;
  switch (j.kind) {
    case job_kind::deg2:
      if (s == 1) xisog_2(ctx..., o.B, j.K);
      if (s == 2) xeval_2(ctx..., o.img, set.probe, 2);
      break;
    case job_kind::deg4:
      if (s == 0) kps_4(ctx..., j.K);  // overwritten by xisog_4 with the same slots
      if (s == 1) xisog_4(ctx..., o.B, j.K);
      if (s == 2) xeval_4(ctx..., o.img, set.probe, 2);
      break;
    case job_kind::deg4_singular:
      if (s == 1) xisog_4_singular(ctx..., o.B, j.K, A24);
      if (s == 2) xeval_4_singular(ctx..., o.img, set.probe, 2, j.K);
      break;
    case job_kind::velu:
      if (s == 0) kps_t(ctx..., j.i, j.K, A24);
      if (s == 1) xisog_t(ctx..., o.B, j.i, A24);
      if (s == 2)
        for (int m = 0; m < 2; m++) xeval_t(ctx..., o.img[m], j.i, set.probe[m]);
      break;
    case job_kind::velu_sized:
      if (s == 0) {
        EXPECT_TRUE(kps_t_sized(ctx..., j.l, j.K, A24));
      }
      if (s == 1) xisog_t_sized(ctx..., o.B, A24);
      if (s == 2)
        for (int m = 0; m < 2; m++) xeval_t_sized(ctx..., o.img[m], set.probe[m]);
      break;
    case job_kind::sqrt:
      if (s == 0) kps_s(ctx..., j.i, j.K, A24);
      if (s == 1) xisog_s(ctx..., o.B, j.i, A24);
      if (s == 2)
        for (int m = 0; m < 2; m++) xeval_s(ctx..., o.img[m], j.i, set.probe[m], A24);
      if (s == 3) clear_set(j.i, ctx...);
      break;
    case job_kind::sqrt_sized:
      if (s == 0) {
        EXPECT_TRUE(kps_s_sized(ctx..., j.l, j.sI, j.sJ, j.sK, j.K, A24));
      }
      if (s == 1) xisog_s_sized(ctx..., o.B, A24);
      if (s == 2)
        for (int m = 0; m < 2; m++) xeval_s_sized(ctx..., o.img[m], set.probe[m], A24);
      if (s == 3) clear_set(j.i, ctx...);
      break;
  }
}

template <class... Ctx>
job_outcome run_job(const isogeny_job& j, const job_set& set, Ctx&... ctx) {
  job_outcome o{};
  for (int s = 0; s < kJobSteps; s++) run_job_step(s, j, set, o, ctx...);
  return o;
}

}  // namespace iso254::isotest
