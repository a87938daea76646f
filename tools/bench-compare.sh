#!/usr/bin/env bash
# Before/after timing of the working tree against a landed commit, in one run on one core:
#
#   tools/bench-compare.sh BASE [FILTER]
#
# Builds the release benchmarks of BASE (a git revision, checked out into build/compare/base-src)
# and of the working tree (build/compare/head), then runs every benchmark binary the two have in
# common, pinned to one core, alternating base and head for ISO254_COMPARE_ROUNDS rounds (default
# 5) so that a slow phase of a shared machine falls on both sides. Prints, per benchmark present in
# both, the median CPU time of each side and base/head (> 1: the working tree is faster).
# FILTER is a Google Benchmark regular expression (default: all).
# Environment: ISO254_BENCH_CPU (the core; default the last one; "none" to not pin),
# ISO254_COMPARE_MIN_TIME (seconds per benchmark and run; default 0.05).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: tools/bench-compare.sh BASE [FILTER]" >&2; exit 1; }
base_rev=$(git rev-parse --verify "$1^{commit}")
filter=${2:-.}
rounds=${ISO254_COMPARE_ROUNDS:-5}
min_time=${ISO254_COMPARE_MIN_TIME:-0.05}
root=build/compare

build_benchmarks() {  # <source dir> <build dir>
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DISO254_VERIFY=OFF \
    -DISO254_BUILD_BENCH=ON -DISO254_PYTHON=OFF >/dev/null
  local targets
  targets=$(cmake --build "$2" --target help | sed -n 's/^\(bench_[a-z_0-9]*\):.*/\1/p')
  # shellcheck disable=SC2086
  cmake --build "$2" -j "$(nproc)" --target $targets
}

mkdir -p "$root"
if [ -d "$root/base-src" ]; then
  git -C "$root/base-src" checkout -q --detach "$base_rev"
else
  git worktree add -q --detach "$root/base-src" "$base_rev"
fi
echo "== base $(git log -1 --format='%h %s' "$base_rev")"
build_benchmarks "$root/base-src" "$root/base"
echo "== head (working tree)"
build_benchmarks . "$root/head"

cpu=${ISO254_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for exe in "$root"/head/bench/bench_*; do
  name=${exe##*/}
  [ -x "$exe" ] && [ -x "$root/base/bench/$name" ] || continue
  for round in $(seq "$rounds"); do
    for side in base head; do
      "${pin[@]}" "$root/$side/bench/$name" --benchmark_filter="$filter" \
        --benchmark_min_time="$min_time" --benchmark_out_format=json \
        --benchmark_out="$results/$name.$side.$round.json" >/dev/null 2>&1
    done
  done
done
python3 tools/report/bench_compare.py "$results"
