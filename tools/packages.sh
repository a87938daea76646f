# Debian package sets, sourced by the README's commands.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgmp-dev libgtest-dev libbenchmark-dev libssl-dev)
TEST_PACKAGES=(valgrind python3)
# The Python module (python/), on in every top-level build: the interpreter's headers and
# pybind11's CMake package.
PYTHON_BUILD_PACKAGES=(python3-dev pybind11-dev)
# Its tests, and its install by pip into a venv (tools/python-check.sh).
PYTHON_PACKAGES=("${PYTHON_BUILD_PACKAGES[@]}" python3-pytest python3-hypothesis
                 python3-venv python3-pip python3-setuptools python3-wheel)
# The interpreter Debian's python3-* packages serve: the tests run on it (another python3 may come
# first on the PATH, a pyenv or a venv, without them).
PYTHON_INTERPRETER=/usr/bin/python3
# The libFuzzer targets of fuzz/ (tools/fuzz.sh): clang with its sanitizer and fuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The independent oracle for curve and isogeny data; its tests are skipped without it.
ORACLE_PACKAGES=(pari-gp)
# Peers for the benchmark report.
PEER_PACKAGES=(libflint-dev libntl-dev libpari-dev gnuplot-nox)
