# Regenerates the API reference into OUT and compares it with the committed EXPECTED.
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/api_reference.py failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "docs/api.md is out of date with the public headers: "
                      "run python3 tools/api_reference.py docs/api.md")
endif()
