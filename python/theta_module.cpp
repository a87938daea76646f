// The theta layer in the Python module: (2,2)-isogeny chains between products of curves and Kani's
// embedding of a 3^e-isogeny of E0. Points, bases and curves cross as the module's Point, Basis
// and Curve objects, through the library's byte encodings (the types live in iso254_module.cpp).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <iso254/ec/encoding.hpp>
#include <iso254/theta/chain.hpp>
#include <iso254/theta/kani.hpp>

namespace py = pybind11;
using namespace iso254;

namespace {

// Works by duck typing: any object whose to_bytes() yields a decodable encoding is accepted, and
// one without that method raises Python's own AttributeError. The caller must hold the GIL.
ec_point_t point_in(const py::handle& P) {
  const std::string b = P.attr("to_bytes")().cast<std::string>();
  ec_point_t R;
  // The length is compared first because the decoder gets a bare pointer with no size; || skips
  // the decode when the length is wrong.
  if (b.size() != EC_POINT_ENCODED_BYTES ||
      !ec_point_decode(R, reinterpret_cast<const std::uint8_t*>(b.data())))
    throw py::value_error("not a Point");
  return R;
}

// Looks up Point on the module at call time, so that class must be registered there before the
// first result is returned, though not before bind_theta runs.
py::object point_out(const py::module_& m, const ec_point_t& P) {
  std::uint8_t b[EC_POINT_ENCODED_BYTES];
  ec_point_encode(b, P);
  return m.attr("Point").attr("from_bytes")(py::bytes(reinterpret_cast<const char*>(b), sizeof b));
}

ec_curve_t curve_in(const py::handle& E) {
  const std::string b = E.attr("to_bytes")().cast<std::string>();
  ec_curve_t R;
  if (b.size() != EC_CURVE_ENCODED_BYTES ||
      !ec_curve_decode(R, reinterpret_cast<const std::uint8_t*>(b.data())))
    throw py::value_error("not a Curve");
  return R;
}

py::object curve_out(const py::module_& m, const ec_curve_t& E) {
  std::uint8_t b[EC_CURVE_ENCODED_BYTES];
  // Encoding can fail, so every caller that returns a curve may raise ValueError here, even after
  // the chain itself succeeded.
  if (!ec_curve_encode(b, E)) throw py::value_error("the codomain is not a Montgomery curve");
  return m.attr("Curve").attr("from_bytes")(py::bytes(reinterpret_cast<const char*>(b), sizeof b),
                                            false);
}

// The third point PQ is carried along because x-only P and Q do not fix their difference.
ec_basis_t basis_in(const py::handle& B) {
  return ec_basis_t{point_in(B.attr("P")), point_in(B.attr("Q")), point_in(B.attr("PQ"))};
}

std::uint64_t u62(const py::int_& v, const char* what) {
  // Compares as Python integers before the cast, so a huge or negative value gets this message and
  // not a conversion error: 2^62 - 1 passes, 2^62 and -1 do not.
  if (v < py::int_(0) || !(v < py::int_(std::uint64_t{1} << 62)))
    throw py::value_error(std::string(what) + " must be an integer in [0, 2^62)");
  return v.cast<std::uint64_t>();
}

// A computed chain of Kani's embedding (the embedding's data and the chain's record).
struct KaniChain {
  theta_kani_t K;
  // Filled from K by theta_kani_chain, so K has to be set first.
  theta_chain_t F;
};

}  // namespace

