# The Python module (python/): ISO254_PYTHON is on by default at top level when pybind11 and the
# Python headers are found. Unless Python_EXECUTABLE is given, the interpreter is the first python3
# on the PATH that can import pytest and hypothesis (the module's tests), so that the module is
# built for the interpreter that tests it; without one, FindPython's own choice, and no tests.
set(_iso254_python_default OFF)
if(PROJECT_IS_TOP_LEVEL)
  function(iso254_python_has_test_modules result candidate)
    execute_process(COMMAND "${candidate}" -c "import pytest, hypothesis"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
      set(${result} FALSE PARENT_SCOPE)
    endif()
  endfunction()
  if(NOT DEFINED Python_EXECUTABLE)
    find_program(ISO254_PYTHON_TEST_INTERPRETER NAMES python3
                 VALIDATOR iso254_python_has_test_modules)
    if(ISO254_PYTHON_TEST_INTERPRETER)
      set(Python_EXECUTABLE "${ISO254_PYTHON_TEST_INTERPRETER}")
    endif()
  endif()
  # Python first: pybind11's own lookup of it is REQUIRED, which would stop a machine without the
  # headers.
  find_package(Python 3.6 COMPONENTS Interpreter Development.Module QUIET)
  if(Python_FOUND)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(pybind11_FOUND)
    set(_iso254_python_default ON)
  endif()
endif()
option(ISO254_PYTHON "Build the Python module iso254 (pybind11)" ${_iso254_python_default})
if(ISO254_PYTHON AND NOT pybind11_FOUND)
  find_package(Python 3.6 COMPONENTS Interpreter Development.Module REQUIRED)
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 CONFIG REQUIRED)
endif()
