# Runs PROGRAM with the blank-separated ARGS and checks its exit status (EXPECT_STATUS), its standard
# output byte for byte against the file EXPECT_STDOUT, and that standard error is empty.
separate_arguments(_args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${_args}
  RESULT_VARIABLE _status
  OUTPUT_VARIABLE _stdout
  ERROR_VARIABLE _stderr)
file(READ "${EXPECT_STDOUT}" _expected)
set(_ok TRUE)
if(NOT "${_status}" STREQUAL "${EXPECT_STATUS}")
  message(SEND_ERROR "exit status ${_status}, expected ${EXPECT_STATUS}")
  set(_ok FALSE)
endif()
if(NOT "${_stdout}" STREQUAL "${_expected}")
  message(SEND_ERROR "standard output differs.\n--- got:\n${_stdout}--- expected:\n${_expected}---")
  set(_ok FALSE)
endif()
if(NOT "${_stderr}" STREQUAL "")
  message(SEND_ERROR "unexpected standard error:\n${_stderr}")
  set(_ok FALSE)
endif()
if(NOT _ok)
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: failed")
endif()
