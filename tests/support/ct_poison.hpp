// tests/support/ct_poison.hpp: marking secrets for valgrind memcheck.
//
// poison() marks bytes undefined, so that memcheck reports any conditional branch or memory address
// that depends on them; unpoison() marks them defined again (declassify results before checking
// them). Only the constant-time test programs include this header; the library never does.
#pragma once

#include <valgrind/memcheck.h>

#include <cstddef>

namespace iso254::ct {

inline void poison(const void* p, std::size_t n) {
  (void)VALGRIND_MAKE_MEM_UNDEFINED(p, n);
}

inline void unpoison(const void* p, std::size_t n) {
  (void)VALGRIND_MAKE_MEM_DEFINED(p, n);
}

template <class T>
void poison(const T& x) {
  poison(&x, sizeof x);
}

template <class T>
void unpoison(const T& x) {
  unpoison(&x, sizeof x);
}

// True only under memcheck: outside valgrind a client request returns its default 0, memcheck
// answers this (empty) request with a non-zero value.
inline bool running_under_memcheck() {
  return VALGRIND_MAKE_MEM_DEFINED(nullptr, 0) != 0;
}

}  // namespace iso254::ct
