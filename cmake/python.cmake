# The Python module (python/): ISO254_PYTHON, on by default at top level. It is built for exactly
# one interpreter: Python_EXECUTABLE when given (pip's build step passes the interpreter running
# pip), else the python3 on the PATH at configure time, resolved to the executable it runs so that a
# version manager's shim cannot switch it later. When that interpreter lacks its headers, or
# pybind11's CMake package is missing, the configure stops and says how to go on; it never falls
# back to another interpreter.
option(ISO254_PYTHON "Build the Python module iso254 (pybind11)" ${PROJECT_IS_TOP_LEVEL})

function(iso254_python_fail what)
  message(FATAL_ERROR
    "iso254: the Python module (ISO254_PYTHON=ON) is built for ${Python_EXECUTABLE}, but ${what}.\n"
    "Install what is missing (Debian, for /usr/bin/python3: apt-get install python3-dev pybind11-dev), "
    "choose another interpreter with -DPython_EXECUTABLE=/path/to/python3, "
    "or configure without the module: -DISO254_PYTHON=OFF")
endfunction()

if(ISO254_PYTHON)
  if(NOT Python_EXECUTABLE)
    find_program(_iso254_python3 NAMES python3 NO_CACHE
                 NO_PACKAGE_ROOT_PATH NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
    if(NOT _iso254_python3)
      set(Python_EXECUTABLE "python3")
      iso254_python_fail("there is no python3 on the PATH")
    endif()
    execute_process(COMMAND "${_iso254_python3}" -c "import sys; print(sys.executable)"
                    OUTPUT_VARIABLE Python_EXECUTABLE OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT Python_EXECUTABLE)
      set(Python_EXECUTABLE "${_iso254_python3}")
      iso254_python_fail("it does not run")
    endif()
  endif()
  find_package(Python 3.7 COMPONENTS Interpreter Development.Module QUIET)
  if(NOT Python_Interpreter_FOUND)
    iso254_python_fail("it does not run as a Python 3.7 or later")
  endif()
  if(NOT Python_Development.Module_FOUND)
    iso254_python_fail("its headers (Python.h) are missing")
  endif()
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 CONFIG QUIET)
  if(NOT pybind11_FOUND)
    iso254_python_fail("pybind11's CMake package (pybind11Config.cmake) is not found")
  endif()
  message(STATUS "iso254: the Python module is built for ${Python_EXECUTABLE} "
                 "(Python ${Python_VERSION}, pybind11 ${pybind11_VERSION})")
endif()
