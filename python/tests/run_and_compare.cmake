# Runs SCRIPT with PYTHON and fails unless its standard output is the file EXPECTED.
execute_process(COMMAND ${PYTHON} ${SCRIPT} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} exited with ${rc}:\n${out}")
endif()
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "${SCRIPT} printed\n${out}\ninstead of\n${want}")
endif()
