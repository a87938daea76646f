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

# iso254_add_module(<name> SRCS <files...> [DEPS <targets...>])
# Creates the library iso254_<name> (static, or shared under BUILD_SHARED_LIBS) with the alias
# iso254::<name>.
function(iso254_add_module name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_library(iso254_${name} ${ARG_SRCS})
  add_library(iso254::${name} ALIAS iso254_${name})
  target_include_directories(iso254_${name} PUBLIC
    $<BUILD_INTERFACE:${ISO254_PUBLIC_INCLUDE_DIR}>
    $<BUILD_INTERFACE:${ISO254_GENERATED_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(iso254_${name} PRIVATE $<BUILD_INTERFACE:iso254_internal>)
  target_compile_features(iso254_${name} PUBLIC cxx_std_17)
  target_compile_options(iso254_${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(iso254_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(iso254_${name} PROPERTIES EXPORT_NAME ${name})
  if(ISO254_INSTALL)
    install(TARGETS iso254_${name} EXPORT iso254Targets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# iso254_add_test(<name> SRCS <files...> [DEPS <targets...>] [LABELS <labels...>])
# A GoogleTest executable; each case becomes its own CTest entry carrying the labels.
function(iso254_add_test name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_compile_options(${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_internal GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()

# iso254_add_program(<name> SRCS <files...> [DEPS <targets...>])
# One of the command-line programs; built into <build>/programs/.
function(iso254_add_program name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_compile_options(${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} iso254_internal)
endfunction()
