// The number of half-delta steps the inversions run, against a bound on the steps that any input
// needs, derived here for p. The steps act on (delta, f, g):
//   delta > 0 and g odd: (1 - delta, g, (g - f)/2)   (swap)
//   delta < 0 and g odd: (1 + delta, f, (g + f)/2)   (odd)
//   g even:              (1 + delta, f, g/2)         (even)
// from delta = 1/2, f = p and 0 < g < p; once g = 0 it stays 0.
//
// The derivation is the convex-hull analysis of these steps that gf/fp_inv.cpp cites. After n
// steps, a convex polygon per value of delta holds every (f, g) with g != 0 that some input
// reaches with that delta. A step maps each polygon by the linear maps of the cases it can take
// (the map of a case applied to the whole polygon holds the images of the points that take it)
// and the polygon of each new delta is the hull of what arrives there. Every reachable (f, g) is
// an integer point with f odd and g != 0: a polygon that few lattice lines cross is cut down to
// the hull of those points on them, and dropped when it has none. When no polygon is left, every
// input has reached g = 0. Vertices are kept to a few bits, at a power of two per coordinate,
// rounded outward: the polygons can only grow, so what comes out is still a bound.
//
// The analysis is checked against every input of small moduli, where a count of the steps of each
// input gives the exact worst case.
#include <gmpxx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "gf/fp_internal.hpp"
#include "reference/field_ref.hpp"

using namespace iso254;

namespace {

using i64 = std::int64_t;

// A vertex (f, g) stands for the point (f 2^ef, g 2^eg) of its polygon.
struct Vertex {
  i64 f, g;
  bool operator<(const Vertex& o) const { return f != o.f ? f < o.f : g < o.g; }
  bool operator==(const Vertex& o) const = default;
};

struct Polygon {
  std::vector<Vertex> v;  // counterclockwise, no three on a line
  int ef, eg;
};

// The bits a stored coordinate keeps (bits below): with |coordinates| < 2^(bits + 2), every cross
// product below fits 63 bits.
constexpr int kMaxBits = 28;
static_assert(2 * (kMaxBits + 3) < 63);

// The bits the analysis of p keeps: more change nothing there.
constexpr int kAnalysisBits = 12;

// The most lattice lines a polygon may cross to be cut down to its lattice points.
constexpr int kMaxLines = 4;

i64 cross(const Vertex& o, const Vertex& a, const Vertex& b) {
  return (a.f - o.f) * (b.g - o.g) - (a.g - o.g) * (b.f - o.f);
}

// The convex hull (Andrew's monotone chain), counterclockwise; one or two points when flat.
std::vector<Vertex> hull(std::vector<Vertex> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() <= 2) return pts;
  std::vector<Vertex> h(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); i++) {  // the lower hull, left to right
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) k--;
    h[k++] = pts[i];
  }
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {  // the upper hull, back
    while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0) k--;
    h[k++] = pts[i];
  }
  h.resize(k - 1);  // the first point came round again
  return h;
}

// Q + [0, size.f] x [0, size.g] (Minkowski sum) for a convex polygon Q, counterclockwise: the
// edges of both, merged by angle from their lowest vertices.
std::vector<Vertex> plus_rectangle(std::vector<Vertex> Q, const Vertex& size) {
  if (size.f == 0 && size.g == 0) return Q;
  std::vector<Vertex> R = {{0, 0}, {size.f, 0}, {size.f, size.g}, {0, size.g}};
  R.erase(std::unique(R.begin(), R.end()), R.end());
  if (R.size() > 2 && R.back() == R.front()) R.pop_back();
  if (Q.size() == 1) {
    for (Vertex& x : R) x = {x.f + Q[0].f, x.g + Q[0].g};
    return R;
  }
  const auto lowest = [](const Vertex& a, const Vertex& b) {
    return a.g != b.g ? a.g < b.g : a.f < b.f;
  };
  std::rotate(Q.begin(), std::min_element(Q.begin(), Q.end(), lowest), Q.end());
  const std::size_t nq = Q.size(), nr = R.size();
  const auto edge = [](const std::vector<Vertex>& P, std::size_t i) {
    const Vertex& a = P[i % P.size()];
    const Vertex& b = P[(i + 1) % P.size()];
    return Vertex{b.f - a.f, b.g - a.g};
  };
  std::vector<Vertex> sum;
  for (std::size_t i = 0, j = 0; i < nq || j < nr;) {
    sum.push_back({Q[i % nq].f + R[j % nr].f, Q[i % nq].g + R[j % nr].g});
    const Vertex a = edge(Q, i), b = edge(R, j);
    const i64 turn = i == nq ? -1 : j == nr ? 1 : a.f * b.g - a.g * b.f;
    if (turn >= 0) i++;
    if (turn <= 0) j++;
  }
  return sum;
}

