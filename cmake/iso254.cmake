# Helpers that declare every library, test and program the same way, so flags never drift.

set(ISO254_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align)
if(ISO254_WERROR)
  list(APPEND ISO254_WARNINGS -Werror)
endif()

# Public headers live under include/iso254/ (and the generated iso254/config.hpp under the build
# tree's include/); consumers see that root only. The layer folders at the top of the source tree
# hold the sources and the internal headers, which the library, its tests, benchmarks and programs
# reach through iso254_internal.
set(ISO254_PUBLIC_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/include)
set(ISO254_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
add_library(iso254_internal INTERFACE)
target_include_directories(iso254_internal INTERFACE ${PROJECT_SOURCE_DIR})

# Shared libraries carry VERSION ${PROJECT_VERSION} and a SONAME of major.minor while the major
# version is 0 (every 0.x minor release may break the ABI), of the major version from 1.0 on.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(ISO254_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(ISO254_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# iso254_add_module(<name> SRCS <files...> [DEPS <targets...>])
# Creates the library iso254_<name> (static, or shared under BUILD_SHARED_LIBS) with the alias
# iso254::<name>, and iso254::<name>_internal for the tests, benchmarks and programs that call the
# layer's internal routines.
#
# The sources compile once, into the object library iso254_<name>_objects, with hidden visibility:
# only the declarations marked ISO254_API are exported from a shared library, and a shared object
# that links the static libraries (a plugin) does not re-export them. The shipped library is
# linked from those objects. iso254::<name>_internal is the shipped library itself in a static
# build; in a shared build it is a static archive of the same objects (never installed), which
# reaches the hidden routines without exporting them from the .so.
function(iso254_add_module name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  set(objects iso254_${name}_objects)
  add_library(${objects} OBJECT ${ARG_SRCS})
  target_link_libraries(${objects} PRIVATE iso254_internal ${ARG_DEPS})
  target_include_directories(${objects} PRIVATE ${ISO254_PUBLIC_INCLUDE_DIR}
                                                ${ISO254_GENERATED_INCLUDE_DIR})
  target_compile_options(${objects} PRIVATE ${ISO254_WARNINGS})
  set_target_properties(${objects} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(BUILD_SHARED_LIBS)
    set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()

  add_library(iso254_${name} $<TARGET_OBJECTS:${objects}>)
  add_library(iso254::${name} ALIAS iso254_${name})
  iso254_module_interface(iso254_${name} "${ARG_DEPS}")
  # INSTALL_RPATH: an installed shared layer finds the layers it needs beside itself.
  set_target_properties(iso254_${name} PROPERTIES
    EXPORT_NAME ${name} VERSION ${PROJECT_VERSION} SOVERSION ${ISO254_SOVERSION}
    INSTALL_RPATH $ORIGIN)
  if(ISO254_INSTALL)
    install(TARGETS iso254_${name} EXPORT iso254Targets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()

  if(BUILD_SHARED_LIBS)
    add_library(iso254_${name}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${objects}>)
    iso254_module_interface(iso254_${name}_static "${ARG_DEPS}")
    add_library(iso254::${name}_internal ALIAS iso254_${name}_static)
  else()
    add_library(iso254::${name}_internal ALIAS iso254_${name})
  endif()
endfunction()

# The usage requirements of a layer library: the public include roots, C++17 for consumers and
# the layers it calls.
function(iso254_module_interface target deps)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${ISO254_PUBLIC_INCLUDE_DIR}>
    $<BUILD_INTERFACE:${ISO254_GENERATED_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_17)
  target_link_libraries(${target} PUBLIC ${deps})
endfunction()

# iso254_add_test(<name> SRCS <files...> [DEPS <targets...>] [LABELS <labels...>])
# A GoogleTest executable; each case becomes its own CTest entry carrying the labels. A test
# labelled threads is also built by the target threads_tests (what the tsan preset builds).
function(iso254_add_test name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_compile_options(${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_internal GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
  if("threads" IN_LIST ARG_LABELS AND TARGET threads_tests)
    add_dependencies(threads_tests ${name})
  endif()
endfunction()

# iso254_add_program(<name> SRCS <files...> [DEPS <targets...>])
# One of the command-line programs; built into <build>/programs/.
function(iso254_add_program name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_compile_options(${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_internal)
endfunction()
