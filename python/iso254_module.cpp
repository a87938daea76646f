// The Python module iso254: the field, curve, logarithm, isogeny and polynomial layers as Python
// types. Every operation is one call into the library (or a loop over such calls); Python ints
// enter and leave through the library's byte encodings.
//
// Threads: every call that takes more than a few microseconds (powers, square roots, ladders,
// validation, logarithms, isogenies, polynomial products) releases the GIL while the library
// computes, on C++ copies of its arguments; every Isogeny computes on its own isogeny context, so
// threads never share kernel data.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <iso254/iso254.hpp>

namespace py = pybind11;
using namespace iso254;

namespace {

// Runs f() with the GIL released. f must touch no Python object: the bindings hand it records they
// copied (by-value parameters, locals) while they held the GIL. A py::value_error thrown inside is
// raised once the GIL is back.
template <class F>
auto without_gil(F&& f) {
  // The guard is destroyed only after f's result has been built, and also while an exception
  // unwinds, so the caller holds the GIL again in both cases. The auto return type makes the
  // result a value, never a reference into f's locals.
  py::gil_scoped_release release;
  return f();
}

// ---------------------------------------------------------------------------------------------
// Python ints <-> bytes

py::object builtin_int() { return py::module_::import("builtins").attr("int"); }

// The little-endian bytes of the non-negative int v below 2^(8 n) (the caller checks the range).
std::string int_to_bytes(const py::int_& v, std::size_t n) {
  // Python's to_bytes raises OverflowError for a negative value or one that does not fit n bytes,
  // hence the range demanded of the caller.
  return v.attr("to_bytes")(n, "little").cast<std::string>();
}

// Python assembles the integer, so the length is not tied to a machine word; the callers pass 32
// bytes or 8 per word.
py::int_ int_from_bytes(const std::uint8_t* bytes, std::size_t n) {
  return builtin_int().attr("from_bytes")(
      py::bytes(reinterpret_cast<const char*>(bytes), n), "little");
}

py::int_ int_from_words(const std::uint64_t* w, std::size_t n) {
  // Bytes are cut out with shifts, so the result does not depend on the machine's byte order. The
  // least significant word comes first: for w[0] = 0x0102, b[0] is 2 and b[1] is 1, and b[8] is
  // the low byte of w[1].
  std::vector<std::uint8_t> b(8 * n);
  for (std::size_t i = 0; i < 8 * n; i++) b[i] = static_cast<std::uint8_t>(w[i / 8] >> (8 * (i % 8)));
  return int_from_bytes(b.data(), b.size());
}

// pybind11 has no ready C++ exception for ZeroDivisionError, so the Python error is set first and
// error_already_set then picks it up. That touches the interpreter, so it must be called with the
// GIL held, outside without_gil.
[[noreturn]] void zero_division() {
  PyErr_SetString(PyExc_ZeroDivisionError, "zero has no inverse in the field");
  throw py::error_already_set();
}

// The prime p as a Python int.
py::int_ prime() {
  // Built once from the library's four limbs. It lives on the heap because a static py::int_ would
  // drop its reference at process exit, when the interpreter may already be gone.
  static const py::int_* p_int = new py::int_(int_from_words(p.limb, 4));  // never released
  return *p_int;
}

// A scalar 0 <= k < 2^256 as four words; ValueError otherwise.
std::array<std::uint64_t, 4> scalar_words(const py::int_& k, const char* what) {
  // The bound is a Python int, so the comparison is exact for any size: 2^256 - 1 passes, 2^256 is
  // refused. This also meets the range int_to_bytes asks for.
  const py::int_ bound = py::int_(1).attr("__lshift__")(256);
  if (k < py::int_(0) || !(k < bound))
    throw py::value_error(std::string(what) + " must be an integer in [0, 2^256)");
  const std::string b = int_to_bytes(k, 32);
  std::array<std::uint64_t, 4> w{};
  // Byte i goes to word i / 8 at bit 8 (i mod 8); byte 9, for example, fills bits 8 to 15 of w[1].
  // The inner cast to an unsigned byte matters: a char may be signed, and 0xFF would otherwise
  // widen to all ones and spoil the higher bytes of the word.
  for (std::size_t i = 0; i < 32; i++)
    w[i / 8] |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(b[i])) << (8 * (i % 8));
  return w;
}

// ---------------------------------------------------------------------------------------------
// Field elements

struct Fp {
  // Held by value. The bound operators write into a fresh result and leave their operands alone,
  // which is what allows Python to hash these objects and share them between threads.
  fp_t v;
};
struct Fp2 {
  fp2_t v;
};

// The element of the integer v mod p (any int, negative ones included).
fp_t fp_from_int(const py::int_& v) {
  // Python's % takes the sign of the modulus, so the remainder lies in [0, p) for negative input
  // too: -1 becomes p - 1. C's % would give a negative value here.
  const py::int_ r = v.attr("__mod__")(prime());
  const std::string b = int_to_bytes(r, FP_ENCODED_BYTES);
  fp_t a;
  if (!fp_decode(a, reinterpret_cast<const std::uint8_t*>(b.data())))  // r < p: always canonical
    throw std::logic_error("fp_decode refused a value below p");
  return a;
}

// Leaves through fp_encode and not through the raw limbs, so Python receives the integer in [0, p)
// whatever form the library computes in.
py::int_ fp_to_int(const fp_t& a) {
  std::uint8_t b[FP_ENCODED_BYTES];
  fp_encode(b, a);
  return int_from_bytes(b, sizeof b);
}

std::string decimal_of(const py::int_& v) { return v.attr("__str__")().cast<std::string>(); }

// Keeps Python's 0x prefix, so the text is a valid integer literal and the repr strings built from
// it can be evaluated again.
std::string hex_of(const py::int_& v) {
  return py::str(py::module_::import("builtins").attr("hex")(v)).cast<std::string>();
}

// Both fields behind one template: the operations the library names differently.
template <class T>
struct field;

// The templates below reach the library only through these members, so both specialisations must
// offer the same set. They are plain static functions, which lets binary() take their addresses.
// The result may be the same object as an operand: field_pow squares and multiplies in place.
template <>
struct field<Fp> {
  using raw = fp_t;
  static constexpr const char* name = "Fp";
  static constexpr std::size_t bytes = FP_ENCODED_BYTES;
  static void add(raw& c, const raw& a, const raw& b) { fp_add(c, a, b); }
  static void sub(raw& c, const raw& a, const raw& b) { fp_sub(c, a, b); }
  static void mul(raw& c, const raw& a, const raw& b) { fp_mul(c, a, b); }
  static void sqr(raw& c, const raw& a) { fp_sqr(c, a); }
  static void neg(raw& c, const raw& a) { fp_neg(c, a); }
  static void inv(raw& a) { fp_inv(a); }
  static void one(raw& a) { fp_mont_setone(a); }
  static bool is_zero(const raw& a) { return fp_is_zero(a); }
  static bool is_equal(const raw& a, const raw& b) { return fp_is_equal(a, b); }
  static bool is_square(const raw& a) { return fp_is_square(a); }
  static void sqrt(raw& a) { fp_sqrt(a); }
  static void encode(std::uint8_t* out, const raw& a) { fp_encode(out, a); }
  static bool decode(raw& a, const std::uint8_t* in) { return fp_decode(a, in); }
  // The buffer has one character more than the digits for the terminator, at which the conversion
  // to std::string stops.
  static std::string to_hex(const raw& a) {
    char s[FP_HEX_CHARS + 1];
    fp_to_hex_vartime(s, a);
    return s;
  }
  static bool from_hex(raw& a, const std::string& s) { return fp_from_hex_vartime(a, s); }
  // The order of the multiplicative group, p - 1.
  static py::int_ group_order() { return prime().attr("__sub__")(1); }
  static std::string repr(const raw& a) { return "iso254.Fp(" + hex_of(fp_to_int(a)) + ")"; }
  static py::ssize_t hash(const raw& a) { return py::hash(fp_to_int(a)); }
};

template <>
struct field<Fp2> {
  using raw = fp2_t;
  static constexpr const char* name = "Fp2";
  static constexpr std::size_t bytes = FP2_ENCODED_BYTES;
  static void add(raw& c, const raw& a, const raw& b) { fp2_add(c, a, b); }
  static void sub(raw& c, const raw& a, const raw& b) { fp2_sub(c, a, b); }
  static void mul(raw& c, const raw& a, const raw& b) { fp2_mul(c, a, b); }
  static void sqr(raw& c, const raw& a) { fp2_sqr(c, a); }
  static void neg(raw& c, const raw& a) { fp2_neg(c, a); }
  static void inv(raw& a) { fp2_inv(a); }
  static void one(raw& a) { fp2_set_one(a); }
  static bool is_zero(const raw& a) { return fp2_is_zero(a); }
  static bool is_equal(const raw& a, const raw& b) { return fp2_is_equal(a, b); }
  static bool is_square(const raw& a) { return fp2_is_square(a); }
  static void sqrt(raw& a) { fp2_sqrt(a); }
  static void encode(std::uint8_t* out, const raw& a) { fp2_encode(out, a); }
  static bool decode(raw& a, const std::uint8_t* in) { return fp2_decode(a, in); }
  static std::string to_hex(const raw& a) {
    char s[FP2_HEX_CHARS + 1];
    fp2_to_hex_vartime(s, a);
    return s;
  }
  static bool from_hex(raw& a, const std::string& s) { return fp2_from_hex_vartime(a, s); }
  // p^2 - 1.
  static py::int_ group_order() { return prime().attr("__mul__")(prime()).attr("__sub__")(1); }
  static std::string repr(const raw& a) {
    return "iso254.Fp2(" + hex_of(fp_to_int(a.re)) + ", " + hex_of(fp_to_int(a.im)) + ")";
  }
  // An element of GF(p) hashes as Fp does; the others as the pair of their parts.
  static py::ssize_t hash(const raw& a) {
    // Without this branch Fp(5) and Fp2(5, 0) would compare equal yet hash differently, which
    // breaks dict and set lookups.
    if (fp_is_zero(a.im)) return field<Fp>::hash(a.re);
    return py::hash(py::make_tuple(fp_to_int(a.re), fp_to_int(a.im)));
  }
};

// a^e for any int e: e is reduced modulo the group order (so a negative e inverts); 0^e is 1 for
// e = 0, 0 for e > 0 and ZeroDivisionError for e < 0. Left-to-right square and multiply on the
// library's products (variable time in e).
template <class T>
T field_pow(T a, const py::int_& e) {
  using F = field<T>;
  // Zero is handled before the exponent is reduced, as the group order says nothing about it: 0^(p
  // - 1) would be reduced to 0^0 = 1, and a negative exponent would turn into a positive one and
  // give 0 instead of an error. r starts as zero, which is already the answer for e > 0.
  T r{};
  if (F::is_zero(a.v)) {
    if (e < py::int_(0)) zero_division();
    if (e.equal(py::int_(0))) F::one(r.v);
    return r;  // 0 for e > 0
  }
  // The remainder is never negative, so e = -1 becomes the group order minus 1, and that power of
  // a is its inverse. No separate inversion is needed.
  const py::int_ m = e.attr("__mod__")(F::group_order());
  // 64 bytes hold an exponent below p^2 - 1. For Fp the upper half is zero and only squares the
  // starting 1. The bytes are taken while the GIL is held, since the loop below may not touch a
  // Python int.
  const std::string b = int_to_bytes(m, 64);
  return without_gil([&] {
    // Traced for e = 5, binary 101: r stays 1 through the leading zeros, the first 1 gives a, the
    // 0 gives a^2, and the last 1 squares to a^4 and multiplies to a^5.
    F::one(r.v);
    for (int i = 63; i >= 0; i--) {
      const unsigned byte = static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
      for (int bit = 7; bit >= 0; bit--) {
        F::sqr(r.v, r.v);
        if ((byte >> bit) & 1) F::mul(r.v, r.v, a.v);
      }
    }
    return r;
  });
}

template <class T>
T field_inverse(const T& a) {
  // Zero is refused before the library is called. Raising sets a Python error, so this function
  // runs with the GIL held; the two division operators rely on it for their ZeroDivisionError.
  if (field<T>::is_zero(a.v)) zero_division();
  T r = a;
  field<T>::inv(r.v);
  return r;
}

template <class T>
std::optional<T> field_sqrt(T a) {
  using F = field<T>;
  // The return type is spelled out because the branches return different types, an element and
  // nullopt, and nullopt becomes None in Python. Zero is its own root and returns early. The root
  // overwrites a, which is this function's own copy of the argument.
  return without_gil([&]() -> std::optional<T> {
    if (F::is_zero(a.v)) return a;
    if (!F::is_square(a.v)) return std::nullopt;
    F::sqrt(a.v);
    return a;
  });
}

template <class T>
bool field_is_square(T a) {
  using F = field<T>;
  // Zero is tested on its own, so the answer for it does not depend on how the library's test
  // classes it. field_sqrt makes the same split, and the two therefore agree on which elements
  // have a root.
  return without_gil([&] { return F::is_zero(a.v) || F::is_square(a.v); });
}

template <class T>
py::bytes field_to_bytes(const T& a) {
  std::uint8_t b[field<T>::bytes];
  field<T>::encode(b, a.v);
  return py::bytes(reinterpret_cast<const char*>(b), sizeof b);
}

template <class T>
T field_from_bytes(const py::bytes& data) {
  using F = field<T>;
  // The decoder takes a pointer and no length, so the exact size has to be settled here before it
  // reads.
  const std::string s = data;
  if (s.size() != F::bytes)
    throw py::value_error(std::string(F::name) + ".from_bytes needs exactly " +
                          std::to_string(F::bytes) + " bytes, got " + std::to_string(s.size()));
  T r{};
  if (!F::decode(r.v, reinterpret_cast<const std::uint8_t*>(s.data())))
    throw py::value_error(std::string(F::name) +
                          ".from_bytes: not a canonical encoding (a value >= p)");
  return r;
}

template <class T>
T field_from_hex(const std::string& s) {
  T r{};
  if (!field<T>::from_hex(r.v, s))
    throw py::value_error(std::string(field<T>::name) +
                          ".from_hex: not a canonical hexadecimal form (see the docstring)");
  return r;
}

