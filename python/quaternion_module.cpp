// The quaternion algebra of E0 in the Python module: Quaternion (elements of B = (-1, -p)) and
// LeftIdeal (left ideals of O0), over Python ints. Every bad input raises ValueError.
//
// Ints cross into GMP through their hexadecimal text; rationals leave as fractions.Fraction.
// Threads: the reductions and the equivalence test release the GIL, on C++ copies of their
// arguments.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/encoding.hpp>
#include <iso254/quaternion/ideal.hpp>
#include <iso254/quaternion/lattice.hpp>
#include <iso254/quaternion/reduction.hpp>

#include "quaternion_records.hpp"

namespace py = pybind11;
using namespace iso254;
using iso254_python::LeftIdeal;
using iso254_python::Quaternion;

namespace {

// ---- ints and fractions -------------------------------------------------------------------------

void ibz_from_py(mpz_ptr r, const py::int_& v) {
  // Conversion through hex keeps clear of Python's digit limit on int-to-string conversion, which
  // does not apply to power-of-two bases. The target r must already be initialised, since
  // mpz_set_str only assigns.
  const std::string hex = py::str(py::module_::import("builtins").attr("hex")(v));
  // The sign comes before the prefix, so the digits start at index 3 for a negative value and at
  // index 2 otherwise: -255 gives "-0xff", GMP reads "ff" as 255, and the negation below restores
  // -255.
  const bool negative = hex[0] == '-';
  // "0x..." or "-0x...": GMP reads the digits after the prefix.
  (void)mpz_set_str(r, hex.c_str() + (negative ? 3 : 2), 16);
  if (negative) mpz_neg(r, r);
}

py::int_ ibz_to_py(mpz_srcptr z) {
  // With a null buffer GMP allocates the string itself, and this function then owns it. A negative
  // value comes out as "-ff", which int(..., 16) accepts without a prefix.
  char* s = mpz_get_str(nullptr, 16, z);
  py::int_ out = py::module_::import("builtins").attr("int")(std::string(s), 16);
  void (*release)(void*, size_t);
  // The string must go back through GMP's own deallocator, which an application can replace, so
  // plain free might not match the allocation. That deallocator also takes the block size, here
  // the length plus the terminating zero.
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(s, std::char_traits<char>::length(s) + 1);
  return out;
}

py::object fraction(const ibq_t& q) {
  // Numerator and denominator cross as separate ints, so the Fraction holds nothing of q and
  // callers may finalize q straight afterwards.
  return py::module_::import("fractions").attr("Fraction")(ibz_to_py(mpq_numref(q)),
                                                             ibz_to_py(mpq_denref(q)));
}

// ---- owning records -----------------------------------------------------------------------------

struct Ibz {
  // Scope-bound owner of one GMP integer, for converting Python arguments: the value is released
  // on every exit, including when a later conversion or check throws.
  ibz_t v;
  Ibz() { ibz_init(v); }
  // Delegating to Ibz() first completes the object as far as C++ is concerned, so its destructor
  // still runs and frees v if ibz_from_py throws.
  explicit Ibz(const py::int_& x) : Ibz() { ibz_from_py(v, x); }
  ~Ibz() { ibz_finalize(v); }
  // A bitwise copy would leave two owners of the same limbs and free them twice. Arrays such as
  // Ibz z[4] = {Ibz(a), ...} still compile because C++17 builds each element in place.
  Ibz(const Ibz&) = delete;
  Ibz& operator=(const Ibz&) = delete;
};

Quaternion make_quaternion(const py::int_& a, const py::int_& b, const py::int_& c,
                           const py::int_& d, const py::int_& denom) {
  // The denominator moves from last in the Python signature to first here, matching the argument
  // order of quat_elem_set.
  Ibz z[5] = {Ibz(denom), Ibz(a), Ibz(b), Ibz(c), Ibz(d)};
  Quaternion q;
  if (!quat_elem_set(q.v, z[0].v, z[1].v, z[2].v, z[3].v, z[4].v))
    throw py::value_error("Quaternion: the denominator must not be 0");
  return q;
}

py::tuple coords(const Quaternion& q) {
  return py::make_tuple(ibz_to_py(q.v.coord[0]), ibz_to_py(q.v.coord[1]),
                        ibz_to_py(q.v.coord[2]), ibz_to_py(q.v.coord[3]));
}

// The operation is a template argument, so each instantiation is an ordinary function that
// pybind11 can bind directly. The result goes to a fresh element, which leaves both operands
// untouched and never aliases them.
template <void (*Op)(quat_elem_t&, const quat_elem_t&, const quat_elem_t&)>
Quaternion binary(const Quaternion& x, const Quaternion& y) {
  Quaternion r;
  Op(r.v, x.v, y.v);
  return r;
}

// Copies the four elements, so the caller can finalize its raw array once this returns.
std::vector<Quaternion> elements(const quat_elem_t (&b)[4]) {
  std::vector<Quaternion> out(4);
  for (int c = 0; c < 4; c++) quat_elem_copy(out[c].v, b[c]);
  return out;
}

// Reads the lattice basis out as four independent elements; the lattice may be finalized
// afterwards, as right_order does.
std::vector<Quaternion> lattice_basis(const quat_lattice_t& L) {
  std::vector<Quaternion> out(4);
  for (int c = 0; c < 4; c++) quat_lattice_basis_elem(out[c].v, L, c);
  return out;
}

}  // namespace