int bit_length(i64 x) {
  return x == 0 ? 0 : 64 - __builtin_clzll(static_cast<std::uint64_t>(x < 0 ? -x : x));
}

// m 2^e (a term of a coordinate) at the exponent E: exact when e >= E (the caller keeps it within
// bits + 2 bits), else the floor and the ceiling.
struct Range {
  i64 lo, hi;
};
Range at_exponent(i64 m, int e, int E) {
  if (e >= E) return {m << (e - E), m << (e - E)};
  const int s = std::min(E - e, 63);
  return {m >> s, -((-m) >> s)};
}

// A coordinate of an image: a sum of one or two terms m 2^e.
struct Coordinate {
  i64 m[2];
  int e[2];
  int terms;
  int bits() const {  // an upper bound on log2 |value| + 1
    int b = 0;
    for (int i = 0; i < terms; i++) b = std::max(b, m[i] == 0 ? 0 : bit_length(m[i]) + e[i]);
    return b + (terms - 1);
  }
  int exact_exponent() const { return terms == 1 ? e[0] : std::min(e[0], e[1]); }
  Range at(int E) const {
    Range r{0, 0};
    for (int i = 0; i < terms; i++) {
      const Range t = at_exponent(m[i], e[i], E);
      r.lo += t.lo;
      r.hi += t.hi;
    }
    return r;
  }
};

enum class Case { even, odd, swap };

struct Image {
  Coordinate f, g;
};

// The image of a vertex of P under the map of a case.
Image image(Case c, const Vertex& x, const Polygon& P) {
  switch (c) {
    case Case::even:  // (f, g/2)
      return {{{x.f, 0}, {P.ef, 0}, 1}, {{x.g, 0}, {P.eg - 1, 0}, 1}};
    case Case::odd:  // (f, (g + f)/2)
      return {{{x.f, 0}, {P.ef, 0}, 1}, {{x.g, x.f}, {P.eg - 1, P.ef - 1}, 2}};
    case Case::swap:  // (g, (g - f)/2)
      break;
  }
  return {{{x.g, 0}, {P.eg, 0}, 1}, {{x.g, -x.f}, {P.eg - 1, P.ef - 1}, 2}};
}

// What arrives at one delta: polygons of the previous step with the case that maps them there.
using Arrivals = std::vector<std::pair<Case, const Polygon*>>;

// The hull of the images (each the corners of its ranges, so that it holds the exact image), at
// the finest exponents that keep them to the given bits.
Polygon hull_of_images(const Arrivals& from, int bits) {
  int exact_f = INT32_MAX, exact_g = INT32_MAX, bits_f = INT32_MIN, bits_g = INT32_MIN;
  for (const auto& [c, P] : from) {
    for (const Vertex& x : P->v) {
      const Image y = image(c, x, *P);
      exact_f = std::min(exact_f, y.f.exact_exponent());
      exact_g = std::min(exact_g, y.g.exact_exponent());
      bits_f = std::max(bits_f, y.f.bits());
      bits_g = std::max(bits_g, y.g.bits());
    }
  }
  Polygon Q{{}, std::max(exact_f, bits_f - bits), std::max(exact_g, bits_g - bits)};
  std::vector<Vertex> low;  // the lower left corners of the ranges
  Vertex size{0, 0};        // the largest ranges
  for (const auto& [c, P] : from) {
    for (const Vertex& x : P->v) {
      const Image y = image(c, x, *P);
      const Range f = y.f.at(Q.ef), g = y.g.at(Q.eg);
      low.push_back({f.lo, g.lo});
      size = {std::max(size.f, f.hi - f.lo), std::max(size.g, g.hi - g.lo)};
    }
  }
  Q.v = plus_rectangle(hull(std::move(low)), size);
  return Q;
}

// ---- cutting a polygon down to its lattice points -----------------------------------------------

struct Direction {
  i64 a, b;  // the lines a f + b g = c
};

