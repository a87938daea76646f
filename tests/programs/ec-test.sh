#!/usr/bin/env bash
# ec-test's output, exit status and argument handling. With a second argument (ec-test-faulty, whose
# fault ISO254_EC_TEST_FAULT picks), the failure reports and their exit status.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1
faulty=${2:-}
setup_scratch
usage="usage: ec-test test|bench <reps>   (reps: a whole decimal number, 0 or more)"
sep=$'\n'"$(printf '%.0s-' {1..104})"$'\n'

test_output() {
  printf '%s\n' "$sep"
  printf 'Testing ecc functions: \n'
  printf '  ECC arithmetic tests ............................................ PASSED\n'
  printf '%s\n' "$sep"
  printf 'Testing dlog functions: \n'
  printf '  dlog2 tests ..................................................... PASSED\n'
  printf '  dlog3 tests ..................................................... PASSED\n'
}
test_output >"$dir/test"
expect_run "test 20" 0 "$dir/test" "$dir/empty" -- "$exe" test 20
# Count 0 skips the round trips but still runs the known-answer checks.
expect_run "test 0" 0 "$dir/test" "$dir/empty" -- "$exe" test 0

echo "Please enter an argument: 'test' or 'bench' and <reps>" >"$dir/few"
expect_run "no argument" 1 "$dir/few" "$dir/empty" -- "$exe"
expect_run "one argument" 1 "$dir/few" "$dir/empty" -- "$exe" test
echo "$usage" >"$dir/usage"
expect_run "wrong mode" 1 "$dir/empty" "$dir/usage" -- "$exe" tests 3
expect_run "wrong mode, bad count" 1 "$dir/empty" "$dir/usage" -- "$exe" run x

for mode in test bench; do
  for bad in -4 -1 12x x "" " 5" 4294967296; do
    expect_run "$mode '$bad'" 1 "$dir/empty" "$dir/usage" -- "$exe" "$mode" "$bad"
  done
done

# bench: the shape of the lines (the cycle counts vary).
bench_shape() {
  local out=$1 expected_lines=$2 n
  n=$(wc -l <"$out")
  if [ "$n" -ne "$expected_lines" ]; then echo "FAIL bench: $n lines"; failures=$((failures + 1)); fi
  local want=(
    ''
    "$(printf '%.0s-' {1..104})"
    ''
    'Benchmarking ecc arithmetic: '
    '  Montgomery x-only doubling runs in \.{30} [ 0-9]{7,} cycles'
    '  Montgomery x-only addition runs in \.{30} [ 0-9]{7,} cycles'
    '  Montgomery x-only scalar multiplication runs in \.{17} [ 0-9]{7,} cycles'
    '  Montgomery x-only double-scalar multiplication runs in \.{10} [ 0-9]{7,} cycles'
    ''
    "$(printf '%.0s-' {1..104})"
    ''
    'Benchmarking dlog2: '
    '  dlog2 runs in \.{51} [ 0-9]{7,} cycles'
    '  dlog3 runs in \.{51} [ 0-9]{7,} cycles'
  )
  local i=0 line
  while IFS= read -r line; do
    if ! [[ "$line" =~ ^${want[$i]}$ ]]; then
      echo "FAIL bench line $((i + 1)): '$line'"; failures=$((failures + 1))
    fi
    i=$((i + 1))
  done <"$out"
}
status=0
"$exe" bench 2 >"$dir/bench" 2>"$dir/bench_err" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL bench 2: exit status $status"; failures=$((failures + 1)); }
cmp -s "$dir/bench_err" "$dir/empty" || { echo "FAIL bench 2: standard error"; failures=$((failures + 1)); }
bench_shape "$dir/bench" 14
# Count 0: every average is 0.
"$exe" bench 0 >"$dir/bench0" 2>&1
if [ "$(grep -c ' 0 cycles$' "$dir/bench0")" -ne 6 ]; then
  echo "FAIL bench 0: not all averages are 0"; failures=$((failures + 1))
fi

# A failed check of either test gives status 1; a failed known-answer check still lets the
# logarithms run, a failed dlog3 loop stops at its first mismatch.
if [ -n "$faulty" ]; then
  sed 's/^  ECC arithmetic tests .*/  ECC arithmetic tests... FAILED/' "$dir/test" >"$dir/ecc_fails"
  expect_run "ecc fault" 1 "$dir/ecc_fails" "$dir/empty" -- \
    env ISO254_EC_TEST_FAULT=ecc "$faulty" test 2
  sed 's/^  dlog3 tests .*/  dlog3 tests... FAILED/' "$dir/test" >"$dir/dlog3_fails"
  expect_run "dlog3 fault" 1 "$dir/dlog3_fails" "$dir/empty" -- \
    env ISO254_EC_TEST_FAULT=dlog3 "$faulty" test 2
  # Without a fault the copy passes, so the two runs above fail for their faults alone.
  expect_run "no fault" 0 "$dir/test" "$dir/empty" -- "$faulty" test 2
fi

expect_unwritable "test 3" 1 -- "$exe" test 3
expect_unwritable "bench 1" 1 -- "$exe" bench 1
expect_unwritable "no argument" 1 -- "$exe"

[ "$failures" -eq 0 ]
