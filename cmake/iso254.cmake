# Helpers that declare every library, test and program the same way, so flags never drift.

set(ISO254_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align)
if(ISO254_WERROR)
  list(APPEND ISO254_WARNINGS -Werror)
endif()

# iso254_add_module(<name> SRCS <files...> [DEPS <targets...>])
# Creates the static library iso254_<name> with the alias iso254::<name>. Headers are included
# as "<layer>/<file>.hpp" from the repository root.
function(iso254_add_module name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_library(iso254_${name} STATIC ${ARG_SRCS})
  add_library(iso254::${name} ALIAS iso254_${name})
  target_include_directories(iso254_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/iso254>)
  target_compile_options(iso254_${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(iso254_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(iso254_${name} PROPERTIES EXPORT_NAME ${name})
  install(TARGETS iso254_${name} EXPORT iso254Targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# iso254_add_test(<name> SRCS <files...> [DEPS <targets...>] [LABELS <labels...>])
# A GoogleTest executable; each case becomes its own CTest entry carrying the labels.
function(iso254_add_test name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SRCS})
  target_compile_options(${name} PRIVATE ${ISO254_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main)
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
