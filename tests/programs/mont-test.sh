#!/usr/bin/env bash
# mont-test's output, exit status and argument handling. The two bench lines carry machine-dependent
# cycle counts: they are checked for their shape and replaced by a fixed text before the comparison.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
setup_scratch
usage='usage: mont-test [count]   (count: a whole decimal number, 0 or more)'
subject="EC differential arithmetic"

# Runs mont-test with the bench counts masked: a bench line with a count in width 7 becomes
# "<name> bench: N cycles"; with zero cycles it stays as printed.
masked() {
  local status=0
  "$exe" "$@" >"$dir/raw" || status=$?
  sed -E 's/^(xDBLv2|xeval_4) bench: ( {6}[1-9]| {0,5}[1-9][0-9]{1,}) cycles$/\1 bench: N cycles/' "$dir/raw"
  return "$status"
}
closing() { printf '[%3d%%] Tested %s:\tNo errors!\n' "$1" "$subject"; }
benches() { printf 'xDBLv2 bench: N cycles\nxeval_4 bench: N cycles\n'; }
zero_benches() { printf 'xDBLv2 bench: %7d cycles\nxeval_4 bench: %7d cycles\n' 0 0; }

{ progress_lines 128 "$subject"; closing 100; echo "-- All tests passed."; benches; } >"$dir/default"
expect_run "no argument" 0 "$dir/default" "$dir/empty" -- masked

{ progress_lines 3 "$subject"; closing 100; echo "-- All tests passed."; benches; } >"$dir/three"
expect_run "three" 0 "$dir/three" "$dir/empty" -- masked 3

{ echo "-- All tests passed."; zero_benches; } >"$dir/zero"
expect_run "zero" 0 "$dir/zero" "$dir/empty" -- masked 0

echo "$usage" >"$dir/usage"
for bad in -1 -128 x 3x "" " 3" 2147483648; do
  expect_run "argument '$bad'" 1 "$dir/empty" "$dir/usage" -- "$exe" "$bad"
done

expect_unwritable "three" 1 -- "$exe" 3
expect_unwritable "zero" 1 -- "$exe" 0

[ "$failures" -eq 0 ]
