#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target of fuzz/ for a bounded time, starting
# from its committed seed corpus (fuzz/corpus/<target>/, only read). Any finding (a failed check,
# a sanitizer report, a crash, a timeout) stops with a non-zero status; the input that caused it
# is left in the artifacts directory that the failing run names.
#   tools/fuzz.sh [build-dir]       (default build/fuzz)
# ISO254_FUZZ_SECONDS sets the time per target (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
tools/ci/deps.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

build=${1:-build/fuzz}
seconds=${ISO254_FUZZ_SECONDS:-15}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in fuzz_field fuzz_poly fuzz_decode; do
  echo "== $target: ${seconds} s"
  mkdir -p "$work/$target" "$build/fuzz/artifacts/$target"
  # Quick inputs first: the long products of fuzz_poly would otherwise take the run over.
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=512 -timeout=10 \
      -entropic_scale_per_exec_time=1 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/artifacts/$target/" \
      "$work/$target" "fuzz/corpus/$target" 2>"$work/$target.log"; then
    tail -n 40 "$work/$target.log"
    echo "FAIL $target: see the input saved in $build/fuzz/artifacts/$target/"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
done
