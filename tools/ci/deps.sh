#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are present.
#   tools/ci/deps.sh <required packages...> [-- <optional packages...>]
# As root, missing packages are installed with apt-get. Otherwise the exact apt-get line is
# printed; a missing required package is an error, a missing optional one only a hint.
set -euo pipefail

required=()
optional=()
target=required
for arg in "$@"; do
  if [ "$arg" = "--" ]; then target=optional; continue; fi
  if [ "$target" = required ]; then required+=("$arg"); else optional+=("$arg"); fi
done

missing_of() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$pkg"
  done
}

mapfile -t missing_required < <(missing_of "${required[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")
missing=("${missing_required[@]}" "${missing_optional[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "-- installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  exit 0
fi

echo "Missing Debian packages. Install them with:"
echo "  sudo apt-get install -y ${missing[*]}"
if [ ${#missing_required[@]} -gt 0 ]; then
  exit 1
fi
echo "(optional: continuing without them)"
