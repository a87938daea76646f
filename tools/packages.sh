# Debian package sets, sourced by the README's commands.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgmp-dev libgtest-dev libbenchmark-dev libssl-dev)
TEST_PACKAGES=(valgrind python3)
# The Python module (python/) and its tests.
PYTHON_PACKAGES=(python3-dev pybind11-dev python3-pybind11 python3-pytest python3-hypothesis)
# The libFuzzer targets of fuzz/ (tools/fuzz.sh): clang with its sanitizer and fuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The independent oracle for curve and isogeny data; its tests are skipped without it.
ORACLE_PACKAGES=(pari-gp)
# Peers for the benchmark report.
PEER_PACKAGES=(libflint-dev libntl-dev libpari-dev gnuplot-nox)
