#!/usr/bin/env bash
# Builds and runs every test: tools/test.sh [preset...]   (default preset: release)
# The Python module is built for the interpreter of Debian's test packages (tools/packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
tools/ci/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}" \
  -- "${ORACLE_PACKAGES[@]}"

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(release)
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "== preset $preset"
  cmake --preset "$preset" --no-warn-unused-cli -DPython_EXECUTABLE="$PYTHON_INTERPRETER" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