// Quaternion is registered before LeftIdeal because pybind11 writes signatures into the docstrings
// at definition time and can only use the Python name of a type it already knows.
void bind_quaternion(py::module_& m) {
  py::class_<Quaternion> quat(m, "Quaternion",
                           "An element (a + b i + c j + d k) / denom of the quaternion algebra\n"
                           "B = (-1, -p): i^2 = -1, j^2 = -p, k = ij = -ji. Immutable, kept in\n"
                           "normal form (denom > 0, no common factor). Variable time.");
  // With the defaults, Quaternion() is 0 and Quaternion(1, 2) is 1 + 2i.
  quat.def(py::init(&make_quaternion), py::arg("a") = 0, py::arg("b") = 0, py::arg("c") = 0,
        py::arg("d") = 0, py::arg("denom") = 1,
        "(a + b i + c j + d k) / denom; ValueError if denom == 0.")
      .def_property_readonly("coords", &coords, "(a, b, c, d) of the normal form.")
      .def_property_readonly("denom", [](const Quaternion& x) { return ibz_to_py(x.v.denom); },
                             "The denominator of the normal form (> 0).")
      .def("__add__", &binary<quat_elem_add>)
      .def("__sub__", &binary<quat_elem_sub>)
      .def("__mul__", &binary<quat_elem_mul>)
      .def("__neg__", [](const Quaternion& x) {
        Quaternion r;
        quat_elem_neg(r.v, x.v);
        return r;
      })
      .def("__eq__", [](const Quaternion& x, const Quaternion& y) { return quat_elem_equal(x.v, y.v); })
      .def("__hash__", [](const Quaternion& x) {
        // Hashing the stored numbers agrees with equality only because of the normal form:
        // Quaternion(2, denom=4) and Quaternion(1, denom=2) both hold (1, 0, 0, 0) over 2, so they
        // hash alike.
        return py::hash(py::make_tuple(ibz_to_py(x.v.denom), coords(x)));
      })
      .def("__repr__", [](const Quaternion& x) {
        // The coordinates are nested inside the pair, so 1/2 prints as Quaternion(((1, 0, 0, 0),
        // 2)).
        return "Quaternion(" + py::str(py::make_tuple(coords(x), ibz_to_py(x.v.denom))).cast<std::string>() + ")";
      })
      .def("conj", [](const Quaternion& x) {
        Quaternion r;
        quat_elem_conj(r.v, x.v);
        return r;
      }, "The conjugate (a - b i - c j - d k) / denom.")
      .def("norm", [](const Quaternion& x) {
        // The rational is a raw GMP value with manual init and finalize, so the Fraction is built
        // before it is released. For (1 + i)/2 the result is (1 + 1)/4 = 1/2.
        ibq_t n;
        ibq_init(n);
        quat_elem_norm(n, x.v);
        py::object out = fraction(n);
        ibq_finalize(n);
        return out;
      }, "The reduced norm (a^2 + b^2 + p c^2 + p d^2) / denom^2 as a Fraction.")
      .def("trace", [](const Quaternion& x) {
        ibq_t t;
        ibq_init(t);
        quat_elem_trace(t, x.v);
        py::object out = fraction(t);
        ibq_finalize(t);
        return out;
      }, "The reduced trace 2a / denom as a Fraction.")
      .def("inverse", [](const Quaternion& x) {
        Quaternion r;
        if (!quat_elem_inv(r.v, x.v)) throw py::value_error("Quaternion.inverse: the element is 0");
        return r;
      }, "conj(x) / nrd(x); ValueError for 0.")
      .def("in_O0", [](const Quaternion& x) { return quat_elem_is_in_O0(x.v); },
           "Whether x lies in O0 = <1, i, (i + j)/2, (1 + k)/2>.")
      .def("to_O0", [](const Quaternion& x) {
        // The outcome is kept in a flag and the exception waits until the four integers are
        // finalized, so the failure path releases them too; the empty tuple is only a placeholder
        // and never reaches Python. As an example, j = -i + 2 (i + j)/2 gives (0, -1, 2, 0).
        ibz_t c[4];
        for (auto& z : c) ibz_init(z);
        const bool in = quat_elem_to_O0(c, x.v);
        py::tuple out = in ? py::make_tuple(ibz_to_py(c[0]), ibz_to_py(c[1]), ibz_to_py(c[2]),
                                            ibz_to_py(c[3]))
                           : py::tuple();
        for (auto& z : c) ibz_finalize(z);
        if (!in) throw py::value_error("Quaternion.to_O0: the element is not in O0");
        return out;
      }, "The coordinates on 1, i, (i + j)/2, (1 + k)/2; ValueError outside O0.")
      .def_static("from_O0", [](const py::int_& a, const py::int_& b, const py::int_& c, const py::int_& d) {
        // All Python ints are converted under Ibz owners first, so a failing conversion throws
        // before any raw integer in w exists.
        Ibz z[4] = {Ibz(a), Ibz(b), Ibz(c), Ibz(d)};
        ibz_t w[4];
        // quat_elem_from_O0 takes a contiguous array of raw integers, which the Ibz wrappers are
        // not, hence the copies. mpz_init_set both initialises and assigns, so no ibz_init comes
        // before it, but each copy needs its own finalize below.
        for (int n = 0; n < 4; n++) mpz_init_set(w[n], z[n].v);
        Quaternion r;
        quat_elem_from_O0(r.v, w);
        for (auto& x : w) ibz_finalize(x);
        return r;
      }, "a + b i + c (i + j)/2 + d (1 + k)/2.")
      .def("to_bytes", [](const Quaternion& x) {
        std::uint8_t buf[QUAT_ELEM_ENCODED_BYTES];
        if (!quat_elem_encode(buf, x.v))
          throw py::value_error("Quaternion.to_bytes: a value does not fit its 64-byte field");
        return py::bytes(reinterpret_cast<const char*>(buf), sizeof buf);
      }, "320 bytes: denom, a, b, c, d in 64-byte little-endian fields (two's complement for a..d).")
      .def_static("from_bytes", [](const py::bytes& data) {
        const std::string s = data;
        std::uint8_t buf[QUAT_ELEM_ENCODED_BYTES];
        // The length is checked before the copy because buf has a fixed size and std::copy does no
        // bounds check.
        if (s.size() != sizeof buf) throw py::value_error("Quaternion.from_bytes needs 320 bytes");
        std::copy(s.begin(), s.end(), buf);
        Quaternion r;
        // Refusing anything but a normal form keeps the encoding unique: 2/4 is rejected and only
        // 1/2 is accepted for that value.
        if (!quat_elem_decode(r.v, buf))
          throw py::value_error("Quaternion.from_bytes: not the encoding of a normal form");
        return r;
      }, "The inverse of to_bytes; ValueError for a zero denominator or a common factor.");

  // Defining __eq__ without __hash__ makes pybind11 set __hash__ to None, so ideals, unlike
  // quaternions, cannot be dictionary keys or set members.
  py::class_<LeftIdeal> ideal(m, "LeftIdeal",
                              "A left ideal of O0 = <1, i, (i + j)/2, (1 + k)/2>: its lattice in Hermite\n"
                              "normal form and its reduced norm. Immutable. Variable time.");
  ideal
      .def(py::init([](const Quaternion& alpha, const py::int_& N) {
             Ibz n(N);
             LeftIdeal I;
             if (!quat_left_ideal_create(I.v, alpha.v, n.v))
               throw py::value_error(
                   "LeftIdeal: needs alpha in O0, N > 0 and a norm gcd(nrd(alpha), N) (a primitive alpha)");
             return I;
           }),
           py::arg("alpha"), py::arg("N"), "O0 alpha + O0 N, of norm gcd(nrd(alpha), N).")
      .def_property_readonly("norm", [](const LeftIdeal& I) { return fraction(I.v.norm); },
                             "The reduced norm as a Fraction.")
      .def_property_readonly("basis", [](const LeftIdeal& I) { return lattice_basis(I.v.lattice); },
                             "The Hermite basis as four Quaternions.")
      .def("__eq__", [](const LeftIdeal& I, const LeftIdeal& J) { return quat_left_ideal_equal(I.v, J.v); })
      .def("__contains__", [](const LeftIdeal& I, const Quaternion& x) {
        // Membership is decided by the lattice alone; the stored norm plays no part.
        return quat_lattice_contains_elem(I.v.lattice, x.v);
      })
      .def("__mul__", [](const LeftIdeal& I, const Quaternion& beta) {
        LeftIdeal r;
        if (!quat_left_ideal_mul_elem(r.v, I.v, beta.v)) throw py::value_error("LeftIdeal * 0");
        return r;
      }, "I beta; ValueError for beta = 0.")
      .def("right_order", [](const LeftIdeal& I) {
        // R is a raw lattice rather than an owning record, so its basis is copied out before it is
        // finalized.
        quat_lattice_t R;
        quat_lattice_init(R);
        quat_left_ideal_right_order(R, I.v);
        auto out = lattice_basis(R);
        quat_lattice_finalize(R);
        return out;
      }, "The Hermite basis of the right order of I (a maximal order).")
      .def("reduced_basis", [](LeftIdeal I) {
        // The raw array is initialised before the GIL is dropped and converted after it is
        // retaken; the block in between touches only b and the by-value I, never a Python object.
        quat_elem_t b[4];
        for (auto& x : b) quat_elem_init(x);
        {
          py::gil_scoped_release release;
          quat_left_ideal_reduce(b, I.v);
        }
        auto out = elements(b);
        for (auto& x : b) quat_elem_finalize(x);
        return out;
      }, "An LLL-reduced basis (delta 0.99, eta 0.51) under q(x) = nrd(x) / nrd(I).")
      .def("least_norm", [](LeftIdeal I) {
        // Both results are declared outside the unlocked block so that they outlive it. Building
        // the Fraction and the tuple calls into Python and therefore has to wait until the block
        // ends and the GIL is held again.
        Quaternion x;
        ibq_t q;
        ibq_init(q);
        {
          py::gil_scoped_release release;
          quat_left_ideal_least_norm(x.v, q, I.v);
        }
        py::object qmin = fraction(q);
        ibq_finalize(q);
        return py::make_tuple(x, qmin);
      }, "(x, q): a non-zero element of least norm and q = nrd(x) / nrd(I).")
      .def("equivalent", [](LeftIdeal I, LeftIdeal J) -> std::optional<Quaternion> {
        Quaternion beta;
        bool found;
        {
          py::gil_scoped_release release;
          found = quat_left_ideal_equivalent(beta.v, I.v, J.v);
        }
        // pybind11/stl.h turns the empty optional into None, so a negative answer is an ordinary
        // result and not an exception.
        if (!found) return std::nullopt;
        return beta;
      }, py::arg("other"), "beta with other == self * beta, or None when the ideals are not equivalent.")
      .def("to_bytes", [](const LeftIdeal& I) {
        // The 704 bytes are 11 fields of 64: one denominator plus the 4 + 3 + 2 + 1 = 10 entries
        // of a 4 by 4 upper triangle. The norm has no field of its own.
        std::uint8_t buf[QUAT_LEFT_IDEAL_ENCODED_BYTES];
        if (!quat_left_ideal_encode(buf, I.v))
          throw py::value_error("LeftIdeal.to_bytes: an entry does not fit its 64-byte field");
        return py::bytes(reinterpret_cast<const char*>(buf), sizeof buf);
      }, "704 bytes: the denominator and the upper triangle of the Hermite basis, 64 bytes each.")
      .def_static("from_bytes", [](const py::bytes& data) {
        const std::string s = data;
        std::uint8_t buf[QUAT_LEFT_IDEAL_ENCODED_BYTES];
        if (s.size() != sizeof buf) throw py::value_error("LeftIdeal.from_bytes needs 704 bytes");
        std::copy(s.begin(), s.end(), buf);
        LeftIdeal I;
        // Well-formed fields are not enough, since a lattice need not be a left O0-ideal. On
        // refusal the exception discards I, so whatever decoding left in it is never seen.
        if (!quat_left_ideal_decode(I.v, buf))
          throw py::value_error("LeftIdeal.from_bytes: not the encoding of a left O0-ideal");
        return I;
      }, "The inverse of to_bytes; ValueError for anything that is no left O0-ideal in normal form.");
}
