#!/usr/bin/env bash
# poly-mul-test's output and exit status: the progress lines of its nine phases, each closing
# line, the final line; arguments are ignored and every run prints the same. With a second
# argument (a build whose poly_mul_middle corrupts its result for lenX = 5), the first mismatch
# must end the run with one line naming the phase and the lengths, and exit status 1.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
faulty=${2:-}
setup_scratch

# progress <from> <to> <divisor> <format> [total]: one line per value v, percentage 100*v/divisor;
# a format that shows the tree size also gets v and the total.
progress() {
  local from=$1 to=$2 div=$3 format=$4 total=${5:-} v
  for ((v = from; v <= to; v++)); do
    if [[ $format == *'%d'* ]]; then
      printf "[%3d%%] Testing $format\r\033[K" $((100 * v / div)) "$v" "$total"
    else
      printf "[%3d%%] Testing $format\r\033[K" $((100 * v / div))
    fi
  done
}

first_five() {
  progress 2 15 16 'multiplication by 0'
  printf '[%3d%%] Tested multiplication by 0:\t\tNo errors!\n' 100
  progress 1 15 16 'multiplication'
  printf '[%3d%%] Tested multiplication:\t\t\tNo errors!\n' 100
  progress 1 15 16 'multiplication in place'
  printf '[%3d%%] Tested multiplication in place:\t\tNo errors!\n' 100
  progress 2 15 16 'mul mod x^n by 0'
  printf '[%3d%%] Tested mul mod x^n by 0:\t\t\tNo errors!\n' 100
  progress 1 15 16 'mul mod x^n'
  printf '[%3d%%] Tested mul mod x^n:\t\t\tNo errors!\n' 100
}

{
  first_five
  progress 1 31 32 'poly_mul_middle'
  printf '[%3d%%] Tested poly_mul_middle:\t\t\tNo errors!\n' 100
  progress 1 15 16 'self reciprocal mul'
  printf '[%3d%%] Tested self reciprocal mul:\t\tNo errors!\n' 100
  progress 1 15 16 'product tree:\t\t\tSize %d out of %d' 15
  printf '[%3d%%] Tested product tree:\t\t\tNo errors!\n' 100
  progress 1 15 16 'selfreciprocal product tree:\tSize %d out of %d' 15
  printf '[%3d%%] Tested selfreciprocal product tree:\tNo errors!\n' 100
  echo "-- All tests passed."
} >"$dir/expected"

expect_run "no argument" 0 "$dir/expected" "$dir/empty" -- "$exe"
expect_run "arguments ignored" 0 "$dir/expected" "$dir/empty" -- "$exe" 5 x
expect_run "repeatable" 0 "$dir/expected" "$dir/empty" -- "$exe"

if [ -n "$faulty" ]; then
  {
    first_five
    progress 1 10 32 'poly_mul_middle'
    printf 'poly-mul-test: poly_mul_middle: lenX = 5, lenY = 10: middle product differs from slow_mul\n'
  } >"$dir/mismatch"
  expect_run "first mismatch" 1 "$dir/mismatch" "$dir/empty" -- "$faulty"
  expect_unwritable "first mismatch" 1 -- "$faulty"
fi
expect_unwritable "no argument" 1 -- "$exe"

[ "$failures" -eq 0 ]
