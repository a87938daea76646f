# Shared by the program tests: run a program and compare its standard output, standard error and
# exit status byte for byte with what the test expects.
#   expect_run <label> <expected status> <expected stdout file> <expected stderr file> -- <command...>
# Prints a diff of the first difference and counts failures in $failures.
failures=0

# setup_scratch: a temporary directory $dir, removed when the script exits, holding the empty file
# $dir/empty (the expected output of a stream that must stay silent).
setup_scratch() {
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
  : >"$dir/empty"
}

expect_run() {
  local label=$1 status=$2 out=$3 err=$4
  shift 5
  local got_out got_err got_status=0
  got_out=$(mktemp) got_err=$(mktemp)
  "$@" >"$got_out" 2>"$got_err" || got_status=$?
  if [ "$got_status" -ne "$status" ]; then
    echo "FAIL $label: exit status $got_status, expected $status"; failures=$((failures + 1))
  fi
  if ! cmp -s "$got_out" "$out"; then
    echo "FAIL $label: standard output differs"; diff <(cat -v "$out") <(cat -v "$got_out") | head -n 10
    failures=$((failures + 1))
  fi
  if ! cmp -s "$got_err" "$err"; then
    echo "FAIL $label: standard error differs"; diff <(cat -v "$err") <(cat -v "$got_err") | head -n 10
    failures=$((failures + 1))
  fi
  rm -f "$got_out" "$got_err"
}

# progress_lines <n> <subject>: the progress lines of a test loop of n iterations.
progress_lines() {
  local n=$1 subject=$2 i
  for ((i = 0; i < n; i++)); do printf '[%3d%%] Testing %s\r\033[K' $((100 * i / n)) "$subject"; done
}

# expect_unwritable <label> <expected status> -- <command...>: runs the command twice, with standard
# output on /dev/full and with standard output closed. Each run must end with the expected status
# and exactly one line on standard error, "<program>: cannot write standard output: <reason>".
expect_unwritable() {
  local label=$1 status=$2
  shift 3
  local prog got_err got_status how reason
  prog=$(basename "$1")
  got_err=$(mktemp)
  for how in full closed; do
    got_status=0
    if [ "$how" = full ]; then
      reason="No space left on device"
      "$@" >/dev/full 2>"$got_err" || got_status=$?
    else
      reason="Bad file descriptor"
      "$@" >&- 2>"$got_err" || got_status=$?
    fi
    if [ "$got_status" -ne "$status" ]; then
      echo "FAIL $label ($how output): exit status $got_status, expected $status"
      failures=$((failures + 1))
    fi
    if [ "$(cat "$got_err")" != "$prog: cannot write standard output: $reason" ] ||
       [ "$(wc -l <"$got_err")" -ne 1 ]; then
      echo "FAIL $label ($how output): standard error is '$(cat -v "$got_err")'"
      failures=$((failures + 1))
    fi
  done
  rm -f "$got_err"
}
