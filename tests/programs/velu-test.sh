#!/usr/bin/env bash
# velu-test's output and exit status.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
faulty=${2:-}
setup_scratch

prime() {  # <number> <percentage> <prime>
  printf '// Processing the %d-th prime:\t%2d%%\r\033[K' "$1" "$2"
  printf '[\033[0;31m%7d\033[0m] --------------------------- \n' "$3"
}
{ prime 1 0 3; prime 2 50 13; prime 3 66 11; echo "-- All tests passed!"; } >"$dir/expected"
expect_run "no argument" 0 "$dir/expected" "$dir/empty" -- "$exe"
# Every run draws the same scalars and prints the same.
expect_run "repeatable" 0 "$dir/expected" "$dir/empty" -- "$exe"

echo "usage: velu-test   (no arguments)" >"$dir/usage"
expect_run "argument" 1 "$dir/empty" "$dir/usage" -- "$exe" 5

# A wrong codomain for 13: one line naming the check and the prime, no closing line, status 1.
if [ -n "$faulty" ]; then
  { prime 1 0 3; printf '// Processing the %d-th prime:\t%2d%%\r\033[K' 2 50
    printf '[\033[0;31m%7d\033[0m] --------------------------- \n' 13
    echo "velu-test: [11]the image of PB is not infinity (prime 13)"; } >"$dir/mismatch"
  expect_run "mismatch" 1 "$dir/mismatch" "$dir/empty" -- "$faulty"
  expect_unwritable "mismatch" 1 -- "$faulty"
fi
expect_unwritable "no argument" 1 -- "$exe"

[ "$failures" -eq 0 ]
