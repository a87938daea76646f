# Runs one PARI/GP generator into OUT and compares the result with EXPECTED byte for byte.
# tools/oracle/gp.sh sets the stack (PARI's 8 MB default is too small for some generators).
# Variables: GP, SOURCE_DIR (working directory: the generators read tools/oracle/gp_*.gp), SCRIPT,
# EXPECTED, OUT.

get_filename_component(_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
file(REMOVE "${OUT}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "ISO254_OUT=${OUT}" "GP=${GP}" "${SOURCE_DIR}/tools/oracle/gp.sh" "${SCRIPT}"
  WORKING_DIRECTORY "${SOURCE_DIR}"
  INPUT_FILE /dev/null
  RESULT_VARIABLE _rc
  OUTPUT_VARIABLE _stdout
  ERROR_VARIABLE _stderr)

if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed (status ${_rc}):\n${_stdout}${_stderr}")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "${SCRIPT} wrote no output:\n${_stdout}${_stderr}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${EXPECTED}"
  RESULT_VARIABLE _cmp)
if(NOT _cmp EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the regenerated ${OUT} differs from the committed ${EXPECTED}")
endif()
message(STATUS "${SCRIPT}: output identical to ${EXPECTED}")
