// The transform route of the products started cold on several threads at once. The route builds
// its reconstruction constants on first use, and nothing in this process multiplies before the
// threads start (this executable holds this one test, so no other test warms the route up), so
// the threads' first products race for those constants. Each thread multiplies its own operands,
// both past POLY_MUL_LONG_LENGTH (one thread squares, the path with one operand transformed);
// after the join every result is compared with the schoolbook product. ThreadSanitizer (the tsan
// preset) reports an unsynchronised first use; the comparison catches constants read half built.
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <iso254/poly/poly-mul.hpp>
#include "reference/poly_ref.hpp"

using namespace iso254;
using namespace iso254::polytest;

namespace {

constexpr int kThreads = 4;

struct Product {
  Poly f, g, h;
  bool square;
};

TEST(TransformColdStart, FirstProductsOnSeveralThreadsAtOnceMatchTheSchoolbook) {
  Rng rng(7);
  std::vector<Product> products;
  for (int t = 0; t < kThreads; t++) {
    Product p;
    p.square = t == 0;
    p.f = rng.poly(POLY_MUL_LONG_LENGTH + 37 * t);
    p.g = p.square ? p.f : rng.poly(POLY_MUL_LONG_LENGTH + 11 * (kThreads - t));
    p.h.resize(p.f.size() + p.g.size() - 1);
    products.push_back(p);
  }

  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (Product& p : products) {
    threads.emplace_back([&start, &p] {
      start.arrive_and_wait();  // all first products begin together
      const int lenf = static_cast<int>(p.f.size()), leng = static_cast<int>(p.g.size());
      poly_mul(p.h.data(), p.f.data(), lenf, p.square ? p.f.data() : p.g.data(), leng);
    });
  }
  for (std::thread& th : threads) th.join();

  for (std::size_t t = 0; t < products.size(); t++) {
    const Product& p = products[t];
    SCOPED_TRACE(testing::Message() << "thread " << t << ": " << p.f.size() << " x " << p.g.size());
    const Poly want = schoolbook(p.f, p.g);
    EXPECT_EQ(first_diff(p.h.data(), want, static_cast<int>(want.size())), -1);
  }
}

}  // namespace
