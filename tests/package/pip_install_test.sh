#!/usr/bin/env bash
# The Python package built from the source tree (pyproject.toml) as a Python user builds it, with
# no package index: pip installs the tree into a venv, and python3 -m build makes a wheel that
# installs into a fresh venv, which sees nothing of this machine's Python packages. Each venv
# imports the package (its metadata, its bundled library) and downloads from a loopback server
# with it (pip_install_check.py).
#
#   pip_install_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
version="$(sed -n 's/^project(Skiffline VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")"

rm -rf "$work"
mkdir -p "$work"
# Nothing of the build folder's or the caller's Python may help the venvs.
unset PYTHONPATH PYTHONHOME
cd "$work"

echo "== pip install of the source tree"
# The build needs the backend and pybind11 of Debian's packages: the venv sees them.
/usr/bin/python3 -m venv --system-site-packages "$work/tree"
"$work/tree/bin/pip" install --quiet --no-index --no-build-isolation "$source_dir"
mkdir -p "$work/served-tree"
"$work/tree/bin/python" "$here/pip_install_check.py" "$version" "$work/served-tree"

echo "== python3 -m build --wheel"
/usr/bin/python3 -m build --wheel --no-isolation --outdir "$work/dist" "$source_dir" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }
mapfile -t wheels < <(find "$work/dist" -name 'skiffline-*.whl')
[ ${#wheels[@]} -eq 1 ] || { echo "expected one wheel in $work/dist"; exit 1; }
mapfile -t held < <(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "${wheels[0]}")
printf '%s\n' "${wheels[0]##*/}:" "${held[@]/#/  }"
# The package with the library and its Qt dialog module beside the extension, and nothing else
# of the install (headers, CMake and pkg-config files, Skifftest, Debian's documents).
for wanted in skiffline/__init__.py skiffline/_skiffline.pyi skiffline/py.typed \
              skiffline/libskiffline.so.1 skiffline/skiffline/skiffline-qt-dialogs.so; do
  printf '%s\n' "${held[@]}" | grep -qxF "$wanted" || { echo "the wheel lacks $wanted"; exit 1; }
done
others="$(printf '%s\n' "${held[@]}" | grep -vE '^skiffline/|^skiffline-[0-9.]+\.dist-info/' || true)"
[ -z "$others" ] || { echo "the wheel holds more than the package:"; echo "$others"; exit 1; }

echo "== The wheel in a fresh venv"
/usr/bin/python3 -m venv "$work/fresh"
"$work/fresh/bin/pip" install --quiet --no-index "${wheels[0]}"
mkdir -p "$work/served-wheel"
"$work/fresh/bin/python" "$here/pip_install_check.py" "$version" "$work/served-wheel"
