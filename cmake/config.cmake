# Generates iso254/config.hpp into the build tree's include/ folder (installed with the headers).
# Included after gf/, which resolves ISO254_GF_BACKEND.
if(ISO254_GF_BACKEND STREQUAL "bmi2")
  set(ISO254_CONFIG_GF_BMI2 1)
else()
  set(ISO254_CONFIG_GF_BMI2 0)
endif()
if(BUILD_SHARED_LIBS)
  set(ISO254_CONFIG_SHARED 1)
else()
  set(ISO254_CONFIG_SHARED 0)
endif()
if(ISO254_VERIFY)
  set(ISO254_CONFIG_VERIFY 1)
else()
  set(ISO254_CONFIG_VERIFY 0)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/config.hpp.in
               ${ISO254_GENERATED_INCLUDE_DIR}/iso254/config.hpp @ONLY)