// op's parameter types are not deduced, so T follows from a and b alone and the members of
// field<T> can be passed directly. The result goes to a new element; neither operand changes.
template <class T>
T binary(const T& a, const T& b, void (*op)(typename field<T>::raw&, const typename field<T>::raw&,
                                             const typename field<T>::raw&)) {
  T r;
  op(r.v, a.v, b.v);
  return r;
}

// The operators and conversions Fp and Fp2 share. Ints convert implicitly, so x + 1 and 2 * x work.
template <class T>
void bind_field_ops(py::class_<T>& c) {
  using F = field<T>;
  // is_operator makes an unsupported operand yield NotImplemented instead of a TypeError, so
  // Python goes on to try the other operand's reflected method. The reflected versions swap the
  // arguments: 3 - x calls x.__rsub__(3), where a is x and b is 3, and binary(b, a) computes 3 -
  // x. Division multiplies by field_inverse, so a zero divisor raises ZeroDivisionError.
  c.def("__add__", [](const T& a, const T& b) { return binary(a, b, F::add); }, py::is_operator())
      .def("__radd__", [](const T& a, const T& b) { return binary(b, a, F::add); }, py::is_operator())
      .def("__sub__", [](const T& a, const T& b) { return binary(a, b, F::sub); }, py::is_operator())
      .def("__rsub__", [](const T& a, const T& b) { return binary(b, a, F::sub); }, py::is_operator())
      .def("__mul__", [](const T& a, const T& b) { return binary(a, b, F::mul); }, py::is_operator())
      .def("__rmul__", [](const T& a, const T& b) { return binary(b, a, F::mul); }, py::is_operator())
      .def("__truediv__", [](const T& a, const T& b) { return binary(a, field_inverse(b), F::mul); },
           py::is_operator())
      .def("__rtruediv__", [](const T& a, const T& b) { return binary(b, field_inverse(a), F::mul); },
           py::is_operator())
      .def("__neg__", [](const T& a) {
        T r;
        F::neg(r.v, a.v);
        return r;
      })
      .def("__pos__", [](const T& a) { return a; })
      .def("__pow__", &field_pow<T>, py::is_operator(),
           py::arg("e"), "x ** e for any int e (a negative e inverts; 0 ** -1 raises ZeroDivisionError).")
      .def("__eq__", [](const T& a, const T& b) { return F::is_equal(a.v, b.v); }, py::is_operator())
      .def("__ne__", [](const T& a, const T& b) { return !F::is_equal(a.v, b.v); }, py::is_operator())
      // Equal values hash equal across int, Fp and Fp2: x hashes as its integer in [0, p) when it
      // lies in GF(p). (An int outside [0, p) compares equal to its residue but hashes as itself.)
      .def("__hash__", [](const T& a) { return F::hash(a.v); })
      .def("__bool__", [](const T& a) { return !F::is_zero(a.v); })
      .def("__repr__", [](const T& a) { return F::repr(a.v); })
      .def("inverse", &field_inverse<T>, "The multiplicative inverse; ZeroDivisionError for zero.")
      .def("square", [](const T& a) {
        T r;
        F::sqr(r.v, a.v);
        return r;
      }, "x * x, by the library's squaring.")
      .def("is_square", &field_is_square<T>,
           "True iff x is a square in the field (0 included, as 0 = 0^2). Variable time.")
      .def("sqrt", &field_sqrt<T>,
           "A square root of x, or None when x is not a square. The root is the library's choice\n"
           "(see fp_sqrt / fp2_sqrt in the C++ headers); the other one is its negative. Variable time.")
      .def("to_bytes", &field_to_bytes<T>,
           "The library's byte encoding (gf/encoding.hpp): little-endian plain integers, 32 bytes per\n"
           "GF(p) element (Fp2: re then im, 64 bytes).")
      .def_static("from_bytes", &field_from_bytes<T>, py::arg("data"),
                  "Decodes to_bytes(); ValueError for a wrong length or a non-canonical value (>= p).")
      .def("hex", [](const T& a) { return F::to_hex(a.v); },
           "The library's text form: 64 lower-case hexadecimal digits per GF(p) element, most\n"
           "significant first (Fp2: \"<re>,<im>\", 129 characters).")
      .def_static("from_hex", &field_from_hex<T>, py::arg("text"),
                  "Parses hex(); ValueError for any other shape or a value >= p (either case accepted).")
      .def(py::pickle([](const T& a) { return field_to_bytes(a); },
                      [](const py::bytes& b) { return field_from_bytes<T>(b); }));
  // An int passed where T is expected goes through T's Python constructor and is thus reduced mod
  // p. pybind11 needs T registered by then, so this follows the class definition.
  py::implicitly_convertible<py::int_, T>();
}

// Serves as the default Z of Point and the default C of Curve, so Point(x) is (x : 1) and Curve(A)
// is (A : 1).
Fp2 fp2_one() {
  Fp2 r;
  fp2_set_one(r.v);
  return r;
}

