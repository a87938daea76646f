#!/usr/bin/env bash
# The main job: builds everything, runs the seven programs with their default arguments (each
# program's own output is shown), then prints a one-screen summary of verdicts and headline
# cycle counts. Exits non-zero if any program fails.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
tools/ci/deps.sh "${BUILD_PACKAGES[@]}" "${PYTHON_BUILD_PACKAGES[@]}" python3 || exit 1

build=build/release
cmake --preset release >/dev/null || exit 1
cmake --build --preset release -j "$(nproc)" || exit 1

runs=(
  "fp2-test"
  "mont-test"
  "ec-test test 512"
  "ec-test bench 1000"
  "poly-mul-test"
  "poly-redc-test"
  "velu-test"
  "test_intbig 100 256"
)

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
verdicts=()
failed=0
for i in "${!runs[@]}"; do
  read -r -a cmd <<<"${runs[$i]}"
  echo
  echo "==== ${runs[$i]}"
  status=0
  "$build/programs/${cmd[0]}" "${cmd[@]:1}" | tee "$log/$i.out" || status=$?
  if [ "$status" -eq 0 ]; then verdict=passed; else verdict=FAILED; failed=1; fi
  verdicts+=("$(printf '  %-22s %-7s (exit status %d)' "${runs[$i]}" "$verdict" "$status")")
done

echo
echo "==== headline benchmarks (median cycles per call, this machine, this run)"
python3 tools/report/headline.py "$build" "$log" || failed=1

echo
echo "==== summary"
printf '%s\n' "${verdicts[@]}"
exit "$failed"
