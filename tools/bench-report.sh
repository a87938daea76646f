#!/usr/bin/env bash
# The benchmark report: builds the release preset, runs every Google Benchmark binary (each times
# our operations and its peers in one run) and bench_gf of the portable preset (the backends
# compared), then writes docs/benchmarks.md and docs/benchmarks.png (tools/report/bench_report.py;
# what is compared with what, and the targets, in tools/report/bench_pairs.tsv; the chart by
# gnuplot).
# As root, the optional peer packages (FLINT, NTL, PARI, gnuplot) are installed first; without
# them the peers are skipped and the report says so.
#
#   tools/bench-report.sh            (about five minutes)
# Environment: ISO254_BUILD_DIR (default build/release), ISO254_PORTABLE_BUILD_DIR (default
# build/portable; "none" skips the backend comparison), ISO254_BENCH_RESULTS (keep the JSON files
# in this directory; default: a temporary one), ISO254_BENCH_CPU (the core to pin to; default: the
# last one; "none" to not pin).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
tools/ci/deps.sh "${BUILD_PACKAGES[@]}" "${PYTHON_BUILD_PACKAGES[@]}" python3 \
  -- "${PEER_PACKAGES[@]}"

build=${ISO254_BUILD_DIR:-build/release}
if [ "$build" = build/release ]; then
  cmake --preset release >/dev/null
else
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
portable=${ISO254_PORTABLE_BUILD_DIR:-build/portable}
if [ "$portable" != none ]; then
  # The portable preset builds no benchmarks by default: ask for them.
  if [ "$portable" = build/portable ]; then
    cmake --preset portable -DISO254_BUILD_BENCH=ON >/dev/null
  else
    cmake --preset portable -B "$portable" -DISO254_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$portable" -j "$(nproc)" --target bench_gf
fi

if [ -n "${ISO254_BENCH_RESULTS:-}" ]; then
  results=$ISO254_BENCH_RESULTS
  mkdir -p "$results"
else
  results=$(mktemp -d)
  trap 'rm -rf "$results"' EXIT
fi

# Pin to one core so that the figures of one binary come from one core; the machine should be
# otherwise idle.
cpu=${ISO254_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
if [ "$cpu" != none ] && command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

# Five repetitions (the report uses the medians), interleaved at random with the other benchmarks
# of the binary so that a slow phase of a shared machine falls on both sides of a ratio. The
# minimum time per repetition keeps the whole run to a few minutes: bench_poly has about 900
# benchmarks, the others a few dozen.
declare -A min_time=([gf]=0.1 [ec]=0.1 [dlog]=0.2 [isogeny]=0.05 [poly]=0.02)
status=0
run_bench() {  # <executable> <results name> <minimum time>
  echo
  echo "==== $1"
  local start=$SECONDS
  if ! "${pin[@]}" "$1" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true \
      --benchmark_min_time="$3" --benchmark_out="$results/bench_$2.json" --benchmark_out_format=json; then
    echo "$1 failed" >&2
    status=1
  fi
  echo "($1: $((SECONDS - start)) s)"
}
for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/bench_}
  run_bench "$exe" "$name" "${min_time[$name]:-0.05}"
done
if [ "$portable" != none ]; then
  run_bench "$portable/bench/bench_gf" gf_portable "${min_time[gf]}"
fi

echo
python3 tools/report/bench_report.py --results "$results" --build "$build" \
  --out docs/benchmarks.md --chart docs/benchmarks.png || status=1
exit "$status"
