#!/usr/bin/env bash
# fp2-test's output, exit status and argument handling.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
setup_scratch
usage='usage: fp2-test [loops]   (loops: a whole decimal number, 0 or more)'

closing() { printf '[%2d%%] Tested fp2_t arithmetic:\tNo errors!\n' "$1"; }

{ progress_lines 512 "fp2_t arithmetic"; closing 100; echo "-- All tests passed."; } >"$dir/default"
expect_run "no argument" 0 "$dir/default" "$dir/empty" -- "$exe"

echo "-- All tests passed." >"$dir/zero"
expect_run "zero" 0 "$dir/zero" "$dir/empty" -- "$exe" 0

{ progress_lines 7 "fp2_t arithmetic"; closing 100; echo "-- All tests passed."; } >"$dir/seven"
expect_run "seven" 0 "$dir/seven" "$dir/empty" -- "$exe" 7

echo "$usage" >"$dir/usage"
for bad in -3 -1 -2147483648 12x x "" " 5" 4294967296 99999999999999999999; do
  expect_run "argument '$bad'" 1 "$dir/empty" "$dir/usage" -- "$exe" "$bad"
done

# Two runs compute and print the same.
expect_run "repeatable" 0 "$dir/seven" "$dir/empty" -- "$exe" 7

# Lost output is a failure; a usage error writes nothing there, so a closed output changes nothing.
expect_unwritable "no argument" 1 -- "$exe"
expect_unwritable "zero" 1 -- "$exe" 0
status=0
"$exe" x >&- 2>"$dir/err" || status=$?
if [ "$status" -ne 1 ] || ! cmp -s "$dir/err" "$dir/usage"; then
  echo "FAIL usage error with standard output closed: status $status"; failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
