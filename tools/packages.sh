# Debian package sets, sourced by the README's commands.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgmp-dev libgtest-dev libbenchmark-dev libssl-dev)
TEST_PACKAGES=(valgrind python3)
# The independent oracle for curve and isogeny data; its tests are skipped without it.
ORACLE_PACKAGES=(pari-gp)
# Peers for the benchmark report.
PEER_PACKAGES=(libflint-dev libntl-dev libpari-dev gnuplot-nox)
