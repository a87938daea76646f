#!/usr/bin/env bash
# Checks the ways a project adopts iso254, building only the library targets:
#   1. installs the static build given (default build/release, configured if needed) and a shared
#      build configured here (libraries only), each into a temporary prefix; neither install holds
#      anything of reference/ (the references of the tests), and no installed library defines it;
#   2. for each install: every installed header compiles as C++17 with the project's warnings as
#      errors, and iso254/iso254.hpp includes them all; examples/isogeny_walk builds through
#      find_package(iso254) and through pkg-config (with -Wall -Wextra -Wpedantic -Werror), as C++17
#      and as C++20, and each prints examples/isogeny_walk/expected.txt; the shared consumers load
#      the installed libraries;
#   3. shared install: the SONAMEs (readelf -d) and the exported symbols
#      (tools/checks/check_exports.py: the public API, all of it and nothing else);
#   4. static install: examples/plugin, a shared object over the static libraries opened with
#      dlopen, computes the expected j-invariants and exports its entry point only;
#   5. the Python module, when the static build has it: installed with its stubs, it imports from
#      the prefix and prints the isogeny walk's expected output;
#   6. examples/embed, iso254 through add_subdirectory with GoogleTest, Google Benchmark and OpenSSL
#      unfindable: configures, builds and runs, and has no tests, benchmarks, programs or installs.
#
#   tools/install-check.sh [static build dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
jobs=$(nproc)
libs=(gf ec poly isogeny theta intbig quaternion)
expected=examples/isogeny_walk/expected.txt
consumer=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
library=("${consumer[@]}" "-DISO254_WERROR=${ISO254_WERROR:-OFF}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

quiet() {  # <command...>: runs it, showing its output only when it fails
  "$@" >"$tmp/quiet.log" 2>&1 || { cat "$tmp/quiet.log" >&2; return 1; }
}

fail() {
  echo "-- $1: FAILED" >&2
  status=1
}

check_output() {  # <label> <expected output> <command...>
  local label=$1 want=$2
  shift 2
  if "$@" >"$tmp/$label.out" 2>&1 && cmp -s "$tmp/$label.out" "$want"; then
    echo "-- $label: output as expected"
  else
    fail "$label"
    diff "$want" "$tmp/$label.out" >&2 || true
  fi
}

# 1. The installs.
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$build" = build/release ]; then quiet cmake --preset release; else quiet cmake --preset release -B "$build"; fi
fi
if grep -q '^BUILD_SHARED_LIBS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "install-check: $build is a shared build; give a static one" >&2
  exit 2
fi
targets=("${libs[@]/#/iso254_}")
python_module=$(grep -q '^ISO254_PYTHON:BOOL=ON' "$build/CMakeCache.txt" && echo yes || true)
[ -n "$python_module" ] && targets+=(iso254_python)
quiet cmake --build "$build" -j "$jobs" --target "${targets[@]}"
quiet cmake --install "$build" --prefix "$tmp/static"

quiet cmake -S . -B "$tmp/shared-build" "${library[@]}" -DBUILD_SHARED_LIBS=ON -DISO254_INSTALL=ON \
  -DISO254_BUILD_TESTS=OFF -DISO254_BUILD_BENCH=OFF -DISO254_BUILD_PROGRAMS=OFF -DISO254_PYTHON=OFF
quiet cmake --build "$tmp/shared-build" -j "$jobs"
quiet cmake --install "$tmp/shared-build" --prefix "$tmp/shared"

# What checks does not ship: reference/ has no install rule and no layer compiles its sources.
leaked=$(find "$tmp/static" "$tmp/shared" -name '*reference*')
in_libs=$(find "$tmp/static" "$tmp/shared" -name 'libiso254_*' -type f -exec nm -C --defined-only {} + |
  grep -c 'iso254::test::' || true)
if [ -z "$leaked" ] && [ "$in_libs" = 0 ]; then
  echo "-- installs: nothing of reference/, in no file and in no library"
else
  fail "reference/ shipped: files '$(paste -sd' ' <<<"$leaked")', $in_libs symbols in the libraries"
fi

pkgconf() {  # <prefix> <pkg-config arguments...>: pkg-config on the iso254.pc of that install
  local pcdir
  pcdir=$(dirname "$(find "$1" -name iso254.pc | head -n 1)")
  shift
  PKG_CONFIG_PATH=$pcdir pkg-config "$@" iso254
}

# 2. The consumers of each install. The umbrella header reaches every other header.
headers=$(cd "$tmp/static/include" && find iso254 -name '*.hpp' | sort)
read -r -a cflags <<<"$(pkgconf "$tmp/static" --cflags)"
reached=$(c++ -std=c++17 -MM "${cflags[@]}" -x c++ "$tmp/static/include/iso254/iso254.hpp" |
  tr -s ' \\' '\n' | sed -n 's|^.*/include/||p')
missing=$(grep -vxFf <(echo "$reached") <<<"$headers" || true)
[ -z "$missing" ] || fail "iso254/iso254.hpp reaches every header (missing: $(paste -sd' ' <<<"$missing"))"

for kind in static shared; do
  prefix=$tmp/$kind
  libdir=$(realpath "$(pkgconf "$prefix" --variable=libdir)")
  read -r -a cflags <<<"$(pkgconf "$prefix" --cflags)"
  read -r -a flags <<<"$(pkgconf "$prefix" --cflags --libs)"

  # Every installed header compiles as C++17 under the project's warnings.
  sed 's/.*/#include <&>/' <<<"$headers" >"$tmp/headers.cpp"
  if c++ -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align -Werror \
    "${cflags[@]}" "$tmp/headers.cpp"; then
    echo "-- $kind: the $(wc -l <<<"$headers") installed headers compile as C++17"
  else
    fail "$kind: the installed headers as C++17"
  fi

  for std in 17 20; do
    walk=$tmp/$kind-find_package-c++$std
    quiet cmake -S examples/isogeny_walk -B "$walk" "${consumer[@]}" -DCMAKE_CXX_STANDARD=$std \
      -DCMAKE_PREFIX_PATH="$prefix"
    quiet cmake --build "$walk"
    check_output "$kind-find_package-c++$std" "$expected" "$walk/isogeny_walk"

    pc=$tmp/$kind-pkg-config-c++$std
    c++ -std=c++$std -O2 -Wall -Wextra -Wpedantic -Werror -o "$pc" examples/isogeny_walk/main.cpp \
      "${flags[@]}" -Wl,-rpath,"$libdir"
    check_output "$kind-pkg-config-c++$std" "$expected" "$pc"

    if [ "$kind" = shared ]; then
      for exe in "$walk/isogeny_walk" "$pc"; do
        loaded=$(ldd "$exe" | awk '/libiso254_/ {print $3}')
        if [ -z "$loaded" ] || grep -qv "^$libdir/" <<<"$loaded"; then
          fail "$exe loads the installed libraries"
          ldd "$exe" >&2
        fi
      done
    fi
  done
done

# 3. The shared libraries: SONAME major.minor while the major version is 0, then the major version.
libdir=$(realpath "$(pkgconf "$tmp/shared" --variable=libdir)")
version=$(pkgconf "$tmp/shared" --modversion)
soversion=${version%%.*}
[ "$soversion" = 0 ] && soversion=$(cut -d. -f1,2 <<<"$version")
for lib in "${libs[@]}"; do
  so=$libdir/libiso254_$lib.so
  soname=$(readelf -d "$so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  if [ "$soname" = "libiso254_$lib.so.$soversion" ] && [ "$(readlink -f "$so")" = "$so.$version" ]; then
    echo "-- libiso254_$lib.so: SONAME $soname, file $(basename "$(readlink -f "$so")")"
  else
    fail "libiso254_$lib.so: SONAME '$soname', file $(readlink -f "$so")"
  fi
done
python3 tools/checks/check_exports.py "$libdir" "$tmp/shared/include" || fail "exported symbols"

# 4. A plugin over the static libraries.
plugin=$tmp/plugin
quiet cmake -S examples/plugin -B "$plugin" "${consumer[@]}" -DCMAKE_PREFIX_PATH="$tmp/static"
quiet cmake --build "$plugin"
check_output plugin examples/plugin/expected.txt "$plugin/loader" "$plugin/iso254_plugin.so"
exported=$(nm -D --defined-only --format=posix "$plugin/iso254_plugin.so" | awk '{print $1}' |
  grep -vxE '_init|_fini|_edata|_end|__bss_start' || true)
if [ "$exported" = iso254_plugin_j_invariant ] &&
  ! readelf -d "$plugin/iso254_plugin.so" | grep NEEDED | grep -q libiso254_; then
  echo "-- plugin: exports iso254_plugin_j_invariant only, iso254 linked in statically"
else
  fail "plugin exports (expected iso254_plugin_j_invariant only): $(tr '\n' ' ' <<<"$exported")"
fi

# 5. The Python module of the static install imports from its prefix and walks like the C++ example.
if [ -n "$python_module" ]; then
  python=$(sed -n 's/^ISO254_PYTHON_INTERPRETER:INTERNAL=//p' "$build/CMakeCache.txt")
  pydir=$(sed -n 's/^ISO254_PYTHON_INSTALL_DESTINATION:INTERNAL=//p' "$build/CMakeCache.txt")
  [ -f "$tmp/static/$pydir/iso254.pyi" ] || fail "python: iso254.pyi installed beside the module"
  check_output python "$expected" env PYTHONPATH="$tmp/static/$pydir" "$python" \
    examples/python/isogeny_walk.py
fi

# 6. add_subdirectory, with the test and benchmark packages unfindable.
embed=$tmp/embed
quiet cmake -S examples/embed -B "$embed" "${library[@]}" -DISO254_SOURCE_DIR="$PWD" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON
quiet cmake --build "$embed" -j "$jobs"
check_output embed "$expected" "$embed/isogeny_walk"
quiet cmake --install "$embed" --prefix "$tmp/embed-prefix"
extra=$(cd "$embed/iso254" && find . -maxdepth 1 \( -name tests -o -name bench -o -name programs \))
if [ -n "$extra" ] || [ -e "$tmp/embed-prefix" ] || grep -q '^ISO254_VALGRIND' "$embed/CMakeCache.txt"; then
  fail "embed: tests, benchmarks, programs, install rules or a valgrind lookup in a subproject"
else
  echo "-- embed: the libraries only, nothing installed, no test or benchmark package looked up"
fi

exit "$status"