void bind_theta(py::module_& m) {
  m.def(
      "kani_params",
      [](std::uint64_t q) {
        // For q = 11 the powers 2, 4 and 8 are too small and 16 - 11 = 5 = 1 + 4, so n = 4. For q
        // = 5 there is no answer: from 8 on, 2^n - 5 is 3 mod 4, which is never a sum of two
        // squares.
        int n;
        std::uint64_t a, b;
        if (!theta_kani_params_vartime(n, a, b, q))
          throw py::value_error("no 2^n - q = a^2 + b^2 with n <= 48 (q odd, q < 2^46)");
        return std::make_tuple(n, a, b);
      },
      py::arg("q"),
      "(n, a, b): the least n <= 48 with 2^n - q = a^2 + b^2, for an odd q < 2^46 (a plain "
      "search); ValueError if there is none.");

  m.def(
      "theta_chain",
      [m](const py::object& E1, const py::object& E2, const py::object& K1, const py::object& K2,
          int n, const std::vector<std::pair<py::object, py::object>>& points) {
        // All Python objects are turned into C++ values before the GIL is released below, since
        // the conversions call Python methods.
        const ec_curve_t e1 = curve_in(E1), e2 = curve_in(E2);
        const theta_kernel_t ker{basis_in(K1), basis_in(K2)};
        std::vector<ec_pair_t> pts;
        for (const auto& pr : points) pts.push_back(ec_pair_t{point_in(pr.first), point_in(pr.second)});
        ec_curve_t E3, E4;
        bool ok;
        {
          // Nothing in this scope may touch a Python object. Failure is only recorded in ok, and
          // the exception is raised after the GIL is held again.
          py::gil_scoped_release release;
          theta_chain_t F;
          // The evaluation runs only on a chain that was computed, and it overwrites pts in place:
          // afterwards pts holds the images in the order of the input pairs.
          ok = theta_chain_compute(F, e1, e2, ker, n) &&
               theta_chain_eval(pts.data(), static_cast<int>(pts.size()), F);
          E3 = F.E3;
          E4 = F.E4;
        }
        if (!ok) throw py::value_error("the chain refused its kernel (or the codomain does not split)");
        py::list images;
        for (const auto& P : pts) images.append(py::make_tuple(point_out(m, P.P1), point_out(m, P.P2)));
        return py::make_tuple(curve_out(m, E3), curve_out(m, E4), images);
      },
      py::arg("E1"), py::arg("E2"), py::arg("K1"), py::arg("K2"), py::arg("n"),
      py::arg("points") = std::vector<std::pair<py::object, py::object>>{},
      "(E3, E4, images): the (2^n, 2^n)-isogeny of E1 x E2 with kernel <[4]T1, [4]T2>, the points "
      "T1, T2 of order 2^(n+2) given by the bases K1 = (T1', T2', T1' - T2') of E1 and K2 of E2 "
      "(x-only), pushing pairs of points; ValueError when the chain refuses.");

  py::class_<KaniChain>(m, "KaniChain",
                        "Kani's embedding of the 3^e-isogeny phi of E0 with kernel "
                        "[3^(78 - e)](P3 + [k]Q3), for sigma = a + b i with 3^e + a^2 + b^2 = 2^n: "
                        "the (2,2)-chain F of E0 x C with F(R, O) = (-phi(R), sigma(R)).")
      .def(py::init([](const py::int_& k, int e, const py::int_& a, const py::int_& b, int n) {
             // 2^256 exceeds the built-in C++ integers, so the bound is built and compared in
             // Python. It guarantees that the four words below hold k without loss.
             const py::int_ bound = py::int_(1).attr("__lshift__")(256);
             if (k < py::int_(0) || !(k < bound)) throw py::value_error("k must be in [0, 2^256)");
             std::uint64_t kw[4];
             // Word i is (k >> 64 i) mod 2^64, least significant first: k = 2^64 + 5 gives {5, 1,
             // 0, 0}.
             for (int i = 0; i < 4; i++)
               kw[i] = py::int_(k.attr("__rshift__")(64 * i).attr("__and__")(py::int_(~std::uint64_t{0})))
                           .cast<std::uint64_t>();
             const std::uint64_t av = u62(a, "a"), bv = u62(b, "b");
             KaniChain c{};
             bool ok;
             {
               py::gil_scoped_release release;
               // The embedding fills c.K, which the chain then reads, so the order matters and &&
               // stops after a failed embedding. e and n are not checked here; a refusal comes
               // back through ok.
               ok = theta_kani_embed_3(c.K, kw, e, av, bv, n) && theta_kani_chain(c.F, c.K);
             }
             if (!ok) throw py::value_error("3^e + a^2 + b^2 != 2^n, or e or n out of range");
             // An object is returned only when both steps succeeded, so the properties below read
             // K and F without a check of their own.
             return c;
           }),
           py::arg("k"), py::arg("e"), py::arg("a"), py::arg("b"), py::arg("n"))
      .def_property_readonly("n", [](const KaniChain& c) { return c.K.n; })
      .def_property_readonly("C", [m](const KaniChain& c) { return curve_out(m, c.K.C); },
                             "The domain's second factor E0 / sigma(ker phi).")
      .def_property_readonly(
          "codomain", [m](const KaniChain& c) { return py::make_tuple(curve_out(m, c.F.E3), curve_out(m, c.F.E4)); },
          "(E', E0): the codomain's factors (models of phi's codomain and of E0).")
      .def(
          "evaluate",
          [m](const KaniChain& c, const std::vector<py::object>& points) {
            // phi and sigma are sized up front because the evaluation writes through their raw
            // pointers, while R starts empty and grows by push_back.
            std::vector<ec_point_t> R, phi(points.size()), sigma(points.size());
            for (const auto& P : points) R.push_back(point_in(P));
            bool ok;
            {
              py::gil_scoped_release release;
              ok = theta_kani_eval(phi.data(), sigma.data(), c.F, R.data(), static_cast<int>(R.size()));
            }
            if (!ok) throw py::value_error("no chain");
            py::list out;
            // Entry i of both outputs belongs to input point i, so the list keeps the caller's
            // order; an empty input gives an empty list.
            for (std::size_t i = 0; i < R.size(); i++)
              out.append(py::make_tuple(point_out(m, phi[i]), point_out(m, sigma[i])));
            return out;
          },
          py::arg("points"),
          "[(phi(R), sigma(R))] for the points R of E0, on the codomain's models (x-only).");
}
