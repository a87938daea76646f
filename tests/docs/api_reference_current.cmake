# Regenerates the API reference and the table of routines into OUT_DIR and compares them with the
# committed files in EXPECTED_DIR.
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${OUT_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/codegen/api_reference.py failed (${status})")
endif()
foreach(doc api.md routines.md)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${doc} ${EXPECTED_DIR}/${doc}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "docs/${doc} is out of date with the public headers: "
                        "run python3 tools/codegen/api_reference.py")
  endif()
endforeach()
