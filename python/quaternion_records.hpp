// The Python classes Quaternion and LeftIdeal as C++ records owning their GMP integers, shared by
// python/quaternion_module.cpp (which registers the classes) and python/deuring_module.cpp (whose
// functions take and return them).
#pragma once

#include <iso254/quaternion/algebra.hpp>
#include <iso254/quaternion/ideal.hpp>

namespace iso254_python {

struct Quaternion {
  iso254::quat_elem_t v;
  Quaternion() { iso254::quat_elem_init(v); }
  Quaternion(const Quaternion& o) : Quaternion() { iso254::quat_elem_copy(v, o.v); }
  Quaternion& operator=(const Quaternion& o) {
    iso254::quat_elem_copy(v, o.v);
    return *this;
  }
  ~Quaternion() { iso254::quat_elem_finalize(v); }
};

struct LeftIdeal {
  iso254::quat_left_ideal_t v;
  LeftIdeal() { iso254::quat_left_ideal_init(v); }
  LeftIdeal(const LeftIdeal& o) : LeftIdeal() { iso254::quat_left_ideal_copy(v, o.v); }
  LeftIdeal& operator=(const LeftIdeal& o) {
    iso254::quat_left_ideal_copy(v, o.v);
    return *this;
  }
  ~LeftIdeal() { iso254::quat_left_ideal_finalize(v); }
};

}  // namespace iso254_python
