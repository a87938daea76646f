# cmake --install: headers, the libraries (static, or shared with their SONAME links under
# BUILD_SHARED_LIBS), a CMake package (find_package(iso254)) and a pkg-config file.
include(CMakePackageConfigHelpers)

# The public headers (gf/fp_lumo256.hpp includes its generated .inc) and the generated config.
install(DIRECTORY ${ISO254_PUBLIC_INCLUDE_DIR}/iso254 ${ISO254_GENERATED_INCLUDE_DIR}/iso254
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.hpp" PATTERN "*.inc")

set(ISO254_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/iso254)
install(EXPORT iso254Targets NAMESPACE iso254:: DESTINATION ${ISO254_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/iso254Config.cmake.in
  ${PROJECT_BINARY_DIR}/iso254Config.cmake INSTALL_DESTINATION ${ISO254_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/iso254ConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/iso254Config.cmake ${PROJECT_BINARY_DIR}/iso254ConfigVersion.cmake
        DESTINATION ${ISO254_CMAKE_DIR})

# The pkg-config file locates the prefix relative to itself, so that it stays right whatever prefix
# `cmake --install --prefix` chooses.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ISO254_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  string(REGEX REPLACE "[^/]+" ".." _iso254_pc_up "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  set(ISO254_PC_PREFIX "\${pcfiledir}/${_iso254_pc_up}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/iso254.pc.in ${PROJECT_BINARY_DIR}/iso254.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/iso254.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