// The vertices less the first, in floating point (the differences are exact integers).
struct Spread {
  std::vector<long double> df, dg;
  explicit Spread(const Polygon& P) {
    for (const Vertex& x : P.v) {
      df.push_back(std::ldexp(static_cast<long double>(x.f - P.v[0].f), P.ef));
      dg.push_back(std::ldexp(static_cast<long double>(x.g - P.v[0].g), P.eg));
    }
  }
};

// A direction across which the polygon is thin: the shortest vector of the integer lattice in the
// norm of the spread of the vertices (Lagrange-Gauss reduction, in floating point: the choice
// needs no exactness, the count of lines that follows is exact). A basis stays a basis, so the
// direction is primitive.
Direction thin_direction(const Spread& s) {
  long double A = 0, B = 0, C = 0;
  for (std::size_t i = 0; i < s.df.size(); i++) {
    A += s.df[i] * s.df[i];
    B += s.df[i] * s.dg[i];
    C += s.dg[i] * s.dg[i];
  }
  const auto dot = [&](const Direction& u, const Direction& w) {
    const long double ua = static_cast<long double>(u.a), ub = static_cast<long double>(u.b);
    const long double wa = static_cast<long double>(w.a), wb = static_cast<long double>(w.b);
    return A * ua * wa + B * (ua * wb + ub * wa) + C * ub * wb;
  };
  Direction u{1, 0}, w{0, 1};
  if (dot(u, u) > dot(w, w)) std::swap(u, w);
  while (dot(u, u) > 0) {
    const long double k = std::round(dot(u, w) / dot(u, u));
    const long double a = static_cast<long double>(w.a) - k * static_cast<long double>(u.a);
    const long double b = static_cast<long double>(w.b) - k * static_cast<long double>(u.b);
    if (std::fabs(a) > 0x1p30L || std::fabs(b) > 0x1p30L) break;  // far too skewed to matter
    w = {static_cast<i64>(a), static_cast<i64>(b)};
    if (dot(w, w) >= dot(u, u)) break;
    std::swap(u, w);
  }
  return u;
}

// Whether more than kMaxLines lines a f + b g = c certainly cross the polygon: its width along
// the direction in floating point, less a bound on the rounding.
bool certainly_wide(const Spread& s, const Direction& n) {
  long double lo = 0, hi = 0, size = 0;
  for (std::size_t i = 0; i < s.df.size(); i++) {
    const long double x = static_cast<long double>(n.a) * s.df[i];
    const long double y = static_cast<long double>(n.b) * s.dg[i];
    lo = std::min(lo, x + y);
    hi = std::max(hi, x + y);
    size = std::max(size, std::fabs(x) + std::fabs(y));
  }
  return hi - lo - 0x1p-50L * size > kMaxLines + 1;
}

// x with a x + b y = 1, for coprime a, b.
void bezout(i64 a, i64 b, i64& x, i64& y) {
  i64 x0 = 1, y0 = 0, x1 = 0, y1 = 1;
  while (b != 0) {
    const i64 q = a / b, r = a - q * b;
    a = b;
    b = r;
    const i64 x2 = x0 - q * x1, y2 = y0 - q * y1;
    x0 = x1;
    y0 = y1;
    x1 = x2;
    y1 = y2;
  }
  x = a < 0 ? -x0 : x0;
  y = a < 0 ? -y0 : y0;
}

mpz_class floor_div(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_fdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}
mpz_class ceil_div(const mpz_class& a, const mpz_class& b) {
  mpz_class q;
  mpz_cdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}

struct Point {
  mpz_class f, g;
};

// The points base + t d for t in [lo, hi] (integers; unbounded while unset), cut by constraints
// alpha + beta t >= 0.
struct Interval {
  std::optional<mpz_class> lo, hi;
  bool empty = false;
  void require(const mpz_class& alpha, const mpz_class& beta) {
    if (beta == 0) {
      if (alpha < 0) empty = true;
    } else if (beta > 0) {
      const mpz_class t = ceil_div(-alpha, beta);
      if (!lo || t > *lo) lo = t;
    } else {
      const mpz_class t = floor_div(-alpha, beta);
      if (!hi || t < *hi) hi = t;
    }
  }
};

