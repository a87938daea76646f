# Regenerates the BMI2/ADX core into OUT and compares it with the committed EXPECTED.
# Variables: PYTHON, SCRIPT (tools/codegen/gen_bmi2_core.py), OUT, EXPECTED.
execute_process(COMMAND ${PYTHON} ${SCRIPT} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/codegen/gen_bmi2_core.py failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "include/iso254/gf/fp_lumo256_bmi2.inc differs from what its generator "
                      "makes: edit tools/codegen/gen_bmi2_core.py and run "
                      "python3 tools/codegen/gen_bmi2_core.py > include/iso254/gf/fp_lumo256_bmi2.inc")
endif()
