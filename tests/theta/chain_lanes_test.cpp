// The (2,2)-chain on the lanes route against the scalar route, bit for bit (the chain's record and
// the pushed pairs): through the emulated kernels on every machine and the AVX-512 IFMA kernels
// where this CPU runs them; the pair kernels alone against the scalar theta operations on elements
// at the edges of the lane arithmetic's bounds, and the domain's xDBLADD steps against xDBLADD; chains of the shortest, odd and longest lengths
// pushing 0 to 5 pairs (a last pair half empty, pairs with O on a side), and a refused kernel. The
// public chains take the process's route (run again with ISO254_FORCE_SCALAR=1 by ctest).
#include "theta/chain_lanes.hpp"
#include "theta/theta_ops.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <iso254/gf/fp2_batch.hpp>
#include <iso254/theta/kani.hpp>

#include "tests/support/random_fp2.hpp"
#include "tests/theta/theta_test_util.hpp"

namespace {

using namespace iso254;
using namespace iso254::theta_detail;

std::vector<const theta_lanes_kernels*> lane_routes() {
  std::vector<const theta_lanes_kernels*> v = {&theta_lanes_emulated};
#if defined(__x86_64__)
  if (gf_detail::avx512ifma_kernels_run(gf_detail::detect_avx512_features())) v.push_back(&theta_lanes_avx512ifma);
#endif
  return v;
}

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

using test::random_fp2;

// Pairs of theta points whose coordinates are fully reduced elements at the edges (stored words 0,
// 1, p - 2, p - 1 in either half), then random ones.
std::vector<std::pair<theta_point_t, theta_point_t>> edge_pairs(std::mt19937_64& rng) {
  const fp_t zero{}, one{{1, 0, 0, 0}}, pm1{{gf_detail::P0 - 1, gf_detail::P1, gf_detail::P2, gf_detail::P3}},
             pm2{{gf_detail::P0 - 2, gf_detail::P1, gf_detail::P2, gf_detail::P3}};
  std::vector<fp2_t> e;
  for (const fp_t& re : {zero, one, pm2, pm1})
    for (const fp_t& im : {zero, one, pm2, pm1}) e.push_back({re, im});
  std::vector<std::pair<theta_point_t, theta_point_t>> v;
  for (std::size_t s = 0; s < e.size(); s += 2) {
    const theta_point_t a{{e[s], e[(s + 3) % e.size()], e[(s + 7) % e.size()], e[(s + 1) % e.size()]}};
    const theta_point_t b{{e[(s + 5) % e.size()], e[s + 1], e[(s + 9) % e.size()], e[(s + 2) % e.size()]}};
    v.push_back({a, b});
  }
  for (int r = 0; r < 8; r++) {
    theta_point_t a, b;
    for (auto& c : a.c) c = random_fp2(rng);
    for (auto& c : b.c) c = random_fp2(rng);
    v.push_back({a, b});
  }
  return v;
}

// The pair kernels against theta_ops.hpp: H(S(.)), a step's evaluation (both entries), a
// doubling, the surface's constants and its step, the pushed points' steps.
TEST(ThetaLanesKernels, MatchTheScalarOperations) {
  std::mt19937_64 rng(0x7468657461);
  const auto pairs = edge_pairs(rng);
  for (const theta_lanes_kernels* k : lane_routes()) {
    SCOPED_TRACE(k->name);
    for (std::size_t t = 0; t < pairs.size(); t++) {
      SCOPED_TRACE(t);
      const theta_point_t P[2] = {pairs[t].first, pairs[t].second};
      const theta_point_t c = pairs[(t + 1) % pairs.size()].first, cs[2] = {c, c};
      theta_pair_lanes_t x, hs, cc, y;
      k->load_pair(x, P);
      k->load_pair(cc, cs);
      theta_point_t got[2], want[2], u[2];
      k->store_pair(got, x);
      EXPECT_TRUE(same_bytes(got, P));

      k->hadamard_squares(hs, x);
      for (int j = 0; j < 2; j++) hadamard_squares(u[j], P[j]);
      k->store_pair(got, hs);
      EXPECT_TRUE(same_bytes(got, u));

      for (int j = 0; j < 2; j++) {
        scale(want[j], u[j], c);
        hadamard(want[j], want[j]);
      }
      y = x;
      k->eval(y, cc);
      k->store_pair(got, y);
      EXPECT_TRUE(same_bytes(got, want));
      k->eval_from_hs(y, hs, cc);
      k->store_pair(got, y);
      EXPECT_TRUE(same_bytes(got, want));
      const theta_point_t steps[3] = {c, P[1], P[0]};
      theta_point_t T[2] = {P[0], P[1]};
      k->eval_steps(T, steps, 3);
      for (int j = 0; j < 2; j++) {
        want[j] = P[j];
        for (const theta_point_t& step : steps) {
          hadamard_squares(want[j], want[j]);
          scale(want[j], want[j], step);
          hadamard(want[j], want[j]);
        }
      }
      EXPECT_TRUE(same_bytes(T, want));

      // The surface of the null P[0]: its dual and inverses, and a doubling of the pair on it.
      const theta_point_t nulls[2] = {P[0], P[0]};
      theta_surface_lanes_t s;
      k->load_pair(s.null, nulls);
      k->surface_prepare(s);
      theta_point_t dual, inv_dual, inv_null;
      hadamard_squares(dual, P[0]);
      inverse4(inv_dual, dual);
      inverse4(inv_null, P[0]);
      for (const auto& [block, value] : {std::pair{&s.dual, &dual}, std::pair{&s.inv_dual, &inv_dual},
                                         std::pair{&s.inv_null, &inv_null}}) {
        k->store_pair(got, *block);
        EXPECT_TRUE(same_bytes(got[0], *value) && same_bytes(got[1], *value));
      }
      k->double_from_hs(y, hs, s, 2);
      for (int j = 0; j < 2; j++) {
        want[j] = u[j];
        for (int r = 0; r < 2; r++) {
          if (r > 0) hadamard_squares(want[j], want[j]);
          for (auto& e : want[j].c) fp2_sqr(e, e);
          scale(want[j], want[j], inv_dual);
          hadamard(want[j], want[j]);
          scale(want[j], want[j], inv_null);
        }
      }
      k->store_pair(got, y);
      EXPECT_TRUE(same_bytes(got, want));
      k->surface_step(s, cc, false);
      scale(want[0], dual, c);
      hadamard(want[0], want[0]);
      k->store_pair(got, s.null);
      EXPECT_TRUE(same_bytes(got[0], want[0]) && same_bytes(got[1], want[0]));
    }
  }
}

// The domain's xDBLADD steps against xDBLADD lane by lane: an exchange before the first step in
// some lanes, the degenerate-difference fix (the sum replaced by [2]P, or by it with X and Z
// exchanged) in others, two steps.
TEST(ThetaLanesKernels, DoublingAdditionSteps) {
  std::mt19937_64 rng(0x78646261);
  ec_point_t P[8], Q[8], D[8];
  ec_curve_a24_t A24[8];
  std::uint64_t inf[8] = {}, zero[8] = {};
  for (int k = 0; k < 8; k++) {
    P[k] = {random_fp2(rng), random_fp2(rng)};
    Q[k] = {random_fp2(rng), random_fp2(rng)};
    D[k] = {random_fp2(rng), random_fp2(rng)};
    A24[k] = {random_fp2(rng), random_fp2(rng)};
  }
  inf[1] = inf[6] = ~0ULL;
  zero[2] = zero[5] = ~0ULL;
  constexpr unsigned swap = 0x89;
  ec_point_t wantP[8], wantQ[8];
  for (int k = 0; k < 8; k++) {
    wantP[k] = P[k];
    wantQ[k] = Q[k];
    if ((swap >> k) & 1) std::swap(wantP[k], wantQ[k]);
    for (int r = 0; r < 2; r++) {
      xDBLADD(wantP[k], wantQ[k], wantP[k], wantQ[k], D[k], A24[k]);
      if (inf[k] != 0) wantQ[k] = wantP[k];
      if (zero[k] != 0) wantQ[k] = {wantP[k].z, wantP[k].x};
    }
  }
  for (const theta_lanes_kernels* k : lane_routes()) {
    SCOPED_TRACE(k->name);
    ec_point_t gotP[8], gotQ[8];
    std::memcpy(gotP, P, sizeof P);
    std::memcpy(gotQ, Q, sizeof Q);
    k->xdbladd_steps(gotP, gotQ, D, A24, inf, zero, swap, 2);
    EXPECT_TRUE(same_bytes(gotP, wantP));
    EXPECT_TRUE(same_bytes(gotQ, wantQ));
  }
}

struct chain_run {
  bool ok;
  theta_chain_t F;
  std::vector<ec_pair_t> pts;
};

chain_run run(const theta_lanes_kernels* lanes, const theta_kani_t& K, std::vector<ec_pair_t> pts) {
  chain_run r{false, {}, std::move(pts)};
  ec_curve_t E0;
  ec_curve_set_start(E0);
  r.ok = theta_chain_compute_on(lanes, r.F, E0, K.C, K.ker, K.n);
  r.ok = theta_chain_eval_on(lanes, r.pts.data(), static_cast<int>(r.pts.size()), r.F) && r.ok;
  return r;
}

void expect_identical(const chain_run& got, const chain_run& want, const std::string& what) {
  EXPECT_EQ(got.ok, want.ok) << what;
  EXPECT_TRUE(same_bytes(got.F, want.F)) << what;
  ASSERT_EQ(got.pts.size(), want.pts.size());
  for (std::size_t m = 0; m < got.pts.size(); m++) EXPECT_TRUE(same_bytes(got.pts[m], want.pts[m])) << what << ", pair " << m;
}

// Pairs (P1, P2) of E0 x C: random on both sides, and with O on either side.
std::vector<ec_pair_t> random_pairs(std::mt19937_64& rng, const theta_kani_t& K, int count) {
  const fp2_t zero{}, A = thetatest::affine_A(K.C);
  std::vector<ec_pair_t> v(count);
  for (int m = 0; m < count; m++) {
    v[m].P1 = thetatest::random_point(rng, zero);
    v[m].P2 = thetatest::random_point(rng, A);
    if (m % 3 == 1) ec_init(v[m].P1);
    if (m % 3 == 2) ec_init(v[m].P2);
  }
  return v;
}

struct embedding {
  int e, n;
  std::uint64_t a, b;
};

// sigma = a + b i with 3^e + a^2 + b^2 = 2^n: the gluing and splitting alone (n = 2), an odd
// length, and the longest chain.
constexpr embedding kEmbeddings[] = {{1, 2, 1, 0}, {5, 8, 3, 2}, {77, 124, 3965794204328383018u, 256365309770729373u}};

theta_kani_t embed(const embedding& c, std::mt19937_64& rng) {
  const std::uint64_t k[4] = {rng(), rng(), rng() >> 2, 0};
  theta_kani_t K;
  EXPECT_TRUE(theta_kani_embed_3(K, k, c.e, c.a, c.b, c.n));
  return K;
}

TEST(ThetaLanesChain, MatchesTheScalarRoute) {
  std::mt19937_64 rng(0x6c616e6573);
  for (const embedding& c : kEmbeddings) {
    SCOPED_TRACE(c.n);
    const theta_kani_t K = embed(c, rng);
    for (int count = 0; count <= 5; count++) {
      const std::vector<ec_pair_t> pts = random_pairs(rng, K, count);
      const chain_run want = run(nullptr, K, pts);
      ASSERT_TRUE(want.ok);
      for (const theta_lanes_kernels* k : lane_routes())
        expect_identical(run(k, K, pts), want, std::string(k->name) + ", " + std::to_string(count) + " pairs");
    }
  }
}

// A kernel whose data are no kernel of the required shape (the second factor's basis swapped):
// every route refuses with the same zero records.
TEST(ThetaLanesChain, RefusalsMatch) {
  std::mt19937_64 rng(0x726566);
  theta_kani_t K = embed(kEmbeddings[1], rng);
  std::swap(K.ker.K2.P, K.ker.K2.Q);
  const std::vector<ec_pair_t> pts = random_pairs(rng, K, 3);
  const chain_run want = run(nullptr, K, pts);
  EXPECT_FALSE(want.ok);
  for (const theta_lanes_kernels* k : lane_routes()) expect_identical(run(k, K, pts), want, k->name);
}

TEST(ThetaLanesRoute, PublicChainTakesTheSelectedRoute) {
  const theta_lanes_kernels* selected = theta_lanes_selected();
  const std::string route = fp2_batch_route();
  EXPECT_EQ(selected == nullptr, route == "scalar");
  if (selected != nullptr) {
    EXPECT_EQ(route, selected->name);
  }
  std::mt19937_64 rng(0x707562);
  const theta_kani_t K = embed(kEmbeddings[2], rng);
  chain_run pub{false, {}, random_pairs(rng, K, 3)};
  const chain_run want = run(selected, K, pub.pts);
  ec_curve_t E0;
  ec_curve_set_start(E0);
  pub.ok = theta_chain_compute(pub.F, E0, K.C, K.ker, K.n);
  pub.ok = theta_chain_eval(pub.pts.data(), 3, pub.F) && pub.ok;
  expect_identical(pub, want, "public chain");
}

}  // namespace
