# Helpers that declare every library, test and program the same way, so flags never drift.

set(ISO254_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align)
if(ISO254_WERROR)
  list(APPEND ISO254_WARNINGS -Werror)
endif()

# Public headers live under include/iso254/ (and the generated iso254/config.hpp under the build
# tree's include/); consumers see that root only. The layer folders at the top of the source tree
# hold the sources and the internal headers.
set(ISO254_PUBLIC_INCLUDE_DIR ${PROJECT_SOURCE_DIR}/include)
set(ISO254_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# Walls: the source root is on no include path. A folder is reached through a wall, an include root
# of its own under <build>/walls/ that holds a link to that folder alone, so "ec/dlog_internal.hpp"
# resolves where the wall of ec/ is on the path and nowhere else (a quoted include searches only the
# including file's folder besides the path). Each layer's sources see their own folder and the
# shared/ folder of every layer below (what several layers use, in one internal header of the
# lowest of them); tests, benchmarks, programs, fuzz targets and references see their own folder,
# the internals of the layer they link as iso254::<layer>_internal, and what iso254::reference and
# the programs' support libraries pass on. tests/walls checks that a planted include across a wall
# fails to compile.
#
# iso254_wall(<folder>): the INTERFACE target iso254_wall_<name> (<name>: <folder> with slashes as
# underscores) whose include root <build>/walls/<name> exposes <folder> (relative to the source
# root, e.g. ec or ec/shared) and nothing else.
function(iso254_wall folder)
  string(REPLACE "/" "_" name ${folder})
  set(target iso254_wall_${name})
  if(TARGET ${target})
    return()
  endif()
  set(root ${PROJECT_BINARY_DIR}/walls/${name})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
endfunction()

foreach(_folder tests programs bench fuzz reference)
  iso254_wall(${_folder})
endforeach()

# Shared libraries carry VERSION ${PROJECT_VERSION} and a SONAME of major.minor while the major
# version is 0 (every 0.x minor release may break the ABI), of the major version from 1.0 on.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(ISO254_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(ISO254_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# iso254_uninstrumented_vector_kernels(<target>): in a sanitizer build, the target's kernels on
# the vector intrinsics (sources named *_avx512ifma.cpp) compile without the instrumentation, which
# multiplies their compile time by up to a hundred (minutes a file: every lane operation is an
# inlined intrinsic). Their source is the one the tests run instrumented through the emulated
# lanes (the *_emulated.cpp twins); the native kernels read and write only the caller's arrays.
function(iso254_uninstrumented_vector_kernels target)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    if(src MATCHES "_avx512ifma\\.cpp$")
      set_source_files_properties(${src} TARGET_DIRECTORY ${target}
                                  PROPERTIES COMPILE_OPTIONS -fno-sanitize=all)
    endif()
  endforeach()
endfunction()

# iso254_add_module(<name> SRCS <files...> [DEPS <targets...>] [SEES <folders...>])
# Creates the library iso254_<name> (static, or shared under BUILD_SHARED_LIBS) with the alias
# iso254::<name>, and iso254::<name>_internal for the tests and benchmarks that call the layer's
# internal routines. The sources see the folder <name>/ and the SEES folders (the shared/ folders of
# the layers below), through iso254_<name>_walls, which iso254::<name>_internal carries too.
#
# The sources compile once, into the object library iso254_<name>_objects, with hidden visibility:
# only the declarations marked ISO254_API are exported from a shared library, and a shared object
# that links the static libraries (a plugin) does not re-export them. The shipped library is
# linked from those objects. iso254::<name>_internal is the shipped library itself in a static
# build; in a shared build it is a static archive of the same objects (never installed), which
# reaches the hidden routines without exporting them from the .so.
function(iso254_add_module name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;SEES" ${ARGN})
  add_library(iso254_${name}_walls INTERFACE)
  foreach(folder ${name} ${ARG_SEES})
    iso254_wall(${folder})
    string(REPLACE "/" "_" wall iso254_wall_${folder})
    target_link_libraries(iso254_${name}_walls INTERFACE ${wall})
  endforeach()
  set(objects iso254_${name}_objects)
  add_library(${objects} OBJECT ${ARG_SRCS})
  target_link_libraries(${objects} PRIVATE iso254_${name}_walls ${ARG_DEPS})
  target_include_directories(${objects} PRIVATE ${ISO254_PUBLIC_INCLUDE_DIR}
                                                ${ISO254_GENERATED_INCLUDE_DIR})
  target_compile_options(${objects} PRIVATE ${ISO254_WARNINGS})
  iso254_uninstrumented_vector_kernels(${objects})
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

  add_library(iso254_${name}_internal INTERFACE)
  add_library(iso254::${name}_internal ALIAS iso254_${name}_internal)
  if(BUILD_SHARED_LIBS)
    add_library(iso254_${name}_static STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${objects}>)
    iso254_module_interface(iso254_${name}_static "${ARG_DEPS}")
    target_link_libraries(iso254_${name}_internal INTERFACE iso254_${name}_static)
  else()
    target_link_libraries(iso254_${name}_internal INTERFACE iso254_${name})
  endif()
  target_link_libraries(iso254_${name}_internal INTERFACE iso254_${name}_walls)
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_wall_tests GTest::gtest_main)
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_wall_programs)
endfunction()
