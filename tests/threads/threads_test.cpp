// Several threads at once, each computing isogenies of every kind (through its default context
// and through contexts of its own, square-root sets with live trees included), ladders, discrete
// logarithms and polynomial trees, and comparing every result bit for bit with the single-threaded
// run made before the threads start. The threads take the workloads in different orders, so
// different kinds run side by side. Run under ThreadSanitizer by the tsan preset, which also
// reports any race the results do not show. And the logarithms on a thread whose stack has the
// size their header documents.
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/ec/dlog.hpp>
#include <iso254/ec/ec.hpp>
#include <iso254/poly/poly-mul.hpp>
#include <iso254/poly/poly-redc.hpp>
#include <iso254/intbig/torsion_constants_ibz.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/norm_equation.hpp>
#include <iso254/quaternion/reduction.hpp>
#include "tests/isogeny/isogeny_jobs.hpp"

using namespace iso254;
using namespace iso254::isotest;

namespace {

// A result as the words of its field elements and scalars.
using digest = std::vector<std::uint64_t>;

void put(digest& d, const std::uint64_t w[4]) {
  for (int k = 0; k < 4; k++) d.push_back(w[k]);
}
void put(digest& d, const fp2_t& a) {
  put(d, a.re.limb);
  put(d, a.im.limb);
}
void put(digest& d, const ec_point_t& P) {
  put(d, P.x);
  put(d, P.z);
}
void put(digest& d, const ec_curve_a24_t& E) {
  put(d, E.x);
  put(d, E.z);
}

const job_set& jobs() {
  static const job_set set;
  return set;
}

void put(digest& d, const job_outcome& o) {
  put(d, o.B);
  put(d, o.img[0]);
  put(d, o.img[1]);
}

// An isogeny job through the thread's default context.
digest isogeny_default(const isogeny_job& j) {
  digest d;
  put(d, run_job(j, jobs()));
  return d;
}

// An isogeny job on a context of the thread's own, step by step beside a second job on another.
digest isogeny_own_contexts(const isogeny_job& j, const isogeny_job& beside) {
  isogeny_ctx_owner a(isogeny_ctx_create()), b(isogeny_ctx_create());
  digest d;
  if (!a || !b) return d;
  job_outcome oj{}, ob{};
  for (int s = 0; s < kJobSteps; s++) {
    run_job_step(s, j, jobs(), oj, *a);
    run_job_step(s, beside, jobs(), ob, *b);
  }
  put(d, oj);
  put(d, ob);
  return d;
}

constexpr std::uint64_t kScalarA[4] = {0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x0f1e2d3c4b5a6978ULL,
                                       0x1122334455667788ULL};
constexpr std::uint64_t kScalarB[4] = {0x8877665544332211ULL, 0x0a1b2c3d4e5f6071ULL, 0x1ULL, 0x2ULL};

digest ladders() {
  ec_curve_t E;
  ec_curve_set_start(E);
  ec_curve_a24_t A24;
  ec_curve_set_start_a24(A24);
  ec_basis_t B;
  ec_basis_load_2_torsion(B);
  ec_point_t R;
  digest d;
  xMUL(R, B.P, kScalarA, E);
  put(d, R);
  xMULv2(R, B.Q, kScalarB, 200, A24);
  put(d, R);
  ec_ladder3pt(R, kScalarA, B.P, B.Q, B.PQ, E);
  put(d, R);
  xDBLMUL(R, B.P, kScalarA, B.Q, kScalarB, B.PQ, E);
  put(d, R);
  return d;
}

// R = [a]P + [b]Q in the basis of the 2^126- (or 3^78-) torsion, and its logarithm.
digest logarithm(bool two) {
  ec_curve_t E;
  ec_curve_set_start(E);
  ec_basis_t B;
  if (two) {
    ec_basis_load_2_torsion(B);
  } else {
    ec_basis_load_3_torsion(B);
  }
  const std::uint64_t a[4] = {0x5555aaaa5555aaaaULL, 0x0123456789abcdefULL >> 6, 0, 0};
  const std::uint64_t b[4] = {0x0f0f0f0f0f0f0f0fULL, 0x0000ffff0000ffffULL, 0, 0};
  ec_point_t R;
  xDBLMUL(R, B.P, a, B.Q, b, B.PQ, E);
  std::uint64_t la[4], lb[4];
  const bool found = two ? ec_dlog_2(la, lb, B, R, E) : ec_dlog_3(la, lb, B, R, E);
  digest d;
  put(d, la);
  put(d, lb);
  d.push_back(found);
  return d;
}

digest logarithms() {
  digest d = logarithm(true);
  for (std::uint64_t v : logarithm(false)) d.push_back(v);
  return d;
}

// Field elements x_k = x(P)^k, for polynomial inputs.
std::vector<fp2_t> powers(int n) {
  std::vector<fp2_t> v(n);
  const ec_point_t P = load_point(xPA);
  v[0] = P.x;
  for (int k = 1; k < n; k++) fp2_mul(v[k], v[k - 1], P.x);
  return v;
}

// A product tree over 13 linear leaves with its reciprocal tree and a remainder tree; a
// self-reciprocal tree of quadratics; a product long enough to take its scratch from the heap.
digest polynomial_trees() {
  constexpr int n = 13, nodes = 31, leng = 2 * n;
  const std::vector<fp2_t> x = powers(2 * n + 3 * 5 + 2 * 300);
  digest d;
  fp2_t* ptree[nodes];
  int deg[nodes];
  product_tree_LENFeq2(ptree, deg, 0, x.data(), n);
  fp2_t* R[nodes];
  fp2_t A[nodes];
  reciprocal_tree(R, A, leng, ptree, deg, 0, n);
  fp2_t out[n];
  multieval_unscaled(out, x.data() + 5, leng, R, A, ptree, deg, 0, n);
  for (const fp2_t& v : out) put(d, v);
  for (int k = 0; k <= n; k++) put(d, ptree[0][k]);
  clear_tree(R, 0, n);
  clear_tree(ptree, 0, n);

  std::vector<fp2_t> q(3 * 5);
  for (int j = 0; j < 5; j++) {
    q[3 * j] = q[3 * j + 2] = x[2 * n + 3 * j];
    q[3 * j + 1] = x[2 * n + 3 * j + 1];
  }
  fp2_t* stree[15];
  int sdeg[15];
  product_tree_selfreciprocal_LENFeq3(stree, sdeg, 0, q.data(), 5);
  for (int k = 0; k <= 10; k++) put(d, stree[0][k]);
  clear_tree(stree, 0, 5);

  std::vector<fp2_t> h(599);
  const fp2_t* f = x.data() + 2 * n + 15;
  poly_mul(h.data(), f, 300, f + 300, 300);
  for (const fp2_t& v : h) put(d, v);
  return d;
}

void put(digest& d, const ibz_t& z) {
  d.push_back(static_cast<std::uint64_t>(z->_mp_size));
  for (std::size_t n = 0; n < mpz_size(z); n++) d.push_back(mpz_getlimbn(z, static_cast<mp_size_t>(n)));
}

// An element of norm p^2 + 2, its ideal O0 gamma + O0 (p^2 + 2), that ideal's square as a lattice
// and its LLL basis: the quaternion layer's Hermite forms, products and reduction, whose scratch
// integers come from a stock per thread.
digest quaternions() {
  digest d;
  ibz_t N;
  ibz_init(N);
  ibz_mul(N, CHARACTERISTIC, CHARACTERISTIC);
  mpz_add_ui(N, N, 2);
  quat_elem_t gamma, basis[4];
  quat_elem_init(gamma);
  for (auto& b : basis) quat_elem_init(b);
  quat_left_ideal_t I;
  quat_left_ideal_init(I);
  quat_lattice_t square;
  quat_lattice_init(square);
  int tries = 0;
  if (quat_represent_integer(gamma, tries, N, 7, QUAT_REPRESENT_INTEGER_TRIES) &&
      quat_left_ideal_create(I, gamma, N)) {
    quat_lattice_mul(square, I.lattice, I.lattice);
    quat_left_ideal_reduce(basis, I);
    for (const auto& row : square.basis)
      for (const auto& z : row) put(d, z);
    for (const auto& b : basis)
      for (const auto& z : b.coord) put(d, z);
  }
  quat_lattice_finalize(square);
  quat_left_ideal_finalize(I);
  for (auto& b : basis) quat_elem_finalize(b);
  quat_elem_finalize(gamma);
  ibz_finalize(N);
  return d;
}

struct workload {
  std::string name;
  std::function<digest()> run;
};

std::vector<workload> workloads() {
  std::vector<workload> w;
  const std::vector<isogeny_job>& js = jobs().jobs;
  for (std::size_t k = 0; k < js.size(); k++) {
    const isogeny_job& j = js[k];
    const isogeny_job& beside = js[(k + 1) % js.size()];
    w.push_back({std::string("isogeny ") + j.name + ", default context", [&j] { return isogeny_default(j); }});
    w.push_back({std::string("isogeny ") + j.name + " beside " + beside.name + ", own contexts",
                 [&j, &beside] { return isogeny_own_contexts(j, beside); }});
  }
  w.push_back({"ladders", ladders});
  w.push_back({"logarithm 2^126", [] { return logarithm(true); }});
  w.push_back({"logarithm 3^78", [] { return logarithm(false); }});
  w.push_back({"polynomial trees", polynomial_trees});
  w.push_back({"quaternions", quaternions});
  return w;
}

constexpr int kThreads = 4;
constexpr int kRounds = 3;

TEST(Threads, EveryLayerGivesTheSingleThreadedResultsOnSeveralThreadsAtOnce) {
  const std::vector<workload> w = workloads();
  std::vector<digest> expected;
  for (const workload& x : w) expected.push_back(x.run());

  std::vector<std::vector<std::string>> wrong(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();  // all threads begin together
      for (int r = 0; r < kRounds; r++) {
        // Thread t starts its round at workload (t * size / kThreads + r), so that the threads
        // run different kinds side by side.
        const std::size_t first = t * w.size() / kThreads + static_cast<std::size_t>(r);
        for (std::size_t k = 0; k < w.size(); k++) {
          const std::size_t x = (first + k) % w.size();
          if (w[x].run() != expected[x]) wrong[t].push_back(w[x].name);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) {
    SCOPED_TRACE(testing::Message() << "thread " << t);
    EXPECT_TRUE(wrong[t].empty()) << wrong[t].size() << " wrong results, the first: " << wrong[t][0];
  }
}

// The logarithms on a thread with a stack of EC_DLOG_STACK_BYTES (pthread_attr_setstacksize). The
// size holds for builds without sanitizers, whose instrumentation makes frames larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void* logarithms_on_this_thread(void* out) {
  *static_cast<digest*>(out) = logarithms();
  return nullptr;
}

TEST(Threads, LogarithmsRunOnTheDocumentedStackSize) {
  if (kSanitized) GTEST_SKIP() << "sanitizer frames exceed the documented stack";
  const digest expected = logarithms();

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, EC_DLOG_STACK_BYTES), 0);
  digest got;
  pthread_t th;
  ASSERT_EQ(pthread_create(&th, &attr, logarithms_on_this_thread, &got), 0);
  ASSERT_EQ(pthread_join(th, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(got, expected);
}

}  // namespace
