# cmake --install: headers, static libraries, a CMake package (find_package(iso254)) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

foreach(layer gf ec poly isogeny intbig)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/iso254
          FILES_MATCHING PATTERN "*.hpp" PATTERN "*.inc")  # gf/fp_lumo256.hpp includes its .inc
endforeach()

set(ISO254_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/iso254)
install(EXPORT iso254Targets NAMESPACE iso254:: DESTINATION ${ISO254_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/iso254Config.cmake.in
  ${PROJECT_BINARY_DIR}/iso254Config.cmake INSTALL_DESTINATION ${ISO254_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/iso254ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/iso254Config.cmake ${PROJECT_BINARY_DIR}/iso254ConfigVersion.cmake
        DESTINATION ${ISO254_CMAKE_DIR})

# The pkg-config file locates the prefix relative to itself, so that it stays right whatever prefix
# `cmake --install --prefix` chooses; it carries the backend choice that the inline core of
# gf/fp_lumo256.hpp reads (the CMake targets carry it as a compile definition).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ISO254_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX REPLACE "[^/]+" ".." _iso254_pc_up "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  set(ISO254_PC_PREFIX "\${pcfiledir}/${_iso254_pc_up}")
endif()
if(ISO254_GF_BACKEND STREQUAL "bmi2")
  set(ISO254_PC_BMI2 1)
else()
  set(ISO254_PC_BMI2 0)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/iso254.pc.in ${PROJECT_BINARY_DIR}/iso254.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/iso254.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