// The lattice points with f odd and g != 0 on the line a f + b g = c, inside the polygon with
// vertices V / 2^s (exact integers V): the ends of the runs they form.
void points_on_line(const std::vector<Point>& V, const mpz_class& scale, const Direction& n,
                    const mpz_class& c, std::vector<Point>& out) {
  i64 x, y;
  bezout(n.a, n.b, x, y);
  const Point base{c * x, c * y}, d{mpz_class(-n.b), mpz_class(n.a)};  // every point of the line
  Interval t;
  if (V.size() == 1) {  // a single point: on the line only as that point
    const mpz_class& along = d.f != 0 ? d.f : d.g;
    const mpz_class num = (d.f != 0 ? V[0].f - scale * base.f : V[0].g - scale * base.g);
    if (num % (scale * along) != 0) return;
    const mpz_class t0 = num / (scale * along);
    if (scale * (base.f + t0 * d.f) != V[0].f || scale * (base.g + t0 * d.g) != V[0].g) return;
    t.lo = t.hi = t0;
  } else {
    // Inside: on the left of every edge (for two vertices: on the segment's line, between them).
    for (std::size_t i = 0; i < V.size(); i++) {
      const Point& p = V[i];
      const Point& q = V[(i + 1) % V.size()];
      const mpz_class ef = q.f - p.f, eg = q.g - p.g;
      const mpz_class uf = scale * base.f - p.f, ug = scale * base.g - p.g;
      t.require(ef * ug - eg * uf, scale * (ef * d.g - eg * d.f));
      if (V.size() == 2) t.require(ef * uf + eg * ug, scale * (ef * d.f + eg * d.g));
    }
  }
  if (t.empty || !t.lo || !t.hi || *t.lo > *t.hi) return;
  mpz_class lo = *t.lo, hi = *t.hi, step = 1;
  // f = base.f + t d.f odd: every t, no t, or one parity of t.
  if (d.f % 2 == 0) {
    if (base.f % 2 == 0) return;
  } else {
    step = 2;
    const mpz_class parity = (1 - base.f) % 2 == 0 ? 0 : 1;
    if ((lo - parity) % 2 != 0) lo += 1;
    if ((hi - parity) % 2 != 0) hi -= 1;
    if (lo > hi) return;
  }
  const auto at = [&](const mpz_class& s) { return Point{base.f + s * d.f, base.g + s * d.g}; };
  // g = base.g + t d.g != 0: the run splits around the t of g = 0.
  if (d.g == 0) {
    if (base.g == 0) return;
  } else if (base.g % d.g == 0) {
    const mpz_class t0 = -base.g / d.g;
    if (lo <= t0 && t0 <= hi && (t0 - lo) % step == 0) {
      if (t0 - step >= lo) {
        out.push_back(at(lo));
        out.push_back(at(t0 - step));
      }
      if (t0 + step <= hi) {
        out.push_back(at(t0 + step));
        out.push_back(at(hi));
      }
      return;
    }
  }
  out.push_back(at(lo));
  out.push_back(at(hi));
}

// A polygon that holds the points, at the finest exponents (from 0) that keep them to the given
// bits.
Polygon enclose(const std::vector<Point>& pts, int bits) {
  const auto exponent = [&](mpz_class Point::*c) {
    std::size_t most = 0;
    for (const Point& x : pts) most = std::max(most, mpz_sizeinbase((x.*c).get_mpz_t(), 2));
    return std::max(0, static_cast<int>(most) - bits);
  };
  Polygon P{{}, exponent(&Point::f), exponent(&Point::g)};
  std::vector<Vertex> corners;
  mpz_class f[2], g[2];
  for (const Point& x : pts) {
    mpz_fdiv_q_2exp(f[0].get_mpz_t(), x.f.get_mpz_t(), static_cast<mp_bitcnt_t>(P.ef));
    mpz_cdiv_q_2exp(f[1].get_mpz_t(), x.f.get_mpz_t(), static_cast<mp_bitcnt_t>(P.ef));
    mpz_fdiv_q_2exp(g[0].get_mpz_t(), x.g.get_mpz_t(), static_cast<mp_bitcnt_t>(P.eg));
    mpz_cdiv_q_2exp(g[1].get_mpz_t(), x.g.get_mpz_t(), static_cast<mp_bitcnt_t>(P.eg));
    for (const mpz_class& a : f)
      for (const mpz_class& b : g) corners.push_back({a.get_si(), b.get_si()});
  }
  P.v = hull(std::move(corners));
  return P;
}

