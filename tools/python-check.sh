#!/usr/bin/env bash
# The Python module as a user installs it: pip builds it offline (--no-build-isolation, no index)
# into a fresh venv, then its tests and the isogeny-walk example run from outside the source tree
# against that install. The venv comes from the interpreter Debian's packages serve
# (tools/packages.sh: /usr/bin/python3) with its system site packages, where pytest, hypothesis,
# setuptools and wheel live.
#
#   tools/python-check.sh [python3]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
tools/ci/deps.sh "${BUILD_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}"

python=${1:-$PYTHON_INTERPRETER}
repo=$PWD
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
venv=$tmp/venv

"$python" -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-build-isolation --no-index --disable-pip-version-check \
  --quiet "$repo"
cd "$tmp"
"$venv/bin/python" -c 'import iso254, sys; assert iso254.__file__.startswith(sys.prefix), iso254.__file__'
echo "-- python: $("$venv/bin/python" -m pip show iso254 | grep -E '^(Name|Version|Location):' | paste -sd' ')"
"$venv/bin/python" "$repo/examples/python/isogeny_walk.py" >walk.out
cmp walk.out "$repo/examples/isogeny_walk/expected.txt"
echo "-- python: examples/python/isogeny_walk.py prints the expected walk"
PYTHONDONTWRITEBYTECODE=1 "$venv/bin/python" -m pytest -q -p no:cacheprovider "$repo/python/tests"
