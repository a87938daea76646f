#!/usr/bin/env bash
# poly-redc-test's output and exit status: the progress lines of its five tests, each closing
# line, the final line; every run prints the same, and any argument gives the usage line and status 1.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
setup_scratch

# progress <from> <to> <format>: one line per size s, percentage (100*s) >> 5; a format that
# shows the tree size also gets s and 32.
progress() {
  local from=$1 to=$2 format=$3 s
  for ((s = from; s <= to; s++)); do
    if [[ $format == *'%d'* ]]; then
      printf "$format\r\033[K" $(((100 * s) >> 5)) "$s" 32
    else
      printf "$format\r\033[K" $(((100 * s) >> 5))
    fi
  done
}

{
  progress 1 31 '[%3d%%] Testing reciprocals'
  printf '[%3d%%] Tested reciprocals:\t\tNo errors!\n' 100
  progress 2 31 '[%3d%%] Testing polynomial reduction'
  printf '[%3d%%] Tested polynomial reduction:\tNo errors!\n' 100
  progress 3 31 '[%3d%%] Testing reciprocal tree:\t\tTree size %d out of %d'
  printf '[%3d%%] Tested reciprocal tree:\t\tNo errors!\n' 100
  progress 2 31 '[%3d%%] Testing batched remainders:\t\tTree size %d out of %d'
  printf '[%3d%%] Tested batched remainders:\tNo errors!\n' 100
  progress 1 31 '[%3d%%] Testing scaled remainder tree:\tTree size %d out of %d'
  printf '[%3d%%] Tested scaled remainder tree:\tNo errors!\n' 100
  echo "-- All tests passed."
} >"$dir/expected"

expect_run "no argument" 0 "$dir/expected" "$dir/empty" -- "$exe"
expect_run "repeatable" 0 "$dir/expected" "$dir/empty" -- "$exe"

echo "usage: poly-redc-test   (no arguments)" >"$dir/usage"
expect_run "argument" 1 "$dir/empty" "$dir/usage" -- "$exe" 5
expect_run "two arguments" 1 "$dir/empty" "$dir/usage" -- "$exe" 5 x
expect_run "empty argument" 1 "$dir/empty" "$dir/usage" -- "$exe" ""

expect_unwritable "no argument" 1 -- "$exe"

[ "$failures" -eq 0 ]