// The polygon cut down to the hull of its lattice points with f odd and g != 0 (empty when there
// are none), or nothing when more than kMaxLines lattice lines cross it.
std::optional<Polygon> lattice_hull(const Polygon& P, int bits) {
  const Spread spread(P);
  const Direction n = thin_direction(spread);
  if (certainly_wide(spread, n)) return std::nullopt;
  const int e = std::min({P.ef, P.eg, 0});  // the vertices are V / 2^-e
  const mpz_class scale = mpz_class(1) << -e;
  std::vector<Point> V;
  for (const Vertex& x : P.v) {
    V.push_back({mpz_class(x.f) << (P.ef - e), mpz_class(x.g) << (P.eg - e)});
  }
  mpz_class lo, hi;
  for (std::size_t i = 0; i < V.size(); i++) {
    const mpz_class c = n.a * V[i].f + n.b * V[i].g;
    if (i == 0 || c < lo) lo = c;
    if (i == 0 || c > hi) hi = c;
  }
  lo = ceil_div(lo, scale);
  hi = floor_div(hi, scale);
  if (hi - lo >= kMaxLines) return std::nullopt;
  std::vector<Point> pts;
  for (mpz_class c = lo; c <= hi; ++c) points_on_line(V, scale, n, c, pts);
  return enclose(pts, bits);
}

// ---- the steps on the polygons -----------------------------------------------------------------

// Polygons by 2 delta (odd).
using State = std::map<int, Polygon>;

State step(const State& state, int bits) {
  std::map<int, Arrivals> arrivals;
  for (const auto& [z, P] : state) {
    arrivals[z + 2].push_back({Case::even, &P});
    if (z > 0) {
      arrivals[2 - z].push_back({Case::swap, &P});
    } else {
      arrivals[z + 2].push_back({Case::odd, &P});
    }
  }
  State next;
  for (const auto& [z, from] : arrivals) {
    Polygon Q = hull_of_images(from, bits);
    if (std::optional<Polygon> cut = lattice_hull(Q, bits)) Q = std::move(*cut);
    if (!Q.v.empty()) next.emplace(z, std::move(Q));
  }
  return next;
}

// The steps after which every 0 < g < q has reached g = 0 from f = q (q odd, q > 2), by the
// analysis above with coordinates of the given bits (1 to kMaxBits); 0 if it has not ended
// within max_steps.
int step_bound(const mpz_class& q, int bits, int max_steps) {
  if (bits < 1 || bits > kMaxBits) return 0;
  State state;
  state.emplace(1, enclose({{q, 1}, {q, q - 1}}, bits));
  for (int n = 1; n <= max_steps; n++) {
    state = step(state, bits);
    if (state.empty()) return n;
  }
  return 0;
}

// The steps from (1/2, q, g) to g = 0, one at a time (z = 2 delta).
int steps_to_zero(i64 q, i64 g) {
  i64 f = q, z = 1;
  int n = 0;
  for (; g != 0; n++) {
    if ((g & 1) != 0 && z > 0) {
      const i64 t = f;
      f = g;
      g = (g - t) / 2;
      z = 2 - z;
    } else {
      g = (g & 1) != 0 ? (g + f) / 2 : g / 2;
      z += 2;
    }
  }
  return n;
}

// The analysis against every input of moduli small enough to count: a bound, and with the bits
// of the analysis of p a close one. With 6 bits per coordinate the rounding takes part from the
// first step.
TEST(FpInvSteps, TheAnalysisBoundsTheWorstInputOfSmallModuli) {
  for (i64 q : {8191, 65521, 131071}) {
    int worst = 0;
    for (i64 g = 1; g < q; g++) worst = std::max(worst, steps_to_zero(q, g));
    SCOPED_TRACE(testing::Message() << "q = " << q << ", worst input " << worst);
    EXPECT_GE(step_bound(q, 6, 1000), worst) << "6 bits";
    const int bound = step_bound(q, kAnalysisBits, 1000);
    EXPECT_GE(bound, worst);
    EXPECT_LE(bound, worst + 2) << "far from the worst input";
  }
}

// fp_inv runs batches of half-delta steps; for every input to reach g = 0, and so its inverse, it
// must run at least the steps the analysis proves for p.
TEST(FpInvSteps, FpInvRunsTheStepsTheAnalysisProves) {
  const int bound = step_bound(test::prime(), kAnalysisBits, 1000);
  ASSERT_GT(bound, 0);
  EXPECT_GE(gf_detail::FP_INV_BATCHES * gf_detail::FP_INV_BATCH_STEPS, bound);
}

}  // namespace
