#!/usr/bin/env bash
# Checks the installed package: installs a build into a temporary prefix, then builds the example
# consumer examples/isogeny_walk against it twice, through find_package(iso254) and through
# pkg-config, runs both and compares their output with examples/isogeny_walk/expected.txt.
#
#   tools/install-check.sh [build dir]     (default build/release, configured and built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$build" = build/release ]; then cmake --preset release >/dev/null; else cmake --preset release -B "$build" >/dev/null; fi
fi
cmake --build "$build" -j "$(nproc)" --target iso254_gf iso254_ec iso254_poly iso254_isogeny iso254_intbig

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "-- installed into a temporary prefix: $(cd "$prefix" && find . -type f | wc -l) files"

expected=examples/isogeny_walk/expected.txt
status=0
check_output() {  # <label> <executable>
  if "$2" >"$tmp/$1.out" 2>&1 && cmp -s "$tmp/$1.out" "$expected"; then
    echo "-- $1: output as expected"
  else
    echo "-- $1: FAILED; output:" >&2
    cat "$tmp/$1.out" >&2
    diff "$expected" "$tmp/$1.out" >&2 || true
    status=1
  fi
}

# 1. CMake package.
cmake -S examples/isogeny_walk -B "$tmp/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-build" >/dev/null
check_output find_package "$tmp/cmake-build/isogeny_walk"

# 2. pkg-config (the prefix is found relative to the .pc file).
pcdir=$(dirname "$(find "$prefix" -name iso254.pc | head -n 1)")
read -r -a flags <<<"$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs iso254)"
c++ -O2 -o "$tmp/walk-pc" examples/isogeny_walk/main.cpp "${flags[@]}"
check_output pkg-config "$tmp/walk-pc"

cat "$tmp/find_package.out"
exit "$status"