// Each half is reduced on its own: re = -1 and im = p + 2 give the element (p - 1) + 2i.
Fp2 fp2_of(const py::int_& re, const py::int_& im) {
  Fp2 r;
  r.v.re = fp_from_int(re);
  r.v.im = fp_from_int(im);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Curves and points

struct Point {
  // The pair is kept unnormalised, so one point has many records: (x : 1) and (2x : 2) are the
  // same. Code that needs the affine x normalises a copy, and comparisons must go through
  // ec_is_equal, not through the fields.
  ec_point_t P;
};
// The x-coordinates of P and Q fix each point only up to sign, so they cannot tell P + Q from P -
// Q. The third point, x(P - Q), settles the relative sign, and the ladders and the logarithms of
// pairs depend on it.
struct Basis {
  ec_basis_t B;
};
// Only (A : C) is stored. The A24 form is derived on each request, so the two can never disagree;
// loops ask for it once and reuse it.
struct Curve {
  ec_curve_t E;
  ec_curve_a24_t a24() const {
    ec_curve_a24_t A24;
    ec_curve_to_A24(A24, E);
    return A24;
  }
};

// With A = 2C or A = -2C the factor x^2 + (A/C) x + 1 is a square, so the cubic has a double root
// and the equation is no elliptic curve. The Python constructor, from_a24 and from_bytes pass
// through here; codomains computed by the isogeny code are built directly.
Curve curve_checked(const ec_curve_t& E) {
  if (!ec_curve_is_well_formed_vartime(E))
    throw py::value_error("not a Montgomery curve: C = 0 or A = +-2C (singular)");
  return Curve{E};
}

// Divides out the scaling: (6 : 2) gives 3. It needs C != 0, which curve_checked ensures for
// curves made from Python values. A copy of C is inverted, so the curve keeps its own record.
Fp2 affine_A(const Curve& c) {
  Fp2 r;
  fp2_t inv_c = c.E.C;
  fp2_inv(inv_c);
  fp2_mul(r.v, c.E.A, inv_c);
  return r;
}

// The encoding is that of the affine x, so it does not depend on the scaling: (x : 1) and (2x : 2)
// give the same bytes. __hash__ uses this to agree with __eq__, and pickling uses it as the stored
// form.
py::bytes point_to_bytes(const Point& P) {
  std::uint8_t b[EC_POINT_ENCODED_BYTES];
  ec_point_encode(b, P.P);
  return py::bytes(reinterpret_cast<const char*>(b), sizeof b);
}

py::bytes curve_to_bytes(const Curve& c) {
  std::uint8_t b[EC_CURVE_ENCODED_BYTES];
  if (!ec_curve_encode(b, c.E)) throw py::value_error("Curve.to_bytes: C = 0 is no curve");
  return py::bytes(reinterpret_cast<const char*>(b), sizeof b);
}

// Shared guard in front of decoders that receive only a pointer: a string of any other length is
// refused before a byte of it is read. what names the Python method in the message.
std::string checked_bytes(const py::bytes& data, std::size_t n, const char* what) {
  std::string s = data;
  if (s.size() != n)
    throw py::value_error(std::string(what) + " needs exactly " + std::to_string(n) + " bytes, got " +
                          std::to_string(s.size()));
  return s;
}

Point point_from_bytes(const py::bytes& data) {
  const std::string s = checked_bytes(data, EC_POINT_ENCODED_BYTES, "Point.from_bytes");
  Point r;
  if (!ec_point_decode(r.P, reinterpret_cast<const std::uint8_t*>(s.data())))
    throw py::value_error("Point.from_bytes: neither a canonical field element nor the infinity pattern");
  return r;
}

// A seed for the class test: the one given, else 64 fresh bits of the system's random source
// (randombytes); OSError if that fails.
std::uint64_t seed_or_fresh(std::optional<std::uint64_t> seed) {
  // Draws random bytes only when no seed came from Python. It may raise a Python error, so it must
  // run while the GIL is held; is_in_start_class calls it before releasing.
  if (seed) return *seed;
  unsigned char b[8];
  if (randombytes(b, sizeof b) != 0) {
    // Called straight after the failure because it builds the OSError from errno, which a later
    // library call could overwrite.
    PyErr_SetFromErrno(PyExc_OSError);
    throw py::error_already_set();
  }
  std::uint64_t s = 0;
  // The shift binds tighter than the |, so each step moves the earlier bytes up and appends the
  // next: 01 then 02 gives 0x0102. After eight steps all 64 bits are filled.
  for (const unsigned char byte : b) s = s << 8 | byte;
  return s;
}

// The curve is copied and the seed fixed first, so the long test below works on plain C++ values
// without the GIL.
bool is_in_start_class(const Curve& c, std::optional<std::uint64_t> seed) {
  const ec_curve_t E = c.E;
  const std::uint64_t s = seed_or_fresh(seed);
  return without_gil([&] { return ec_curve_is_in_start_class_vartime(E, s); });
}

Curve curve_from_bytes(const py::bytes& data, bool check_class, std::optional<std::uint64_t> seed) {
  // The checks run from cheap to costly: length, canonical encoding, singularity, then the class
  // test, which so only sees a nonsingular curve. With check_class false the && stops early, no
  // random seed is drawn and a given seed is ignored. Unpickling uses that setting and still
  // repeats the first three checks.
  const std::string s = checked_bytes(data, EC_CURVE_ENCODED_BYTES, "Curve.from_bytes");
  ec_curve_t E;
  if (!ec_curve_decode(E, reinterpret_cast<const std::uint8_t*>(s.data())))
    throw py::value_error("Curve.from_bytes: not a canonical field element");
  Curve c = curve_checked(E);
  if (check_class && !is_in_start_class(c, seed))
    throw py::value_error("Curve.from_bytes: not a supersingular curve of the start curve's class");
  return c;
}

// Infinity is answered first, as it has no affine x to normalise to. The text uses the normalised
// x, so points that differ only in scaling print the same.
std::string point_repr(const Point& P) {
  if (ec_is_zero(P.P)) return "iso254.Point.infinity()";
  ec_point_t N = P.P;
  ec_normalize(N);
  return "iso254.Point(" + field<Fp2>::repr(N.x) + ")";
}

// The x-coordinate of a finite point, None at infinity.
std::optional<Fp2> point_x(const Point& P) {
  // Tests for infinity before normalising, as Z = 0 cannot be divided out. The empty optional
  // reaches Python as None, and the stored pair keeps its scaling because N is a copy.
  if (ec_is_zero(P.P)) return std::nullopt;
  ec_point_t N = P.P;
  ec_normalize(N);
  return Fp2{N.x};
}

// The order {prime: exponent} as the library's records. Points of a curve of E0's class and of its
// twist have orders dividing p + 1 = 2^126 * 3^78 * 13 or p - 1 = 2 * 11 * (two primes of 120 and
// 128 bits), so the primes are 2, 3, 13 and 11 and N must divide p + 1 or p - 1 (exponents at most
// 126, 78, 1 and 1); anything else is a ValueError, raised before any ladder step.
std::vector<ec_prime_power_t> prime_powers(const py::dict& order) {
  // n collects the product of the prime powers as a Python int, so it cannot overflow. An empty
  // dict leaves n = 1, which divides p + 1, and gives no records at all.
  const py::int_ zero(0), one(1);
  py::int_ n = one;
  std::vector<ec_prime_power_t> out;
  for (const auto& [prime_obj, exponent_obj] : order) {
    if (!py::isinstance<py::int_>(prime_obj) || !py::isinstance<py::int_>(exponent_obj))
      throw py::type_error("order: a dict {prime: exponent} of ints");
    const auto q = prime_obj.cast<py::int_>(), e = exponent_obj.cast<py::int_>();
    // 2 is compared separately because TORSION_ODD_PRIMES lists only the odd primes. The
    // comparison is done on Python ints, so a huge key is refused instead of being cut to 64 bits.
    const bool torsion_prime =
        q.equal(py::int_(2)) ||
        std::any_of(std::begin(TORSION_ODD_PRIMES), std::end(TORSION_ODD_PRIMES),
                    [&](std::uint64_t t) { return q.equal(py::int_(t)); });
    if (!torsion_prime)
      throw py::value_error("order: " + decimal_of(q) + " is none of the primes of point orders, " +
                            "2, 3, 13 (the curve) and 11 (the twist)");
    // The bound comes before the power is computed, so an enormous exponent cannot build an
    // enormous integer, and it also makes the cast to unsigned exact. It is the same for each
    // prime; the tighter limits follow from the divisibility test: {13: 2} passes here and fails
    // there.
    if (e < zero || py::int_(TORSION_PLUS_EVEN_POWER) < e)
      throw py::value_error("order: exponent " + decimal_of(e) + " of " + decimal_of(q) +
                            " outside [0, 126]: N must divide p + 1 or p - 1");
    n = n.attr("__mul__")(q.attr("__pow__")(e));
    out.push_back({q.cast<std::uint64_t>(), e.cast<unsigned>()});
  }
  const auto divides = [&](const py::int_& m) { return m.attr("__mod__")(n).equal(zero); };
  // N has to divide one of the two numbers as a whole. {3: 78, 13: 1} divides p + 1 and {2: 1, 11:
  // 1} divides p - 1 = 2 * 11 * ..., but {2: 2, 11: 1} is refused: 44 does not divide p - 1, which
  // has a single factor 2, nor p + 1, which has no factor 11.
  if (!divides(prime().attr("__add__")(1)) && !divides(prime().attr("__sub__")(1)))
    throw py::value_error("order: N = " + decimal_of(n) +
                          " divides neither p + 1 nor p - 1, so no point of a curve of E0's class has it");
  return out;
}

using dlog_fn = bool (*)(std::uint64_t[4], std::uint64_t[4], const ec_basis_t&, const ec_point_t&,
                         const ec_curve_t&);

// (a, b) from ec_dlog_2 or ec_dlog_3 (the GIL released meanwhile); ValueError when it fails.
std::pair<py::int_, py::int_> logarithm(dlog_fn dlog, const char* torsion, const Curve& c,
                                        const Basis& B, const Point& R) {
  // The inner block ends the release before the result is looked at, because the exception reaches
  // Python and int_from_words creates Python ints. a and b are read only when dlog reported
  // success.
  std::uint64_t a[4], b[4];
  bool found;
  {
    py::gil_scoped_release release;
    found = dlog(a, b, B.B, R.P, c.E);
  }
  if (!found)
    throw py::value_error(std::string("no logarithm: R is not in the span of B, or B is not a "
                                      "basis of the ") +
                          torsion + "-torsion of the curve");
  return {int_from_words(a, 4), int_from_words(b, 4)};
}

// The canonical bases (iso254/ec/basis.hpp), the GIL released; ValueError when a routine refuses.
using basis_search_fn = bool (*)(ec_basis_t&, ec_basis_hint_t&, const ec_curve_t&);
using basis_hint_fn = bool (*)(ec_basis_t&, const ec_curve_t&, const ec_basis_hint_t&);
using hint_pair = std::pair<int, int>;

// One search delivers both the basis and the hint that reproduces it. The bindings basis_2 and
// basis_3 keep only the first of the pair, while the _with_hint versions return both. The torsion
// text appears only in the error message, so it has to match the search routine passed with it.
std::pair<Basis, hint_pair> canonical_basis(basis_search_fn search, const char* torsion, const Curve& c) {
  Basis B;
  ec_basis_hint_t hint;
  if (!without_gil([&] { return search(B.B, hint, c.E); }))
    throw py::value_error(std::string("no canonical basis of E[") + torsion +
                          "]: the curve is not of the class of E0");
  return {B, {hint.P, hint.Q}};
}

Basis basis_from_hint(basis_hint_fn from_hint, const char* torsion, const Curve& c, const hint_pair& h) {
  const auto byte = [](int v) {
    // The range is tested before narrowing to a byte: 256 would otherwise wrap to 0 and silently
    // name another candidate.
    if (v < 0 || v >= EC_BASIS_CANDIDATES)
      throw py::value_error("hint: candidate index " + std::to_string(v) + " outside [0, 255]");
    return static_cast<std::uint8_t>(v);
  };
  // Both indices are converted with the GIL held, before the library starts. A pair within range
  // can still be refused below, when its candidates give no basis of the required form on this
  // curve.
  const ec_basis_hint_t hint{byte(h.first), byte(h.second)};
  Basis B;
  if (!without_gil([&] { return from_hint(B.B, c.E, hint); }))
    throw py::value_error(std::string("the hint names no basis of E[") + torsion +
                          "] of the canonical form on this curve");
  return B;
}

// ---------------------------------------------------------------------------------------------
// Compression (iso254/ec/compression.hpp): coefficients as Python ints, the hint as (h_P, h_Q).

// The routines of one torsion.
struct compression_fns {
  // One table per torsion lets the helpers below serve both. The text is the order used in
  // messages. The compiler cannot tell a routine for 2^126 from its twin for 3^78, as their
  // signatures agree, so a table must take all its entries from one torsion.
  const char* torsion;
  bool (*compress)(ec_point_coeffs_t&, const ec_point_t&, const ec_curve_t&);
  bool (*decompress)(ec_point_t&, const ec_point_coeffs_t&, const ec_curve_t&);
  bool (*basis_compress)(ec_basis_coeffs_t&, const ec_basis_t&, const ec_curve_t&);
  bool (*basis_decompress)(ec_basis_t&, const ec_basis_coeffs_t&, const ec_curve_t&);
  bool (*encode)(std::uint8_t*, const ec_point_coeffs_t&);
  bool (*decode)(ec_point_coeffs_t&, const std::uint8_t*);
  bool (*encode_basis)(std::uint8_t*, const ec_basis_coeffs_t&);
  bool (*decode_basis)(ec_basis_coeffs_t&, const std::uint8_t*);
};

const compression_fns kCompression2 = {
    "2^126", ec_point_compress_2_vartime, ec_point_decompress_2, ec_basis_compress_2_vartime,
    ec_basis_decompress_2, ec_point_coeffs_encode_2, ec_point_coeffs_decode_2,
    ec_basis_coeffs_encode_2, ec_basis_coeffs_decode_2};
const compression_fns kCompression3 = {
    "3^78", ec_point_compress_3_vartime, ec_point_decompress_3, ec_basis_compress_3_vartime,
    ec_basis_decompress_3, ec_point_coeffs_encode_3, ec_point_coeffs_decode_3,
    ec_basis_coeffs_encode_3, ec_basis_coeffs_decode_3};

using coeff_pair = std::pair<py::int_, py::int_>;
using point_coeffs = std::tuple<py::int_, py::int_, hint_pair>;
using basis_coeffs = std::tuple<coeff_pair, coeff_pair, hint_pair>;

// Indices are checked as ints and only then narrowed, so -1 or 300 raises ValueError instead of
// wrapping. Both kinds of coefficient records get their hint from here.
ec_basis_hint_t hint_bytes(const hint_pair& h) {
  const auto byte = [](int v) {
    if (v < 0 || v >= EC_BASIS_CANDIDATES)
      throw py::value_error("hint: candidate index " + std::to_string(v) + " outside [0, 255]");
    return static_cast<std::uint8_t>(v);
  };
  return {byte(h.first), byte(h.second)};
}

// Guards only the width of the record's four words: anything in [0, 2^256) passes. The tighter
// bound of 2^126 or 3^78 is left to the library routine that receives the record, whose refusal
// the callers turn into a ValueError.
void coeff_words(std::uint64_t w[4], const py::int_& v) {
  const auto k = scalar_words(v, "a coefficient");
  std::copy(k.begin(), k.end(), w);
}

point_coeffs point_coeffs_of(const ec_point_coeffs_t& c) {
  return {int_from_words(c.a, 4), int_from_words(c.b, 4), {c.hint.P, c.hint.Q}};
}

// All Python ints are read here, which is why the callers build the record before they release the
// GIL. The first bad value raises and no record is returned.
ec_point_coeffs_t point_coeffs_from(const py::int_& a, const py::int_& b, const hint_pair& h) {
  ec_point_coeffs_t c;
  coeff_words(c.a, a);
  coeff_words(c.b, b);
  c.hint = hint_bytes(h);
  return c;
}

// The rows keep the order of the basis points: (a1, b1) belongs to the first point and (a2, b2) to
// the second, both expressed on the canonical basis. basis_coeffs_from reads them back in the same
// order.
basis_coeffs basis_coeffs_of(const ec_basis_coeffs_t& c) {
  return {{int_from_words(c.a1, 4), int_from_words(c.b1, 4)},
          {int_from_words(c.a2, 4), int_from_words(c.b2, 4)},
          {c.hint.P, c.hint.Q}};
}

ec_basis_coeffs_t basis_coeffs_from(const coeff_pair& r, const coeff_pair& s, const hint_pair& h) {
  ec_basis_coeffs_t c;
  coeff_words(c.a1, r.first);
  coeff_words(c.b1, r.second);
  coeff_words(c.a2, s.first);
  coeff_words(c.b2, s.second);
  c.hint = hint_bytes(h);
  return c;
}

// out is filled without the GIL and turned into Python ints only after without_gil has returned.
// On a refusal out is never read.
point_coeffs compress_point(const compression_fns& f, const Curve& c, const Point& R) {
  ec_point_coeffs_t out;
  if (!without_gil([&] { return f.compress(out, R.P, c.E); }))
    throw py::value_error(std::string("no coefficients: R is not in E[") + f.torsion +
                          "] or the curve is not of the class of E0");
  return point_coeffs_of(out);
}

Point decompress_point(const compression_fns& f, const Curve& c, const py::int_& a,
                       const py::int_& b, const hint_pair& h) {
  // Converted ahead of the release, so the lambda sees plain words. A coefficient between the
  // torsion order and 2^256 gets through this line and is refused by f.decompress.
  const ec_point_coeffs_t in = point_coeffs_from(a, b, h);
  Point R;
  if (!without_gil([&] { return f.decompress(R.P, in, c.E); }))
    throw py::value_error(std::string("no point: a coefficient is not below ") + f.torsion +
                          ", or the hint names no canonical basis on this curve");
  return R;
}

basis_coeffs compress_basis(const compression_fns& f, const Curve& c, const Basis& X) {
  ec_basis_coeffs_t out;
  if (!without_gil([&] { return f.basis_compress(out, X.B, c.E); }))
    throw py::value_error(std::string("no matrix: X is not a basis of E[") + f.torsion +
                          "] with x(P - Q), or the curve is not of the class of E0");
  return basis_coeffs_of(out);
}

Basis decompress_basis(const compression_fns& f, const Curve& c, const coeff_pair& r,
                       const coeff_pair& s, const hint_pair& h) {
  // Four coefficients and the hint become one plain record before the GIL is released. Whether the
  // matrix is invertible is decided inside f.basis_decompress, so a singular one fails in the same
  // way as a coefficient that is too large.
  const ec_basis_coeffs_t in = basis_coeffs_from(r, s, h);
  Basis X;
  if (!without_gil([&] { return f.basis_decompress(X.B, in, c.E); }))
    throw py::value_error(std::string("no basis: a coefficient is not below ") + f.torsion +
                          ", the matrix is not invertible, or the hint names no canonical basis");
  return X;
}

py::bytes encode_point_coeffs(const compression_fns& f, const py::int_& a, const py::int_& b,
                              const hint_pair& h) {
  // The array is filled only if f.encode accepts the coefficients; otherwise the exception leaves
  // before any bytes object is made, so Python never sees a half-written encoding.
  std::uint8_t out[EC_POINT_COEFFS_ENCODED_BYTES];
  if (!f.encode(out, point_coeffs_from(a, b, h)))
    throw py::value_error(std::string("a coefficient is not below ") + f.torsion);
  return py::bytes(reinterpret_cast<const char*>(out), sizeof out);
}

point_coeffs decode_point_coeffs(const compression_fns& f, const py::bytes& data) {
  const std::string s = data;
  // 34 is two hint bytes plus two coefficients of 16 bytes. The decoder gets no length, so this
  // test has to come first.
  if (s.size() != EC_POINT_COEFFS_ENCODED_BYTES)
    throw py::value_error("point coefficients need exactly 34 bytes, got " + std::to_string(s.size()));
  ec_point_coeffs_t c;
  if (!f.decode(c, reinterpret_cast<const std::uint8_t*>(s.data())))
    throw py::value_error(std::string("a coefficient is not below ") + f.torsion);
  return point_coeffs_of(c);
}

py::bytes encode_basis_coeffs(const compression_fns& f, const coeff_pair& r, const coeff_pair& s,
                              const hint_pair& h) {
  std::uint8_t out[EC_BASIS_COEFFS_ENCODED_BYTES];
  if (!f.encode_basis(out, basis_coeffs_from(r, s, h)))
    throw py::value_error(std::string("a coefficient is not below ") + f.torsion);
  return py::bytes(reinterpret_cast<const char*>(out), sizeof out);
}

basis_coeffs decode_basis_coeffs(const compression_fns& f, const py::bytes& data) {
  const std::string s = data;
  // 66 is two hint bytes plus four coefficients of 16 bytes: 2 + 4 * 16.
  if (s.size() != EC_BASIS_COEFFS_ENCODED_BYTES)
    throw py::value_error("basis coefficients need exactly 66 bytes, got " + std::to_string(s.size()));
  ec_basis_coeffs_t c;
  if (!f.decode_basis(c, reinterpret_cast<const std::uint8_t*>(s.data())))
    throw py::value_error(std::string("a coefficient is not below ") + f.torsion);
  return basis_coeffs_of(c);
}

// ---------------------------------------------------------------------------------------------
// Pairings

// The order n = 2^e (1 <= e <= 126) or 3^e (1 <= e <= 78) as (l, e); ValueError otherwise.
std::pair<int, int> pairing_order(const py::int_& n) {
  // Finds the exponent by walking the powers and comparing, first those of 2, then those of 3. For
  // n = 9 no power of 2 matches; with l = 3, e = 1 gives 3 and e = 2 gives 9, so the answer is (3,
  // 2). n = 1 is refused because e starts at 1. The work is on Python ints, so callers do it
  // before releasing the GIL.
  for (int l : {2, 3}) {
    const int max = l == 2 ? EC_PAIRING_MAX_E2 : EC_PAIRING_MAX_E3;
    py::int_ power(l);
    for (int e = 1; e <= max; e++, power = power.attr("__mul__")(l)) {
      if (power.equal(n)) return {l, e};
    }
  }
  throw py::value_error("n must be 2^e with 1 <= e <= 126 or 3^e with 1 <= e <= 78");
}

// True iff [l^e]P = O (repeated doublings or triplings, variable time).
bool killed_by(ec_point_t P, int l, int e, const Curve& c) {
  // Works on its own copy of P, which each step overwrites. A true result says only that the order
  // of P divides l^e, not that it equals it: a point of order 2 passes for l = 2 and e = 2, one of
  // order 8 does not, and infinity always passes.
  const ec_curve_a24_t A24 = c.a24();
  for (int i = 0; i < e; i++) {
    if (l == 2) {
      xDBLv2(P, P, A24);
    } else {
      xTPL(P, P, A24);
    }
  }
  return ec_is_zero(P);
}

// ValueError unless [n]P = O for each point (the precondition of the pairings' first arguments).
void check_killed(const char* what, std::initializer_list<ec_point_t> points, int l, int e,
                  const Curve& c) {
  // Runs inside without_gil: the exception thrown here is a C++ object and becomes a Python error
  // only after the GIL is back. The loop stops at the first point that fails.
  for (const ec_point_t& P : points) {
    if (!killed_by(P, l, e, c))
      throw py::value_error(std::string(what) + ": the order of a point does not divide n");
  }
}

Fp2 weil_pairing(Curve c, Point P, Point Q, Point PQ, const py::int_& n) {
  // n is a Python int, so it is decoded before the release; the order check and the pairing then
  // run on copies. PQ is not compared with P and Q here, so the caller has to supply the matching
  // difference.
  const auto [l, e] = pairing_order(n);
  return without_gil([&] {
    check_killed("weil_pairing", {P.P, Q.P}, l, e, c);
    Fp2 w;
    // The two routines have the same signature, so the conditional picks the function and one
    // argument list serves both. The exponent already lies within the range pairing_order allows,
    // so a refusal is reported as an internal error and not as a ValueError.
    if (!(l == 2 ? ec_weil_pairing_2 : ec_weil_pairing_3)(w.v, P.P, Q.P, PQ.P, e, c.E))
      throw std::logic_error("the pairing refused a checked exponent");
    return w;
  });
}

std::vector<Fp2> tate_pairings(Curve c, Point P, std::vector<Point> Q, std::vector<Point> PQ,
                               const py::int_& n) {
  const auto [l, e] = pairing_order(n);
  // The loop below indexes PQ with positions of Q, so unequal lengths must be refused before it
  // runs. Only P goes through the order check; the points in Q do not have to be killed by n.
  if (Q.size() != PQ.size()) throw py::value_error("tate_pairing_multi: Qs and PQs differ in length");
  return without_gil([&] {
    check_killed("tate_pairing", {P.P}, l, e, c);
    std::vector<ec_point_t> q, pq;
    for (std::size_t j = 0; j < Q.size(); j++) {
      q.push_back(Q[j].P);
      pq.push_back(PQ[j].P);
    }
    // One result slot per Q, filled by a single library call and copied out in the same order, so
    // out[j] belongs to Q[j] and PQ[j].
    std::vector<fp2_t> t(q.size());
    if (!(l == 2 ? ec_tate_pairing_2_multi : ec_tate_pairing_3_multi)(t.data(), P.P, q.data(), pq.data(),
                                                                    q.size(), e, c.E))
      throw std::logic_error("the pairing refused a checked exponent");
    std::vector<Fp2> out;
    for (const fp2_t& v : t) out.push_back(Fp2{v});
    return out;
  });
}

// ---------------------------------------------------------------------------------------------
// Isogenies

// An isogeny of degree 2, 4 or an odd torsion prime, on its own isogeny context: the kernel and
// codomain steps run once, at construction, and any number of evaluations follow. The mutex keeps
// two Python threads (the GIL is released) off the same context at once.
class Isogeny {
 public:
  // The order of the steps matters. choose_kind settles which formulas apply, A24_ must be set
  // before kernel_and_codomain reads it, and the kernel's order is checked before any formula uses
  // the point. If a step throws, no Isogeny exists, and the context is released by its owning
  // member.
  Isogeny(const Curve& domain, const Point& kernel, std::uint64_t degree)
      : domain_(domain), kernel_(kernel.P), degree_(degree), ctx_(isogeny_ctx_create()) {
    if (!ctx_) throw std::bad_alloc();
    choose_kind();
    A24_ = domain.a24();
    py::gil_scoped_release release;
    check_kernel_order();
    kernel_and_codomain();
  }

  Curve domain() const { return domain_; }
  // Converts the stored A24 form on each call. codomain_ does not change after construction, so
  // reading it needs no lock, even while another thread evaluates.
  Curve codomain() const {
    Curve c;
    ec_curve_from_A24(c.E, codomain_);
    return c;
  }
  std::uint64_t degree() const { return degree_; }
  Point kernel() const { return Point{kernel_}; }

  std::vector<Point> evaluate(const std::vector<Point>& points) {
    // The GIL is released before the mutex is taken, and the guards unwind in the opposite order.
    // Taking the mutex first would risk a deadlock: one thread would hold it while waiting for the
    // GIL, another would hold the GIL while waiting for the mutex. The images overwrite a copy, so
    // the caller's points stay as they are.
    std::vector<Point> out = points;
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(mutex_);
    for (Point& P : out) eval(P.P);
    return out;
  }

 private:
  enum class kind { two, four, four_singular, velu };

  // Picks the formulas once, from the degree and, for 2 and 4, from the kernel's x. It can raise
  // ValueError, so the constructor calls it first, before the costly steps. It does not test the
  // kernel's order; check_kernel_order does.
  void choose_kind() {
    if (degree_ == 2) {
      if (fp2_is_zero(kernel_.x))
        throw py::value_error("the 2-isogeny with kernel (0, 0) is not supported: xisog_2 excludes it");
      kind_ = kind::two;
      return;
    }
    if (degree_ == 4) {
      // On a Montgomery curve the points of order 4 whose double is (0, 0) have x = 1 or x = -1.
      // Projectively that is X = Z or X = -Z, so no inversion is needed. Such kernels get the
      // separate singular formulas.
      fp2_t minus_z;
      fp2_neg(minus_z, kernel_.z);
      const bool singular = fp2_is_equal(kernel_.x, kernel_.z) || fp2_is_equal(kernel_.x, minus_z);
      kind_ = singular ? kind::four_singular : kind::four;
      return;
    }
    // The position in the table is stored, not only the prime, because kps_t, xisog_t and xeval_t
    // are called with the index. A degree found nowhere, such as 6, falls out of the loop into the
    // error below.
    for (int i = 0; i < 3; i++) {
      if (TORSION_ODD_PRIMES[i] == degree_) {
        index_ = i;
        kind_ = kind::velu;  // every odd torsion prime is below KPS_SQRT_THRESHOLD
        return;
      }
    }
    throw py::value_error("degree must be 2, 4 or an odd torsion prime (3, 13, 11)");
  }

  void check_kernel_order() const {
    // The order is passed in factored form: 4 as 2^2, a prime as its first power. The check is for
    // the exact order, so a point of order 2 given with degree 4 is refused, as is the point at
    // infinity.
    const ec_prime_power_t order = degree_ == 4 ? ec_prime_power_t{2, 2} : ec_prime_power_t{degree_, 1};
    if (!ec_point_has_order_vartime(kernel_, domain_.E, &order, 1))
      throw py::value_error("the kernel point does not have order " + std::to_string(degree_) +
                            " on the domain curve");
  }

  // Fills ctx_ with what the later evaluations use and sets codomain_. For the odd primes kps_t
  // must run first: xisog_t is not given the kernel point, so it depends on what kps_t left in the
  // context.
  void kernel_and_codomain() {
    isogeny_ctx_t& ctx = *ctx_;
    switch (kind_) {
      case kind::two: xisog_2(ctx, codomain_, kernel_); break;
      case kind::four: xisog_4(ctx, codomain_, kernel_); break;
      case kind::four_singular: xisog_4_singular(ctx, codomain_, kernel_, A24_); break;
      case kind::velu:
        kps_t(ctx, index_, kernel_, A24_);
        xisog_t(ctx, codomain_, index_, A24_);
        break;
    }
  }

  // The case must match the one kernel_and_codomain ran, as both use the same context; kind_ is
  // fixed at construction for that reason. Each routine reads and writes the same point. The
  // singular degree-4 formula is given the kernel point again.
  void eval(ec_point_t& P) {
    isogeny_ctx_t& ctx = *ctx_;
    switch (kind_) {
      case kind::two: xeval_2(ctx, &P, &P, 1); break;
      case kind::four: xeval_4(ctx, &P, &P, 1); break;
      case kind::four_singular: xeval_4_singular(ctx, &P, &P, 1, kernel_); break;
      case kind::velu: xeval_t(ctx, P, index_, P); break;
    }
  }

  Curve domain_;
  ec_point_t kernel_;
  std::uint64_t degree_;
  // Holds the kernel data from construction on, for each evaluation of this object. Its owner
  // frees it together with the Isogeny.
  isogeny_ctx_owner ctx_;
  // Guards ctx_ in evaluate(). The constructor takes no lock, as no other thread can reach the
  // object yet.
  std::mutex mutex_;
  ec_curve_a24_t A24_{};
  ec_curve_a24_t codomain_{};
  kind kind_ = kind::two;
  // Position in TORSION_ODD_PRIMES, meaningful only when kind_ is velu.
  int index_ = 0;
};

// The 2^e- or 3^e-isogeny chain with kernel <kernel> (q = 2 or 3): the codomain and the images
// of points. The chain itself refuses a kernel without exact order q^e (and (0, 0) for e = 1).
std::pair<Curve, std::vector<Point>> isogeny_chain(std::uint64_t q, Curve domain, Point kernel, int e,
                                                   const std::vector<Point>& points) {
  // Any q other than 2 takes the branch for 3, here and below, so callers must pass 2 or 3; both
  // bindings use literals. The range of e is tested first, ahead of the copies and the chain.
  const int max_e = q == 2 ? ISOGENY_CHAIN_2_MAX_E : ISOGENY_CHAIN_3_MAX_E;
  if (e < 1 || e > max_e)
    throw py::value_error("e must lie in [1, " + std::to_string(max_e) + "]");
  // Raw copies of the points. The chain replaces them with their images in place, so position m of
  // the result belongs to points[m].
  std::vector<ec_point_t> pts(points.size());
  for (std::size_t m = 0; m < points.size(); m++) pts[m] = points[m].P;
  const ec_curve_a24_t A24 = domain.a24();
  ec_curve_a24_t B;
  const int n = static_cast<int>(pts.size());
  const bool ok = without_gil([&] {
    return q == 2 ? isogeny_chain_2(B, pts.data(), n, A24, kernel.P, e)
                  : isogeny_chain_3(B, pts.data(), n, A24, kernel.P, e);
  });
  // On a refusal the contents of B and pts are not used. The message mentions (0, 0) only for q =
  // 2 and e = 1, where the kernel itself may be that point.
  if (!ok) {
    throw py::value_error("the kernel point does not have order " + std::to_string(q) + "^" +
                          std::to_string(e) + " on the domain curve" +
                          (q == 2 && e == 1 ? " or is (0, 0), whose 2-isogeny is not supported" : ""));
  }
  Curve codomain;
  ec_curve_from_A24(codomain.E, B);
  std::vector<Point> images(pts.size());
  for (std::size_t m = 0; m < pts.size(); m++) images[m].P = pts[m];
  return {codomain, images};
}

// ---------------------------------------------------------------------------------------------
// E0's endomorphisms, Montgomery models, dual chains

// alpha = (a + b i + c j + d k)/2 with Python ints of any size: each reduced mod 2^128 3^78, which
// keeps the parity and the residues mod 2^127 and 3^78 (as ec_endo_from_ibz does).
struct Endomorphism {
  // The coordinates stay as the Python ints the caller gave, so the coordinates property and repr
  // return them exactly, whatever their size. The reduction happens only in words().
  py::int_ a, b, c, d;
  ec_endo_t words() const {
    // The modulus is a multiple of 2^127 and of 3^78, so reducing by it loses nothing either
    // torsion needs. One bit beyond 2^126 is kept because alpha is half of the sum: fixing the
    // half mod 2^126 takes the numerators mod 2^127. The modulus is below 2^252, so each remainder
    // fits four words, and -1 becomes the modulus minus 1.
    static const py::int_* L = new py::int_(py::int_(3).attr("__pow__")(78).attr("__lshift__")(128));
    ec_endo_t alpha{};
    const py::int_* in[4] = {&a, &b, &c, &d};
    std::uint64_t* out[4] = {alpha.a, alpha.b, alpha.c, alpha.d};
    // The two pointer arrays pair each Python coordinate with its words in the record. This
    // creates Python ints, so words() must be called with the GIL held; the bindings compute their
    // matrix before releasing it.
    for (int n = 0; n < 4; n++) {
      const auto w = scalar_words(in[n]->attr("__mod__")(*L), "coordinate");
      std::copy(w.begin(), w.end(), out[n]);
    }
    return alpha;
  }
};

using matrix_rows = std::pair<std::pair<py::int_, py::int_>, std::pair<py::int_, py::int_>>;

matrix_rows matrix_to_py(const ec_matrix_t& M) {
  // The outer pair holds the rows and the inner pairs the columns, as in M.m[r][c]. A column
  // describes one image: the first, (m00, m10), holds the coefficients of the image of P.
  const auto e = [&](int r, int c) { return int_from_words(M.m[r][c], 4); };
  return {{e(0, 0), e(0, 1)}, {e(1, 0), e(1, 1)}};
}

// The routines of one torsion, 2 (E0[2^126]) or 3 (E0[3^78]); ValueError for any other.
struct endo_torsion {
  // The same idea as compression_fns: one row of routines per torsion, chosen once by
  // endo_torsion_of. max_e is used only in the error text of kernel; the limit itself is enforced
  // by the kernel routine.
  bool (*matrix)(ec_matrix_t&, const ec_endo_t&);
  void (*apply)(std::uint64_t*, std::uint64_t*, const ec_matrix_t&, const std::uint64_t*,
                const std::uint64_t*);
  void (*eval)(ec_point_t&, const ec_matrix_t&, const std::uint64_t*, const std::uint64_t*);
  void (*image)(ec_basis_t&, const ec_matrix_t&);
  bool (*kernel)(ec_point_t&, const ec_matrix_t&, int);
  int max_e;
};

const endo_torsion& endo_torsion_of(int torsion) {
  // Static tables, so the returned reference stays valid for the whole process and callers may
  // keep it across a release of the GIL.
  static const endo_torsion t2{ec_endo_matrix_2, ec_endo_apply_2, ec_endo_eval_2,
                               ec_endo_image_basis_2, ec_endo_kernel_2, 126};
  static const endo_torsion t3{ec_endo_matrix_3, ec_endo_apply_3, ec_endo_eval_3,
                               ec_endo_image_basis_3, ec_endo_kernel_3, 78};
  if (torsion == 2) return t2;
  if (torsion == 3) return t3;
  throw py::value_error("torsion must be 2 (E0[2^126]) or 3 (E0[3^78])");
}

Endomorphism endomorphism_checked(const py::int_& a, const py::int_& b, const py::int_& c,
                                  const py::int_& d) {
  // The matrix routine doubles as the membership test and its matrix is thrown away. (1, 0, 0, 1)
  // is (1 + k)/2 and lies in O0; (1, 0, 0, 0) would be 1/2 and is refused. Because each
  // Endomorphism made from Python passes here, endo_matrix treats a later refusal as an internal
  // error.
  const Endomorphism alpha{a, b, c, d};
  ec_matrix_t M;
  if (!ec_endo_matrix_2(M, alpha.words()))
    throw py::value_error("(a + b i + c j + d k)/2 is not in O0: a = d and b = c mod 2 are needed");
  return alpha;
}

// Computed anew on each call and not stored in the Endomorphism. It goes through words(), so it
// belongs before any release of the GIL.
ec_matrix_t endo_matrix(const Endomorphism& alpha, const endo_torsion& t) {
  ec_matrix_t M;
  if (!t.matrix(M, alpha.words())) throw std::logic_error("ec_endo_matrix refused an element of O0");
  return M;
}

struct Isomorphism {
  ec_isom_t iso;
};

// The chain with the dual's kernel (iso254/isogeny/dual.hpp): (codomain, image of B, dual kernel,
// images of the points); ValueError when the routine refuses.
using dual_fn = bool (*)(ec_curve_a24_t&, ec_basis_t&, ec_point_t&, ec_point_t*, int,
                         const ec_curve_a24_t&, const ec_basis_t&, const std::uint64_t*, int);

std::tuple<Curve, Basis, Point, std::vector<Point>> chain_dual(dual_fn dual, const char* degree,
                                                              Curve domain, Basis B,
                                                              const py::int_& k, int e,
                                                              const std::vector<Point>& points) {
  // The scalar is read and the number of points limited before anything is copied. The range of e
  // is not tested here; the library routine refuses a bad one, and the message below covers both
  // causes.
  const auto w = scalar_words(k, "k");
  if (points.size() > static_cast<std::size_t>(ISOGENY_DUAL_MAX_POINTS))
    throw py::value_error("at most " + std::to_string(ISOGENY_DUAL_MAX_POINTS) + " points");
  // The points are pushed through the chain in place, so images[m] at the end is the image of
  // points[m].
  std::vector<ec_point_t> pts(points.size());
  for (std::size_t m = 0; m < points.size(); m++) pts[m] = points[m].P;
  ec_curve_a24_t C;
  Basis image;
  Point Kd;
  const bool ok = without_gil([&] {
    return dual(C, image.B, Kd.P, pts.data(), static_cast<int>(pts.size()), domain.a24(), B.B,
                w.data(), e);
  });
  if (!ok)
    throw py::value_error(std::string("no chain: e out of range, or the kernel P + [k]Q (times the "
                                      "cofactor) does not have order ") +
                          degree + "^e (is B a basis of the full torsion of the curve?)");
  // The chain returns its codomain in A24 form; it is converted to (A : C) here, since that is
  // what Curve stores. The image basis and the dual's kernel lie on this codomain, not on the
  // domain.
  Curve codomain;
  ec_curve_from_A24(codomain.E, C);
  std::vector<Point> images(pts.size());
  for (std::size_t m = 0; m < pts.size(); m++) images[m].P = pts[m];
  return {codomain, image, Kd, images};
}

using basis_matrix_fn = bool (*)(ec_matrix_t&, const ec_basis_t&, const ec_basis_t&, const ec_curve_t&);

// The two bases have the same type, so nothing but the order of the arguments tells them apart:
// the first is expressed on the second. Swapped arguments would still compile and describe the
// inverse change of basis.
matrix_rows basis_matrix(basis_matrix_fn fn, const Curve& c, const Basis& image, const Basis& B) {
  ec_matrix_t M;
  if (!without_gil([&] { return fn(M, image.B, B.B, c.E); }))
    throw py::value_error("no matrix: a point is outside the span of B, or PQ is not the "
                          "difference of P and Q");
  return matrix_to_py(M);
}

// ---------------------------------------------------------------------------------------------
// Polynomials

std::vector<fp2_t> raw_poly(const std::vector<Fp2>& f) {
  // Unwraps the elements into one contiguous array, as the polynomial routines take a pointer and
  // a length.
  std::vector<fp2_t> r(f.size());
  for (std::size_t i = 0; i < f.size(); i++) r[i] = f[i].v;
  return r;
}

std::vector<Fp2> py_poly(const fp2_t* f, std::size_t n) {
  // Copies the coefficients out, so the Python list stays valid after the source array or tree
  // node is freed.
  std::vector<Fp2> r(n);
  for (std::size_t i = 0; i < n; i++) r[i].v = f[i];
  return r;
}

int length_of(std::size_t n) {
  // The limit keeps the conversion to int exact, and also the sums and doublings of lengths that
  // the code makes from it.
  if (n > (1u << 24)) throw py::value_error("polynomial too long");
  return static_cast<int>(n);
}

std::vector<Fp2> py_poly_mul(const std::vector<Fp2>& f, const std::vector<Fp2>& g) {
  // An empty list stands for the zero polynomial. Without this exit the length below would go
  // wrong: 0 + 0 - 1 wraps around to the largest size_t. Lengths 3 and 2 give 4 coefficients, and
  // zeros at the top are not trimmed.
  if (f.empty() || g.empty()) return {};
  const std::vector<fp2_t> a = raw_poly(f), b = raw_poly(g);
  std::vector<fp2_t> h(a.size() + b.size() - 1);
  {
    py::gil_scoped_release release;
    poly_mul(h.data(), a.data(), length_of(a.size()), b.data(), length_of(b.size()));
  }
  return py_poly(h.data(), h.size());
}

std::vector<Fp2> py_poly_mul_low(const std::vector<Fp2>& f, const std::vector<Fp2>& g, int n) {
  // Refused before the cast to size_t, which would turn -1 into a gigantic allocation.
  if (n < 0) throw py::value_error("n must be >= 0");
  const std::vector<fp2_t> a = raw_poly(f), b = raw_poly(g);
  std::vector<fp2_t> h(static_cast<std::size_t>(n));
  {
    py::gil_scoped_release release;
    poly_mul_low(h.data(), n, a.data(), length_of(a.size()), b.data(), length_of(b.size()));
  }
  return py_poly(h.data(), h.size());
}

Fp2 py_product(const std::vector<Fp2>& xs) {
  const std::vector<fp2_t> a = raw_poly(xs);
  const int n = length_of(a.size());
  return without_gil([&] {
    Fp2 r;
    product(r.v, a.data(), n);
    return r;
  });
}

int tree_nodes(int n) {
  // c becomes the least power of two not below n, and a full binary tree over c leaves has 2c - 1
  // nodes: n = 5 gives c = 8 and 15 slots. That covers the numbering in which node k has children
  // 2k + 1 and 2k + 2, with some slots left unused. n = 0 gives one slot.
  int c = 1;
  while (c < n) c *= 2;
  return 2 * c - 1;
}

// The product tree of the linear leaves x - r_j, owning its nodes.
class ProductTree {
 public:
  // The members are initialised in the order they are declared, so n_ is ready when nodes_ is
  // sized, and nodes_ when degrees_ is. tree_nodes must cope with n_ = 0, because the empty list
  // is refused only in the body.
  explicit ProductTree(const std::vector<Fp2>& roots)
      : n_(length_of(roots.size())), nodes_(static_cast<std::size_t>(tree_nodes(n_)), nullptr),
        degrees_(nodes_.size(), 0) {
    if (n_ == 0) throw py::value_error("a product tree needs at least one root");
    // Each leaf x - r_j takes two coefficients, constant term first: the roots 3 and 5 give -3, 1,
    // -5, 1.
    std::vector<fp2_t> leaves(2 * roots.size());
    for (std::size_t j = 0; j < roots.size(); j++) {
      fp2_neg(leaves[2 * j], roots[j].v);
      fp2_set_one(leaves[2 * j + 1]);
    }
    py::gil_scoped_release release;
    product_tree_LENFeq2(nodes_.data(), degrees_.data(), 0, leaves.data(), n_);
  }
  // The nodes were allocated by the tree builder and are freed here, starting from the root at
  // index 0. Copying is deleted below because a copy would hold the same pointers and free them a
  // second time.
  ~ProductTree() { clear_tree(nodes_.data(), 0, n_); }
  ProductTree(const ProductTree&) = delete;
  ProductTree& operator=(const ProductTree&) = delete;

  int leaves() const { return n_; }
  std::vector<Fp2> root() const { return node(0); }
  std::vector<Fp2> node(int k) const {
    // The builder writes the nodes its split reaches; the others stay null.
    if (k < 0 || k >= static_cast<int>(nodes_.size()) || nodes_[static_cast<std::size_t>(k)] == nullptr)
      throw py::index_error("no such node");
    // A polynomial of degree d has d + 1 coefficients, so node 0 over n roots yields n + 1 of
    // them. Slots the builder never reached are caught by the null test above, before their degree
    // is read.
    return py_poly(nodes_[static_cast<std::size_t>(k)],
                   static_cast<std::size_t>(degrees_[static_cast<std::size_t>(k)]) + 1);
  }

  // g(r_j) for every root: the remainder tree of g and that of the constant 1 over the same tree
  // and length carry the same nonzero scalar per leaf, which their quotient cancels.
  std::vector<Fp2> evaluate(const std::vector<Fp2>& g) const {
    // Both remainder trees must use one common length, or their scalars would not cancel. A short
    // g is extended with zero coefficients: 3 coefficients over 5 roots are worked on with length
    // 6.
    const int leng = std::max(length_of(g.size()), n_ + 1);
    // Value-initialised records are the field element 0 (all limbs zero).
    std::vector<fp2_t> a(static_cast<std::size_t>(leng)), one(static_cast<std::size_t>(leng));
    for (std::size_t i = 0; i < g.size(); i++) a[i] = g[i].v;
    // The constant polynomial 1 is 1 at each root, so what the tree returns for it is exactly the
    // scalar it attaches to that leaf.
    fp2_set_one(one[0]);
    std::vector<fp2_t> values(static_cast<std::size_t>(n_)), scale(static_cast<std::size_t>(n_));
    {
      py::gil_scoped_release release;
      // The reciprocals belong to this call alone, while the product tree is only read. Several
      // threads can therefore evaluate on one ProductTree at once, without a lock.
      std::vector<fp2_t*> R(nodes_.size(), nullptr);
      std::vector<fp2_t> A(nodes_.size());
      const fp2_t* const* tree = nodes_.data();
      reciprocal_tree(R.data(), A.data(), leng, tree, degrees_.data(), 0, n_);
      // The two passes must use the same R, A and length. If leaf j carries the scalar s, this one
      // yields s * g(r_j) and the next one yields s.
      multieval_unscaled(values.data(), a.data(), leng, R.data(), A.data(), tree, degrees_.data(), 0, n_);
      multieval_unscaled(scale.data(), one.data(), leng, R.data(), A.data(), tree, degrees_.data(), 0, n_);
      // The reciprocal tree is freed once both passes are done; the division below needs only the
      // two result arrays.
      clear_tree(R.data(), 0, n_);
      for (std::size_t j = 0; j < values.size(); j++) {
        // Divides the scalar out, with one field inversion per root: s * g(r_j) * s^(-1) = g(r_j).
        fp2_inv(scale[j]);
        fp2_mul(values[j], values[j], scale[j]);
      }
    }
    return py_poly(values.data(), values.size());
  }

 private:
  int n_;
  // Owned pointers to the coefficient arrays, indexed by node number; null where the tree has no
  // node.
  std::vector<fp2_t*> nodes_;
  // Runs parallel to nodes_. An entry means something only where the pointer beside it is not
  // null.
  std::vector<int> degrees_;
};

}  // namespace

