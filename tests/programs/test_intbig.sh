#!/usr/bin/env bash
# test_intbig with an unwritable standard output (its normal runs are tests/intbig's): lost output
# fails a passing run and keeps the status of a refused one.
set -u
source "$(dirname "$0")/expect.sh"
exe=$1

expect_unwritable "pass" 1 -- "$exe" 3 64
expect_unwritable "usage" 1 -- "$exe"

[ "$failures" -eq 0 ]
