// The norm equations in O0 and the ideals of norm 2^e and 3^e against isogenies of E0, for the
// Python module iso254: module functions on Python ints, ideals as their 704-byte encodings
// (iso254/quaternion/encoding.hpp), curves and points as the module's Curve, Point and Fp2 (built
// and read through their Python interfaces). Refusals raise ValueError. The calls release the GIL
// while the library computes, on C++ copies of their arguments.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <iso254/gf/encoding.hpp>
#include <iso254/iso254.hpp>
#include <iso254/quaternion/encoding.hpp>
#include <iso254/quaternion/ideal_isogeny.hpp>
#include <iso254/quaternion/norm_equation.hpp>

namespace py = pybind11;
using namespace iso254;

namespace {

// An ibz_t owned for the length of a call.
struct big {
  // Both constructors initialise v and the destructor finalizes it. Copying is deleted because two
  // objects holding the same limbs would finalize them twice.
  ibz_t v;
  big() { ibz_init(v); }
  // Goes through decimal text so that a Python int of any size or sign can enter: -12 travels as
  // "-12". The cast to handle makes py::str call Python's str() on the int.
  explicit big(const py::int_& x) {
    ibz_init(v);
    const std::string text = py::str(static_cast<const py::handle&>(x)).cast<std::string>();
    if (!ibz_set_from_str(v, text.c_str(), 10)) throw std::logic_error("str(int) is not decimal");
  }
  ~big() { ibz_finalize(v); }
  big(const big&) = delete;
  big& operator=(const big&) = delete;
  // mpz_sizeinbase counts digits only, so the extra 2 leaves room for a minus sign and the
  // terminator: -12 needs 2 + 2 = 4 characters. text may end up longer than the number, hence the
  // read through c_str(), which stops at the terminator.
  py::int_ to_int() const {
    std::string text(mpz_sizeinbase(v, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, v);
    return py::int_(py::str(text.c_str()));
  }
};

// Ties the ideal's storage to a scope, so the refusals thrown as exceptions in the bindings below
// still finalize it.
struct left_ideal {
  quat_left_ideal_t v;
  left_ideal() { quat_left_ideal_init(v); }
  ~left_ideal() { quat_left_ideal_finalize(v); }
  left_ideal(const left_ideal&) = delete;
  left_ideal& operator=(const left_ideal&) = delete;
};

void decode_ideal(quat_left_ideal_t& I, const py::bytes& data) {
  const std::string b = data;
  std::uint8_t in[QUAT_LEFT_IDEAL_ENCODED_BYTES];
  if (b.size() != sizeof in) throw py::value_error("an ideal is encoded in 704 bytes");
  std::copy(b.begin(), b.end(), in);
  if (!quat_left_ideal_decode(I, in))
    throw py::value_error("not the encoding of a left O0-ideal in normal form");
}

// Reads an element through its Python method to_bytes, so this code needs no access to the C++
// type behind the Python class. The size test comes first in the || so that the decoder never
// reads past a short string. A failure here is a logic_error, which Python sees as RuntimeError
// and not ValueError.
fp2_t fp2_of(const py::handle& x) {
  const std::string b = x.attr("to_bytes")().cast<std::string>();
  fp2_t a;
  if (b.size() != FP2_ENCODED_BYTES ||
      !fp2_decode(a, reinterpret_cast<const std::uint8_t*>(b.data())))
    throw std::logic_error("Fp2.to_bytes gave no encoding");
  return a;
}

py::object py_fp2(const py::module_& m, const fp2_t& a) {
  std::uint8_t b[FP2_ENCODED_BYTES];
  fp2_encode(b, a);
  return m.attr("Fp2").attr("from_bytes")(py::bytes(reinterpret_cast<const char*>(b), sizeof b));
}

// Hands X and Z over as they are, without dividing, so the Point keeps the projective scaling the
// library produced.
py::object py_point(const py::module_& m, const ec_point_t& P) {
  return m.attr("Point")(py_fp2(m, P.x), py_fp2(m, P.z));
}

}  // namespace

// Fp2, Point and Curve are looked up on m when a call builds its result, not while binding. The
// functions that return them therefore need m later on, and ideal_isogeny captures it by value to
// keep a reference.
void bind_deuring(py::module_& m) {
  m.attr("REPRESENT_INTEGER_TRIES") = QUAT_REPRESENT_INTEGER_TRIES;

  m.def(
      "represent_integer",
      [](const py::int_& N, const py::int_& seed, int max_tries) {
        // Both comparisons are done by Python, so a seed of any size is judged before the cast:
        // 2^64 - 1 passes and fits 64 bits, 2^64 and -1 are refused.
        if (seed < py::int_(0) || !(seed < py::int_(1).attr("__lshift__")(64)))
          throw py::value_error("seed must be an integer in [0, 2^64)");
        const std::uint64_t s = seed.cast<std::uint64_t>();
        big n(N);
        quat_elem_t g;
        quat_elem_init(g);
        int tries = 0;
        // The lambda is called on the spot to bound the release: the GIL is held again before the
        // code below creates ints, tuples or exceptions.
        const bool ok = [&] {
          py::gil_scoped_release release;
          return quat_represent_integer(g, tries, n.v, s, max_tries);
        }();
        big c[4];
        if (ok)
          for (int r = 0; r < 4; r++) {  // 2 gamma = c0 + c1 i + c2 j + c3 k
            // The coordinates share one denominator, so doubling first and then dividing gives the
            // numerators over 2: coord 3 with denom 2 becomes 6 / 2 = 3. mpz_divexact needs a
            // division without remainder, which holds because elements of O0 have at most halves
            // as coordinates.
            ibz_mul_2exp(c[r].v, g.coord[r], 1);
            mpz_divexact(c[r].v, c[r].v, g.denom);
          }
        // g has no owning wrapper here, so it is finalized before the branch that may throw.
        quat_elem_finalize(g);
        if (!ok)
          throw py::value_error(
              "represent_integer: N out of range (below 2^10 p, 2^4000 or more, a multiple of p), "
              "max_tries < 1, or no solution within max_tries tries");
        return std::make_tuple(
            std::make_tuple(c[0].to_int(), c[1].to_int(), c[2].to_int(), c[3].to_int()), tries);
      },
      py::arg("N"), py::arg("seed"), py::arg("max_tries") = QUAT_REPRESENT_INTEGER_TRIES,
      "((a, b, c, d), tries): gamma = (a + b i + c j + d k)/2 in O0 of reduced norm\n"
      "(a^2 + b^2 + p (c^2 + d^2))/4 = N, drawn from the SplitMix64 stream of seed (the same\n"
      "seed gives the same gamma), and the number of pairs (c, d) tried. ValueError for N below\n"
      "2^10 p, of 4000 bits or more or divisible by p, for max_tries < 1, and when max_tries tries\n"
      "find nothing.");

  m.def(
      "ideal_from_kernel",
      [](const py::int_& a, const py::int_& b, int ell, int e) {
        big A(a), B(b);
        left_ideal I;
        const bool ok = [&] {
          py::gil_scoped_release release;
          return quat_left_ideal_from_kernel(I.v, A.v, B.v, ell, e);
        }();
        if (!ok)
          throw py::value_error(
              "ideal_from_kernel: ell must be 2 (1 <= e <= 126) or 3 (1 <= e <= 78) and a, b not "
              "both divisible by ell");
        std::uint8_t out[QUAT_LEFT_IDEAL_ENCODED_BYTES];
        if (!quat_left_ideal_encode(out, I.v)) throw std::logic_error("ideal does not encode");
        return py::bytes(reinterpret_cast<const char*>(out), sizeof out);
      },
      py::arg("a"), py::arg("b"), py::arg("ell"), py::arg("e"),
      "The left O0-ideal {beta in O0 : beta(K) = 0} of norm ell^e, as its 704-byte encoding, for the\n"
      "group K generated by [a]P_e + [b]Q_e, (P_e, Q_e) = [ell^(E - e)] of the shipped basis of\n"
      "E0[ell^E] (E = 126 or 78). ValueError for ell or e out of range or a, b both divisible by ell.");

  m.def(
      "ideal_kernel",
      [](const py::bytes& ideal) {
        left_ideal I;
        decode_ideal(I.v, ideal);
        big a, b;
        int ell = 0, e = 0;
        if (!quat_left_ideal_kernel(a.v, b.v, ell, e, I.v))
          throw py::value_error("ideal_kernel: the ideal is not integral, cyclic, of norm 2^e "
                                "(e <= 126) or 3^e (e <= 78)");
        return std::make_tuple(a.to_int(), b.to_int(), ell, e);
      },
      py::arg("ideal"),
      "(a, b, ell, e): the canonical pair of the kernel E0[I] on [ell^(E - e)] of the shipped basis,\n"
      "(1, k) or (k, 1) with ell | k, and the norm ell^e, of the encoded ideal. ValueError for an\n"
      "ideal that is not integral, not cyclic or not of norm 2^e (e <= 126) or 3^e (e <= 78).");

  m.def(
      "ideal_isogeny",
      [m](const py::bytes& ideal, const std::vector<py::object>& points) {
        // Everything that touches Python objects, the ideal's bytes and the attributes of each
        // point, is read into C++ values before the GIL is released.
        left_ideal I;
        decode_ideal(I.v, ideal);
        std::vector<ec_point_t> pts;
        for (const py::object& P : points) {
          const py::tuple xz = P.attr("projective");
          pts.push_back(ec_point_t{fp2_of(xz[0]), fp2_of(xz[1])});
        }
        ec_curve_t E;
        ec_point_t K;
        const bool ok = [&] {
          py::gil_scoped_release release;
          // pts is both input and output: the points of E0 go in and their images come back in the
          // same places, so the list built below keeps the caller's order.
          return quat_left_ideal_isogeny(E, K, pts.data(), static_cast<int>(pts.size()), I.v);
        }();
        if (!ok)
          throw py::value_error("ideal_isogeny: the ideal is not integral, cyclic, of norm 2^e "
                                "(e <= 126) or 3^e (e <= 78)");
        py::list images;
        for (const ec_point_t& P : pts) images.append(py_point(m, P));
        return py::make_tuple(m.attr("Curve")(py_fp2(m, E.A), py_fp2(m, E.C)), py_point(m, K), images);
      },
      py::arg("ideal"), py::arg("points") = std::vector<py::object>{},
      "(codomain, K, images): the codomain of the isogeny of E0 with kernel E0[I] (a Curve), the\n"
      "x of its canonical kernel generator (a Point) and the images of the given Points of E0.\n"
      "ValueError for an ideal that ideal_kernel refuses.");
}