// Declared outside the unnamed namespace, since these functions need external linkage to be
// defined in other source files.
void bind_quaternion(py::module_& m);  // python/quaternion_module.cpp
void bind_deuring(py::module_& m);  // python/deuring_module.cpp
void bind_theta(py::module_& m);  // python/theta_module.cpp

// The order of registration matters. A default argument is converted to a Python object when its
// function is defined, so Fp2 must exist before Point and Curve use fp2_one(), and Point before
// the functions with a default list of points. Objects stored on the module, such as E0, likewise
// need their class first.
PYBIND11_MODULE(iso254, m) {
  m.doc() =
      "iso254: isogeny arithmetic over p = 2^126 * 3^78 * 13 - 1 at C speed.\n\n"
      "Fp and Fp2 are the fields GF(p) and GF(p^2) = GF(p)[i]/(i^2 + 1); Curve is a Montgomery curve\n"
      "y^2 = x^3 + (A/C) x^2 + x over GF(p^2), Point an x-only point (X : Z) (P and -P are one point),\n"
      "Basis the x-coordinates of a torsion basis (P, Q, P - Q). Isogeny computes isogenies of degree\n"
      "2, 4 and odd primes; poly_mul, ProductTree and multipoint_evaluate work on polynomials given as\n"
      "lists of Fp2 (coefficient of x^k at index k). Every object is immutable. Ints convert to Fp and\n"
      "Fp2 wherever an element is expected, reduced mod p.\n\n"
      "Timing: the field and ladder arithmetic is the library's constant-time code, but Python ints,\n"
      "hashing and the validation, square-root and logarithm routines are not: keep secrets out of\n"
      "Python. Threads: every call that takes more than a few microseconds (powers, square roots,\n"
      "ladders, validation, logarithms, isogenies, polynomial products) releases the GIL.\n\n"
      "Hashing: equal values hash equal across int, Fp and Fp2 (hash(Fp(5)) == hash(5) ==\n"
      "hash(Fp2(5, 0))), so they mix as dict keys; an int outside [0, p) equals its residue but\n"
      "hashes as itself.";

  py::class_<Fp> fp(m, "Fp",
                    "An element of GF(p), p = 2^126 * 3^78 * 13 - 1.\n\n"
                    "Fp(v) takes any int and reduces it mod p (Fp(-1) == Fp(p - 1)); ints convert\n"
                    "implicitly in arithmetic. The decoders from_bytes and from_hex accept canonical\n"
                    "values only (below p) and raise ValueError for anything else.");
  // Both __int__ and __index__ return the residue. __index__ is what lets Python accept an element
  // where it demands an integer, for example in hex().
  fp.def(py::init([](const py::int_& v) { return Fp{fp_from_int(v)}; }), py::arg("value") = 0,
         "The element v mod p of the int v.")
      .def("__int__", [](const Fp& a) { return fp_to_int(a.v); }, "The integer in [0, p).")
      .def("__index__", [](const Fp& a) { return fp_to_int(a.v); }, "The integer in [0, p).");
  bind_field_ops(fp);

  py::class_<Fp2> fp2(m, "Fp2",
                      "An element re + i*im of GF(p^2) = GF(p)[i]/(i^2 + 1).\n\n"
                      "Fp2(re, im) takes ints (or Fp) and reduces each mod p; ints convert implicitly\n"
                      "in arithmetic (x + 1, 2 * x). The decoders from_bytes and from_hex accept\n"
                      "canonical values only (both halves below p) and raise ValueError otherwise.\n"
                      "repr gives iso254.Fp2(re, im) in hexadecimal, which evaluates back to x.");
  // Ints match the first constructor, reduced half by half; two Fp go to the second and are copied
  // unchanged. A mixed call such as Fp2(Fp(1), 2) also reaches the second, as the int converts
  // implicitly to Fp.
  fp2.def(py::init(&fp2_of), py::arg("re") = 0, py::arg("im") = 0,
          "The element re + i*im, each half reduced mod p.")
      .def(py::init([](const Fp& re, const Fp& im) { return Fp2{fp2_t{re.v, im.v}}; }), py::arg("re"),
           py::arg_v("im", Fp{fp_t{}}, "0"), "The element re + i*im of two Fp.")
      .def_property_readonly("re", [](const Fp2& a) { return Fp{a.v.re}; }, "The real part (an Fp).")
      .def_property_readonly("im", [](const Fp2& a) { return Fp{a.v.im}; }, "The imaginary part (an Fp).")
      .def("__int__", [](const Fp2& a) {
        // Raises instead of dropping the imaginary part, so int() never loses information about
        // the element.
        if (!fp_is_zero(a.v.im)) throw py::value_error("int(): the element is not in GF(p) (im != 0)");
        return fp_to_int(a.v.re);
      }, "The integer in [0, p) of an element of GF(p) (im = 0); ValueError otherwise.")
      .def("conjugate", [](const Fp2& a) {
        Fp2 r;
        // Conjugation equals the p-th power here because p = 3 mod 4, so i^p = -i while the two
        // parts, lying in GF(p), stay fixed.
        fp2_frob(r.v, a.v);
        return r;
      }, "re - i*im, the Frobenius image x^p.");
  bind_field_ops(fp2);
  // Makes mixed arithmetic work in both orders. For Fp + Fp2, Fp's own operator does not accept
  // the Fp2 and returns NotImplemented, then Fp2's reflected operator converts the Fp. There is no
  // conversion the other way, as an Fp2 may have an imaginary part.
  py::implicitly_convertible<Fp, Fp2>();

  py::class_<Point>(m, "Point",
                    "An x-only point (X : Z) on the x-line of a Montgomery curve: it stands for the\n"
                    "points with x = X/Z, so P and -P are the same Point. Z = 0 is the point at\n"
                    "infinity. Points do not know their curve: the Curve methods take them.")
      .def(py::init([](const Fp2& X, const Fp2& Z) {
             // Only the pair with both coordinates zero is refused. X != 0 with Z = 0 is valid and
             // means infinity.
             if (fp2_is_zero(X.v) && fp2_is_zero(Z.v)) throw py::value_error("(0 : 0) is no point");
             return Point{ec_point_t{X.v, Z.v}};
           }),
           py::arg("x"), py::arg_v("z", fp2_one(), "1"), "The point (x : z); Point(x) is the affine x.")
      .def_static("infinity", [] {
        Point P;
        ec_init(P.P);
        return P;
      }, "The point at infinity (1 : 0).")
      .def("is_infinity", [](const Point& P) { return ec_is_zero(P.P); }, "True iff Z = 0.")
      .def_property_readonly("x", &point_x, "The affine x = X/Z (an Fp2), None at infinity.")
      .def_property_readonly("projective", [](const Point& P) { return std::make_pair(Fp2{P.P.x}, Fp2{P.P.z}); },
                             "The record (X, Z) as it is held.")
      .def("to_bytes", &point_to_bytes,
           "64 bytes: the encoding of the affine x (Fp2.to_bytes), or 64 bytes of 0xFF at infinity.")
      .def_static("from_bytes", &point_from_bytes, py::arg("data"),
                  "Decodes to_bytes(); ValueError for anything but a canonical x or the infinity\n"
                  "pattern. It checks no curve equation: see Curve.is_on_curve.")
      .def("__eq__", [](const Point& P, const Point& Q) { return ec_is_equal(P.P, Q.P); }, py::is_operator(),
           "Equality of x-coordinates, whatever the scaling.")
      .def("__hash__", [](const Point& P) { return py::hash(point_to_bytes(P)); })
      .def("__repr__", &point_repr)
      .def(py::pickle([](const Point& P) { return point_to_bytes(P); },
                      [](const py::bytes& b) { return point_from_bytes(b); }));
  py::class_<Basis>(m, "Basis",
                    "A two-point torsion basis as x-only points: P, Q and PQ = x(P - Q).")
      .def(py::init([](const Point& P, const Point& Q, const Point& PQ) { return Basis{ec_basis_t{P.P, Q.P, PQ.P}}; }),
           py::arg("P"), py::arg("Q"), py::arg("PQ"), "The basis (P, Q, P - Q); PQ must be x(P - Q).")
      .def_property_readonly("P", [](const Basis& b) { return Point{b.B.P}; }, "x(P).")
      .def_property_readonly("Q", [](const Basis& b) { return Point{b.B.Q}; }, "x(Q).")
      .def_property_readonly("PQ", [](const Basis& b) { return Point{b.B.PQ}; }, "x(P - Q).")
      .def("__repr__", [](const Basis& b) {
        return "iso254.Basis(" + point_repr(Point{b.B.P}) + ", " + point_repr(Point{b.B.Q}) + ", " +
               point_repr(Point{b.B.PQ}) + ")";
      });

  py::class_<Curve>(m, "Curve",
                    "The Montgomery curve y^2 = x^3 + (A/C) x^2 + x over GF(p^2), held as (A : C).\n\n"
                    "Curve(A) is (A : 1); Curve(A, C) projective; Curve.from_a24(a24, c24) the A24 form\n"
                    "(A + 2C : 4C) that the isogeny layer uses. Construction refuses singular curves\n"
                    "(ValueError). The methods compute on x-only Points of the curve (or of its twist,\n"
                    "which shares the x-line).")
      .def(py::init([](const Fp2& A, const Fp2& C) { return curve_checked(ec_curve_t{A.v, C.v}); }),
           py::arg("A"), py::arg_v("C", fp2_one(), "1"), "The curve (A : C); ValueError if singular.")
      .def_static("from_a24", [](const Fp2& a24, const Fp2& c24) {
        // Converted to (A : C) first, so that this form of input meets the same singularity check
        // as the constructor.
        ec_curve_t E;
        ec_curve_from_A24(E, ec_curve_a24_t{a24.v, c24.v});
        return curve_checked(E);
      }, py::arg("a24"), py::arg("c24"), "The curve (a24 : c24) = (A + 2C : 4C); ValueError if singular.")
      .def_static("from_bytes", &curve_from_bytes, py::arg("data"), py::arg("check_class") = true,
                  py::arg("seed") = py::none(),
                  "Decodes to_bytes() (the affine A, 64 bytes) and validates it as outside data:\n"
                  "ValueError for a non-canonical encoding or a singular curve and, with check_class,\n"
                  "for a curve outside the supersingular class of E0 (see is_in_start_class; the seed\n"
                  "is a fresh random one unless given).")
      .def("to_bytes", &curve_to_bytes, "64 bytes: the encoding of the affine A = A/C.")
      .def_property_readonly("A", &affine_A, "The affine coefficient A/C (an Fp2).")
      .def_property_readonly("projective", [](const Curve& c) { return std::make_pair(Fp2{c.E.A}, Fp2{c.E.C}); },
                             "The record (A, C) as it is held.")
      .def_property_readonly("a24", [](const Curve& c) {
        const ec_curve_a24_t A24 = c.a24();
        return std::make_pair(Fp2{A24.x}, Fp2{A24.z});
      }, "The A24 form (A + 2C, 4C).")
      .def("j_invariant", [](const Curve& c) {
        Fp2 j;
        ec_j_inv(j.v, c.E);
        return j;
      }, "j = 256 (A^2 - 3C^2)^3 / (C^4 (A^2 - 4C^2)).")
      .def("is_in_start_class", &is_in_start_class, py::arg("seed") = py::none(),
      "True iff the curve is supersingular of the GF(p^2)-isogeny class of E0 (#E = (p + 1)^2);\n"
      "a wrong curve passes with probability below 2^-500 over the seed (a 64-bit int), which is\n"
      "a fresh random one unless given. A fixed seed gives the same answer every time, but a\n"
      "curve from an adversary may have been searched to fool it.")
      .def("is_on_curve", [](Curve c, Point P) {
        // The curve and the point are by-value parameters, so the test runs on copies that no
        // other thread can reach while the GIL is released.
        return without_gil([&] { return ec_point_is_on_curve_vartime(P.P, c.E); });
      }, py::arg("P"), "True iff P lies on the curve itself (not only on its twist).")
      .def("is_on_twist", [](Curve c, Point P) {
        return without_gil([&] { return ec_point_is_on_twist_vartime(P.P, c.E); });
      }, py::arg("P"), "True iff P lies on the quadratic twist (points of order 2 lie on both).")
      .def("has_order", [](Curve c, Point P, const py::dict& order) {
        // The dict is read into plain records while the GIL is held, and a bad order is refused
        // before the point is touched.
        const std::vector<ec_prime_power_t> f = prime_powers(order);
        return without_gil([&] { return ec_point_has_order_vartime(P.P, c.E, f.data(), f.size()); });
      }, py::arg("P"), py::arg("order"),
      "True iff P has exact order N on the x-line, N given factored as {prime: exponent},\n"
      "e.g. {2: 126} or {3: 78, 13: 1}. N must divide p + 1 or p - 1, as the orders of the\n"
      "points of E0's class do: the primes 2, 3, 13 and 11 with exponents at most 126, 78, 1\n"
      "and 1 (11 on the twist only); ValueError otherwise.")
      .def("double", [](Curve c, Point P, int times) {
        if (times < 0 || times > static_cast<int>(TORSION_PLUS_EVEN_POWER))
          throw py::value_error("times must lie in [0, 126]: 2^126 is the largest power of 2 in a "
                                "point order");
        return without_gil([&] {
          // The A24 form is computed once for all the doublings, and P, this call's own copy, is
          // overwritten at each step: times = 3 returns [8]P. With times = 0 the loop does not run
          // and P comes back unchanged.
          const ec_curve_a24_t A24 = c.a24();
          for (int k = 0; k < times; k++) xDBLv2(P.P, P.P, A24);
          return P;
        });
      }, py::arg("P"), py::arg("times") = 1,
      "[2^times]P by repeated x-only doublings (xDBLv2), 0 <= times <= 126; ValueError otherwise.")
      .def("add", [](const Curve&, const Point& P, const Point& Q, const Point& PQ) {
        Point R;
        // The curve parameter has no name because it is not used: x(P + Q) follows from x(P), x(Q)
        // and x(P - Q) without the curve coefficient.
        ec_add(R.P, P.P, Q.P, PQ.P);
        return R;
      }, py::arg("P"), py::arg("Q"), py::arg("PQ"), "The differential addition x(P + Q) from x(P - Q) = PQ.")
      .def("mul", [](Curve c, const py::int_& k, Point P) {
        // Negative scalars are refused, which costs nothing: P and -P share their x-coordinate, so
        // [-k]P and [k]P are the same Point and the absolute value can be passed.
        const auto w = scalar_words(k, "k");
        return without_gil([&] {
          Point R;
          ec_mul(R.P, c.E, w.data(), P.P);
          return R;
        });
      }, py::arg("k"), py::arg("P"), "[k]P for 0 <= k < 2^256 (Montgomery ladder, constant time in k).")
      .def("ladder3pt", [](Curve c, const py::int_& m_, Point P, Point Q, Point PQ) {
        // The scalar is converted first, as it is a Python int; the three points are already
        // copies. PQ must belong to the same P and Q, since nothing here compares them.
        const auto w = scalar_words(m_, "m");
        return without_gil([&] {
          Point R;
          ec_ladder3pt(R.P, w.data(), P.P, Q.P, PQ.P, c.E);
          return R;
        });
      }, py::arg("m"), py::arg("P"), py::arg("Q"), py::arg("PQ"),
      "x(P + [m]Q) from x(P - Q) = PQ, for 0 <= m < 2^256 (three-point ladder).")
      .def("biscalar_mul", [](Curve c, const py::int_& k, const py::int_& l, Basis B) {
        // Both scalars become words before the release, so a bad l raises before any ladder step,
        // just like a bad k.
        const auto wk = scalar_words(k, "k"), wl = scalar_words(l, "l");
        return without_gil([&] {
          Point R;
          ec_biscalar_mul(R.P, c.E, wk.data(), wl.data(), B.B);
          return R;
        });
      }, py::arg("k"), py::arg("l"), py::arg("B"),
      "x([k]B.P + [l]B.Q) for 0 <= k, l < 2^256. A zero scalar counts as 2^256 (see ec_biscalar_mul).")
      .def("dlog_2", [](const Curve& c, const Basis& B, const Point& R) {
        return logarithm(ec_dlog_2, "2^126", c, B, R);
      }, py::arg("B"), py::arg("R"),
      "(a, b) with R = +-([a]P + [b]Q) for a basis B of the 2^126-torsion, a and b in [0, 2^126) in\n"
      "the library's canonical form; (0, 0) for R at infinity. ValueError if R is not in the span\n"
      "of B or B is no basis of the torsion (see ec_dlog_2). Variable time.")
      .def("dlog_3", [](const Curve& c, const Basis& B, const Point& R) {
        return logarithm(ec_dlog_3, "3^78", c, B, R);
      }, py::arg("B"), py::arg("R"),
      "(a, b) with R = +-([a]P + [b]Q) for a basis B of the 3^78-torsion, a and b in [0, 3^78);\n"
      "(0, 0) for R at infinity. ValueError if R is not in the span of B or B is no basis of the\n"
      "torsion (see ec_dlog_3). Variable time.")
      .def("basis_2", [](const Curve& c) { return canonical_basis(ec_basis_2_vartime, "2^126", c).first; },
      "The canonical basis (P, Q, P - Q) of E[2^126] (ec_basis_2_vartime): the same for every scaling\n"
      "of the curve; [2^125]Q = (0, 0) and [2^125]P != (0, 0). ValueError for a curve outside the\n"
      "class of E0 where detected. Variable time.")
      .def("basis_2_with_hint", [](const Curve& c) { return canonical_basis(ec_basis_2_vartime, "2^126", c); },
      "(basis_2(), hint): the hint (h_P, h_Q), two ints in [0, 255], regenerates the basis with\n"
      "basis_2_from_hint without the search.")
      .def("basis_2_from_hint", [](const Curve& c, const hint_pair& h) {
        return basis_from_hint(ec_basis_2_from_hint_vartime, "2^126", c, h);
      }, py::arg("hint"),
      "The basis of E[2^126] from the candidates a hint (h_P, h_Q) names: basis_2() for its own hint.\n"
      "ValueError for an index outside [0, 255] or candidates that give no basis of that form.")
      .def("basis_3", [](const Curve& c) { return canonical_basis(ec_basis_3_vartime, "3^78", c).first; },
      "The canonical basis (P, Q, P - Q) of E[3^78] (ec_basis_3_vartime): the same for every scaling\n"
      "of the curve. ValueError for a curve outside the class of E0 where detected. Variable time.")
      .def("basis_3_with_hint", [](const Curve& c) { return canonical_basis(ec_basis_3_vartime, "3^78", c); },
      "(basis_3(), hint): the hint (h_P, h_Q), two ints in [0, 255], regenerates the basis with\n"
      "basis_3_from_hint without the search.")
      .def("basis_3_from_hint", [](const Curve& c, const hint_pair& h) {
        return basis_from_hint(ec_basis_3_from_hint_vartime, "3^78", c, h);
      }, py::arg("hint"),
      "The basis of E[3^78] from the candidates a hint (h_P, h_Q) names: basis_3() for its own hint.\n"
      "ValueError for an index outside [0, 255] or candidates that give no basis of that form.")
      .def("compress_point_2", [](const Curve& c, const Point& R) {
        return compress_point(kCompression2, c, R);
      }, py::arg("R"),
      "(a, b, hint): R = +-([a]P + [b]Q) on the canonical basis of E[2^126] (the canonical pair of\n"
      "dlog_2), with the basis's hint. ValueError if R is not in E[2^126] or the curve is outside the\n"
      "class. Variable time (the GIL released).")
      .def("decompress_point_2", [](const Curve& c, const py::int_& a, const py::int_& b,
                                       const hint_pair& h) {
        return decompress_point(kCompression2, c, a, b, h);
      }, py::arg("a"), py::arg("b"), py::arg("hint"),
      "x([a]P + [b]Q) on the canonical basis of E[2^126] that the hint regenerates (no search).\n"
      "ValueError for a coefficient outside [0, 2^126) or a hint that names no basis. Constant time\n"
      "in a and b.")
      .def("compress_basis_2", [](const Curve& c, const Basis& X) {
        return compress_basis(kCompression2, c, X);
      }, py::arg("X"),
      "((a1, b1), (a2, b2), hint): X.P = [a1]P + [b1]Q and X.Q = [a2]P + [b2]Q on the canonical basis\n"
      "of E[2^126], (a1, b1) canonical and the sign of X.Q fixed by X.PQ. ValueError if X is no basis\n"
      "of E[2^126]. Variable time.")
      .def("decompress_basis_2", [](const Curve& c, const coeff_pair& r, const coeff_pair& s,
                                       const hint_pair& h) {
        return decompress_basis(kCompression2, c, r, s, h);
      }, py::arg("row1"), py::arg("row2"), py::arg("hint"),
      "The basis (R, S, R - S) with R, S of the rows (a1, b1), (a2, b2) on the canonical basis of\n"
      "E[2^126]. ValueError for a coefficient outside [0, 2^126), a singular matrix or a bad hint.")
      .def("compress_point_3", [](const Curve& c, const Point& R) {
        return compress_point(kCompression3, c, R);
      }, py::arg("R"),
      "(a, b, hint): R = +-([a]P + [b]Q) on the canonical basis of E[3^78] (the canonical pair of\n"
      "dlog_3), with the basis's hint. ValueError if R is not in E[3^78] or the curve is outside the\n"
      "class. Variable time (the GIL released).")
      .def("decompress_point_3", [](const Curve& c, const py::int_& a, const py::int_& b,
                                       const hint_pair& h) {
        return decompress_point(kCompression3, c, a, b, h);
      }, py::arg("a"), py::arg("b"), py::arg("hint"),
      "x([a]P + [b]Q) on the canonical basis of E[3^78] that the hint regenerates (no search).\n"
      "ValueError for a coefficient outside [0, 3^78) or a hint that names no basis. Constant time\n"
      "in a and b.")
      .def("compress_basis_3", [](const Curve& c, const Basis& X) {
        return compress_basis(kCompression3, c, X);
      }, py::arg("X"),
      "((a1, b1), (a2, b2), hint): X.P = [a1]P + [b1]Q and X.Q = [a2]P + [b2]Q on the canonical basis\n"
      "of E[3^78], (a1, b1) canonical and the sign of X.Q fixed by X.PQ. ValueError if X is no basis\n"
      "of E[3^78]. Variable time.")
      .def("decompress_basis_3", [](const Curve& c, const coeff_pair& r, const coeff_pair& s,
                                       const hint_pair& h) {
        return decompress_basis(kCompression3, c, r, s, h);
      }, py::arg("row1"), py::arg("row2"), py::arg("hint"),
      "The basis (R, S, R - S) with R, S of the rows (a1, b1), (a2, b2) on the canonical basis of\n"
      "E[3^78]. ValueError for a coefficient outside [0, 3^78), a singular matrix or a bad hint.")
      .def("weil_pairing", &weil_pairing, py::arg("P"), py::arg("Q"), py::arg("PQ"), py::arg("n"),
      "The Weil pairing e_n(P, Q) (an Fp2 in mu_n) from x(P), x(Q) and PQ = x(P - Q), for\n"
      "n = 2^e (1 <= e <= 126) or 3^e (1 <= e <= 78): PARI's ellweilpairing(E, P, Q, n) on the\n"
      "full points whose difference has x-coordinate PQ. ValueError for another n or a point whose\n"
      "order does not divide n. Constant time in the points (the order check is not).")
      .def("tate_pairing", [](Curve c, Point P, Point Q, Point PQ, const py::int_& n) {
        // Runs the batch version with a batch of one, so single and multiple calls share their
        // checks and agree on their results. One Q gives one value, so element 0 exists.
        return tate_pairings(c, P, {Q}, {PQ}, n)[0];
      }, py::arg("P"), py::arg("Q"), py::arg("PQ"), py::arg("n"),
      "The reduced Tate pairing t_n(P, Q)^((p^2 - 1)/n) (an Fp2 in mu_n) from x(P), x(Q) and\n"
      "PQ = x(P - Q), for n = 2^e (1 <= e <= 126) or 3^e (1 <= e <= 78), P of order dividing n and\n"
      "Q any point of the curve (not of its twist): PARI's elltatepairing(E, P, Q, n)^((p^2 - 1)/n).\n"
      "ValueError for another n or a P whose order does not divide n.")
      .def("tate_pairing_multi", &tate_pairings, py::arg("P"), py::arg("Qs"), py::arg("PQs"), py::arg("n"),
      "[tate_pairing(P, Q, PQ, n) for Q, PQ in zip(Qs, PQs)] with the doublings (ladder) of P\n"
      "shared; ValueError as tate_pairing, or if Qs and PQs differ in length.")
      .def("__eq__", [](const Curve& a, const Curve& b) {
        // Cross-multiplies instead of dividing: (6 : 2) equals (3 : 1) because 6 * 1 = 3 * 2. The
        // hash is taken from the affine encoding, so curves that are equal under this test also
        // hash equal.
        fp2_t l, r;
        fp2_mul(l, a.E.A, b.E.C);
        fp2_mul(r, b.E.A, a.E.C);
        return fp2_is_equal(l, r);
      }, py::is_operator(), "The same model: A/C equal (isomorphic curves are not equal).")
      .def("__hash__", [](const Curve& c) { return py::hash(curve_to_bytes(c)); })
      .def("__repr__", [](const Curve& c) { return "iso254.Curve(" + field<Fp2>::repr(affine_A(c).v) + ")"; })
      .def(py::pickle([](const Curve& c) { return curve_to_bytes(c); },
                      [](const py::bytes& b) { return curve_from_bytes(b, false, std::nullopt); }));

  // Calling the object with one point goes through evaluate() with a list of one, so it takes the
  // same lock and gives the same image as the batch form.
  py::class_<Isogeny>(m, "Isogeny",
                      "The isogeny of the given degree with kernel <kernel> from the domain curve.\n\n"
                      "Degrees: 2 (a kernel of order 2 other than (0, 0)), 4 (order 4; the kernels above\n"
                      "(0, 0) are handled too) and the odd torsion primes 3, 13 (E0[p + 1]) and 11 (the\n"
                      "twist), by Velu's formulas. The kernel point's exact order is checked (ValueError).\n"
                      "Construction runs the kernel and codomain steps on the isogeny's own context;\n"
                      "evaluate() maps points, one call per batch saves the per-call overhead. The GIL is\n"
                      "released during the steps, so isogenies in different threads run in parallel.")
      .def(py::init<const Curve&, const Point&, std::uint64_t>(), py::arg("domain"), py::arg("kernel"),
           py::arg("degree"))
      .def_property_readonly("domain", &Isogeny::domain, "The domain curve.")
      .def_property_readonly("codomain", &Isogeny::codomain, "The codomain curve.")
      .def_property_readonly("degree", &Isogeny::degree, "The degree.")
      .def_property_readonly("kernel", &Isogeny::kernel, "The kernel generator.")
      .def("evaluate", &Isogeny::evaluate, py::arg("points"),
           "The images of a sequence of points (a list). A kernel point maps to infinity.")
      .def("__call__", [](Isogeny& phi, const Point& P) { return phi.evaluate({P}).front(); },
           py::arg("P"), "The image of one point.")
      .def("__repr__", [](const Isogeny& phi) {
        return "iso254.Isogeny(iso254.Curve(" + field<Fp2>::repr(affine_A(phi.domain()).v) + "), " +
               point_repr(phi.kernel()) + ", " + std::to_string(phi.degree()) + ")";
      });

  // The encodings do not say which torsion they belong to: the lengths are equal for 2^126 and
  // 3^78. The caller has to use the decoder with the same suffix as the encoder.
  m.def("point_coeffs_to_bytes_2", [](const py::int_& a, const py::int_& b, const hint_pair& h) {
    return encode_point_coeffs(kCompression2, a, b, h);
  }, py::arg("a"), py::arg("b"), py::arg("hint"),
  "The 34 bytes of point coefficients of E[2^126]: the hint, then a and b, 16 bytes little-endian\n"
  "each. ValueError for a coefficient outside [0, 2^126).");
  m.def("point_coeffs_from_bytes_2", [](const py::bytes& data) {
    return decode_point_coeffs(kCompression2, data);
  }, py::arg("data"), "(a, b, hint) from point_coeffs_to_bytes_2; ValueError otherwise.");
  m.def("basis_coeffs_to_bytes_2", [](const coeff_pair& r, const coeff_pair& s, const hint_pair& h) {
    return encode_basis_coeffs(kCompression2, r, s, h);
  }, py::arg("row1"), py::arg("row2"), py::arg("hint"),
  "The 66 bytes of a change-of-basis matrix of E[2^126]: the hint, then a1, b1, a2, b2.");
  m.def("basis_coeffs_from_bytes_2", [](const py::bytes& data) {
    return decode_basis_coeffs(kCompression2, data);
  }, py::arg("data"), "((a1, b1), (a2, b2), hint) from basis_coeffs_to_bytes_2; ValueError otherwise.");
  m.def("point_coeffs_to_bytes_3", [](const py::int_& a, const py::int_& b, const hint_pair& h) {
    return encode_point_coeffs(kCompression3, a, b, h);
  }, py::arg("a"), py::arg("b"), py::arg("hint"),
  "The 34 bytes of point coefficients of E[3^78]: the hint, then a and b, 16 bytes little-endian\n"
  "each. ValueError for a coefficient outside [0, 3^78).");
  m.def("point_coeffs_from_bytes_3", [](const py::bytes& data) {
    return decode_point_coeffs(kCompression3, data);
  }, py::arg("data"), "(a, b, hint) from point_coeffs_to_bytes_3; ValueError otherwise.");
  m.def("basis_coeffs_to_bytes_3", [](const coeff_pair& r, const coeff_pair& s, const hint_pair& h) {
    return encode_basis_coeffs(kCompression3, r, s, h);
  }, py::arg("row1"), py::arg("row2"), py::arg("hint"),
  "The 66 bytes of a change-of-basis matrix of E[3^78]: the hint, then a1, b1, a2, b2.");
  m.def("basis_coeffs_from_bytes_3", [](const py::bytes& data) {
    return decode_basis_coeffs(kCompression3, data);
  }, py::arg("data"), "((a1, b1), (a2, b2), hint) from basis_coeffs_to_bytes_3; ValueError otherwise.");
  m.def("isogeny_chain_2", [](const Curve& domain, const Point& kernel, int e, const std::vector<Point>& points) {
    return isogeny_chain(2, domain, kernel, e, points);
  }, py::arg("domain"), py::arg("kernel"), py::arg("e"), py::arg("points") = std::vector<Point>{},
  "(codomain, images): the 2^e-isogeny with kernel <kernel> (exact order 2^e, checked; 1 <= e <= 126)\n"
  "as 4-isogenies (and a last 2-isogeny for odd e) along an optimal strategy, with the points pushed\n"
  "through. The GIL is released.");
  m.def("isogeny_chain_3", [](const Curve& domain, const Point& kernel, int e, const std::vector<Point>& points) {
    return isogeny_chain(3, domain, kernel, e, points);
  }, py::arg("domain"), py::arg("kernel"), py::arg("e"), py::arg("points") = std::vector<Point>{},
  "(codomain, images): the 3^e-isogeny with kernel <kernel> (exact order 3^e, checked; 1 <= e <= 78)\n"
  "as 3-isogenies along an optimal strategy, with the points pushed through. The GIL is released.");
  m.def("kernel_from_basis", [](Curve E, Basis B, const py::int_& k) {
    // The result always has P with coefficient 1, so no k reaches the subgroup generated by Q
    // alone. For that one, pass the basis with P and Q exchanged; PQ can stay, because x(Q - P) =
    // x(P - Q). The order of the result is not checked here; the chains do that.
    const auto w = scalar_words(k, "k");
    return without_gil([&] {
      Point K;
      isogeny_kernel_from_basis(K.P, B.B, w.data(), E.a24());
      return K;
    });
  }, py::arg("curve"), py::arg("B"), py::arg("k"),
  "x(P + [k]Q) for the basis B = (P, Q, P - Q), 0 <= k < 2^256: for a basis of E[2^e] or E[3^e] the\n"
  "kernel generator the chains take.");
  m.def("poly_mul", &py_poly_mul, py::arg("f"), py::arg("g"),
        "The product f*g of two polynomials (lists of Fp2, coefficient of x^k at index k).");
  m.def("poly_mul_low", &py_poly_mul_low, py::arg("f"), py::arg("g"), py::arg("n"),
        "f*g mod x^n: exactly n coefficients.");
  m.def("product", &py_product, py::arg("elements"), "The product of a sequence of Fp2 (1 if empty).");
  py::class_<ProductTree>(m, "ProductTree",
                          "The product tree of the linear polynomials x - r over a sequence of roots r\n"
                          "(Fp2): node 0 is prod (x - r), the children of node k are 2k + 1 and 2k + 2, a\n"
                          "node over n leaves gives the first n - n/2 to its left child. Built once,\n"
                          "it evaluates any number of polynomials at all the roots.")
      .def(py::init<const std::vector<Fp2>&>(), py::arg("roots"), "The tree over the roots (at least one).")
      .def("__len__", &ProductTree::leaves, "The number of roots.")
      .def_property_readonly("root", &ProductTree::root, "prod (x - r) as a list of coefficients.")
      .def("node", &ProductTree::node, py::arg("k"), "The polynomial of node k; IndexError if the tree has none.")
      .def("evaluate", &ProductTree::evaluate, py::arg("g"),
           "[g(r) for r in roots], by the remainder tree (the GIL is released).");
  m.def("multipoint_evaluate", [](const std::vector<Fp2>& g, const std::vector<Fp2>& xs) {
    // Returns early because ProductTree refuses an empty list of roots. The tree below lives for
    // this one call; to evaluate many polynomials at the same points, build a ProductTree once and
    // reuse it.
    if (xs.empty()) return std::vector<Fp2>{};
    return ProductTree(xs).evaluate(g);
  }, py::arg("g"), py::arg("xs"), "[g(x) for x in xs] through a product and a remainder tree.");

  py::class_<Endomorphism>(m, "Endomorphism",
                           "An element alpha = (a + b i + c j + d k)/2 of O0 = <1, i, (i + j)/2, (1 + k)/2>,\n"
                           "the endomorphism ring of E0: i = iota (x, y) -> (-x, i y), j = frob\n"
                           "(x, y) -> (x^p, y^p), k = ij = iota o frob. It acts on E0's shipped bases\n"
                           "BASIS_2 (torsion=2, modulo 2^126) and BASIS_3 (torsion=3, modulo 3^78) by\n"
                           "2x2 matrices: alpha(P) = [m00]P + [m10]Q, alpha(Q) = [m01]P + [m11]Q.")
      .def(py::init(&endomorphism_checked), py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"),
           "ValueError unless a = d and b = c mod 2 (alpha in O0). Integers of any size.")
      .def_property_readonly("coordinates", [](const Endomorphism& e) {
        return py::make_tuple(e.a, e.b, e.c, e.d);
      }, "(a, b, c, d).")
      .def("matrix", [](const Endomorphism& alpha, int torsion) {
        return matrix_to_py(endo_matrix(alpha, endo_torsion_of(torsion)));
      }, py::arg("torsion"), "((m00, m01), (m10, m11)) on BASIS_2 (torsion=2) or BASIS_3 (torsion=3).")
      .def("apply", [](const Endomorphism& alpha, const py::int_& x, const py::int_& y, int torsion) {
        const endo_torsion& t = endo_torsion_of(torsion);
        // The scalars and the matrix are all prepared with the GIL held, and the result is numbers
        // only, without any point. In terms of the matrix, u = m00 x + m01 y and v = m10 x + m11 y
        // modulo the torsion order: rows (1, 2) and (3, 4) with x = y = 1 give (3, 7).
        const auto xw = scalar_words(x, "x"), yw = scalar_words(y, "y");
        std::uint64_t u[4], v[4];
        t.apply(u, v, endo_matrix(alpha, t), xw.data(), yw.data());
        return std::make_pair(int_from_words(u, 4), int_from_words(v, 4));
      }, py::arg("x"), py::arg("y"), py::arg("torsion"),
      "(u, v): the coefficients of alpha([x]P + [y]Q) on the basis, 0 <= x, y < 2^256.")
      .def("evaluate", [](const Endomorphism& alpha, const py::int_& x, const py::int_& y, int torsion) {
        const endo_torsion& t = endo_torsion_of(torsion);
        const auto xw = scalar_words(x, "x"), yw = scalar_words(y, "y");
        // Computed before the release because it reduces the Python coordinates; the lambda then
        // needs only M and the two scalars.
        const ec_matrix_t M = endo_matrix(alpha, t);
        return without_gil([&] {
          Point R;
          t.eval(R.P, M, xw.data(), yw.data());
          return R;
        });
      }, py::arg("x"), py::arg("y"), py::arg("torsion"),
      "x(alpha([x]P + [y]Q)) on E0 (one double-scalar ladder; the GIL is released).")
      .def("image_basis", [](const Endomorphism& alpha, int torsion) {
        const endo_torsion& t = endo_torsion_of(torsion);
        const ec_matrix_t M = endo_matrix(alpha, t);
        return without_gil([&] {
          Basis B;
          t.image(B.B, M);
          return B;
        });
      }, py::arg("torsion"), "(x(alpha(P)), x(alpha(Q)), x(alpha(P - Q))) for the basis of the torsion.")
      .def("kernel", [](const Endomorphism& alpha, int e, int torsion) {
        const endo_torsion& t = endo_torsion_of(torsion);
        const ec_matrix_t M = endo_matrix(alpha, t);
        Point K;
        // The range of e is checked by the kernel routine and not here, so one message has to
        // cover a bad exponent and a kernel that is not cyclic of the full order. It quotes max_e
        // from the table.
        if (!without_gil([&] { return t.kernel(K.P, M, e); }))
          throw py::value_error("ker(alpha) in E0[" + std::to_string(torsion) + "^" + std::to_string(e) +
                                "] is not cyclic of that order (or e is outside [1, " +
                                std::to_string(t.max_e) + "])");
        return K;
      }, py::arg("e"), py::arg("torsion"),
      "A generator of ker(alpha) in E0[l^e] (l = torsion) when that group is cyclic of order l^e:\n"
      "[l^(E - e)](P + [k]Q), or [l^(E - e)](Q + [k]P) when no generator has the first form; the\n"
      "kernel isogeny_chain_2 / _3 take. ValueError otherwise.")
      .def("__repr__", [](const Endomorphism& e) {
        return "iso254.Endomorphism(" + decimal_of(e.a) + ", " + decimal_of(e.b) + ", " +
               decimal_of(e.c) + ", " + decimal_of(e.d) + ")";
      });
  m.def("iota", [](const Point& P) {
    Point R;
    // Points do not carry their curve, so nothing stops a point of another curve from being
    // passed. The result is the endomorphism's image only for points of E0; the same holds for
    // frob below.
    ec_endo_iota(R.P, P.P);
    return R;
  }, py::arg("P"), "x(iota(P)) = -x(P) on the x-line of E0.");
  m.def("frob", [](const Point& P) {
    Point R;
    ec_endo_frob(R.P, P.P);
    return R;
  }, py::arg("P"), "x(frob(P)) = x(P)^p on the x-line of E0.");

  // No Python constructor is bound: the objects come from Curve.canonical, Curve.isomorphism_to
  // and inverse(). They do not record the two curves, so applying one to a point of the right
  // curve is up to the caller.
  py::class_<Isomorphism>(m, "Isomorphism",
                          "The isomorphism x -> (x - r)/s between two Montgomery models (s a square:\n"
                          "an isomorphism of curves over GF(p^2)). Curve.canonical() and\n"
                          "Curve.isomorphism_to() make them.")
      .def_property_readonly("r", [](const Isomorphism& i) { return Fp2{i.iso.r}; }, "r.")
      .def_property_readonly("s", [](const Isomorphism& i) { return Fp2{i.iso.s}; }, "s.")
      .def("__call__", [](const Isomorphism& i, const Point& P) {
        Point R;
        ec_isom_apply(R.P, i.iso, P.P);
        return R;
      }, py::arg("P"), "The image of a point of the x-line (curve to curve, twist to twist).")
      .def("apply_basis", [](const Isomorphism& i, const Basis& B) {
        Basis R;
        ec_isom_apply_basis(R.B, i.iso, B.B);
        return R;
      }, py::arg("B"), "The images of the three points of B.")
      .def("inverse", [](const Isomorphism& i) {
        Isomorphism r;
        // Solving y = (x - r)/s for x gives s y + r. Written in the stored form (y - r')/s' this
        // is r' = -r/s and s' = 1/s, so the inverse is again an Isomorphism.
        ec_isom_invert(r.iso, i.iso);
        return r;
      }, "x -> s x + r.")
      .def("__repr__", [](const Isomorphism& i) {
        return "iso254.Isomorphism(r=" + field<Fp2>::repr(i.iso.r) + ", s=" + field<Fp2>::repr(i.iso.s) + ")";
      });
  // Takes up the existing Curve class to add two more methods. They return Isomorphism objects, so
  // they are defined after that class is registered, which lets pybind11 name the Python type in
  // their signatures.
  py::reinterpret_borrow<py::class_<Curve>>(m.attr("Curve"))
      .def("canonical", [](const Curve& c) {
    Curve C;
    Isomorphism iso;
    if (!without_gil([&] { return ec_curve_canonical_vartime(C.E, iso.iso, c.E); }))
      throw std::logic_error("ec_curve_canonical_vartime refused a checked curve");
    return std::make_pair(C, iso);
  }, "(canonical, isomorphism): the canonical Montgomery model (the least A' of the curve's models\n"
     "in (re, im) order, the least map (r, s) onto it) and the isomorphism from this curve onto it.")
      .def("isomorphism_to", [](const Curve& c, const Curve& other) {
        Isomorphism iso;
        // The two curves play different roles: the map leads from the curve the method is called
        // on to other. Exchanging them gives a map in the opposite direction.
        if (!without_gil([&] { return ec_isomorphism_vartime(iso.iso, c.E, other.E); }))
          throw py::value_error("the curves are not isomorphic over GF(p^2) (different j-invariants, "
                                "or quadratic twists)");
        return iso;
      }, py::arg("other"), "The isomorphism onto another model (the least (r, s)); ValueError if none.");

  m.def("isogeny_chain_2_dual", [](const Curve& domain, const Basis& B, const py::int_& k, int e,
                                   const std::vector<Point>& points) {
    return chain_dual(isogeny_chain_2_dual, "2", domain, B, k, e, points);
  }, py::arg("domain"), py::arg("B"), py::arg("k"), py::arg("e"), py::arg("points") = std::vector<Point>{},
  "(codomain, image, dual_kernel, images): the 2^e-isogeny phi with kernel [2^(126 - e)](P + [k]Q)\n"
  "for the basis B of E[2^126] (1 <= e <= 126), image = (phi(P), phi(Q), phi(P - Q)), the dual's\n"
  "kernel [2^(126 - e)]phi(Q) and the images of up to 16 points. ValueError on a refusal.");
  m.def("isogeny_chain_3_dual", [](const Curve& domain, const Basis& B, const py::int_& k, int e,
                                   const std::vector<Point>& points) {
    return chain_dual(isogeny_chain_3_dual, "3", domain, B, k, e, points);
  }, py::arg("domain"), py::arg("B"), py::arg("k"), py::arg("e"), py::arg("points") = std::vector<Point>{},
  "The same for the 3^e-isogeny (1 <= e <= 78) and a basis B of E[3^78].");
  m.def("basis_matrix_2", [](const Curve& c, const Basis& image, const Basis& B) {
    return basis_matrix(ec_basis_matrix_2_vartime, c, image, B);
  }, py::arg("curve"), py::arg("image"), py::arg("B"),
  "((m00, m01), (m10, m11)): image.P = [m00]P + [m10]Q and image.Q = [m01]P + [m11]Q on the basis B\n"
  "of E[2^126], with image.PQ fixing the relative sign (the common sign is free). ValueError if\n"
  "the points are not in the span.");
  m.def("basis_matrix_3", [](const Curve& c, const Basis& image, const Basis& B) {
    return basis_matrix(ec_basis_matrix_3_vartime, c, image, B);
  }, py::arg("curve"), py::arg("image"), py::arg("B"), "The same on a basis of E[3^78].");

  // Ready objects: the start curve and the shipped torsion bases on it.
  Curve E0;
  // Fills the curve before the next line converts it: the assignment stores a Python object made
  // from the present value of E0, so later changes to the local variable would not show.
  ec_curve_set_start(E0.E);
  m.attr("E0") = E0;
  // Takes the loader as a function pointer, so each of the four bases is made by the same three
  // steps and returned by value.
  const auto basis = [](void (*load)(ec_basis_t&)) {
    Basis b;
    load(b.B);
    return b;
  };
  m.attr("BASIS_2") = basis(ec_basis_load_2_torsion);
  m.attr("BASIS_3") = basis(ec_basis_load_3_torsion);
  m.attr("BASIS_PLUS_ODD") = basis(ec_basis_load_plus_odd_torsion);
  m.attr("BASIS_MINUS_ODD") = basis(ec_basis_load_minus_odd_torsion);
  m.attr("p") = prime();
  m.attr("TORSION_ODD_PRIMES") = py::make_tuple(TORSION_ODD_PRIMES[0], TORSION_ODD_PRIMES[1], TORSION_ODD_PRIMES[2]);
  m.attr("__version__") = iso254_version();
  m.attr("BACKEND") = iso254_backend();
  // The other parts of the module are bound last, when the classes and constants above are in
  // place on m.
  bind_quaternion(m);
  bind_deuring(m);
  bind_theta(m);
}
