// iso254/version.hpp: the version and the GF(p) core of the library as built.
//
// The macros of iso254/config.hpp give them at compile time; these routines give those of the
// library actually linked, so a program can tell a mismatch.
// Timing: constant. Memory: the strings are static and must not be freed.
#pragma once

#include <iso254/config.hpp>

namespace iso254 {

// iso254_version: "major.minor.patch" of the linked library.
ISO254_API const char* iso254_version();

// iso254_backend: the GF(p) core the linked library was built with, "bmi2" or "portable".
ISO254_API const char* iso254_backend();

}  // namespace iso254
