#!/usr/bin/env bash
# Builds the Debian packages of Skiffline into dist/ (or the folder given): libskiffline1,
# libskiffline-dev, skifftest and, when the Python module is built, python3-skiffline. They
# come from a build with the prefix /usr in build-package/ (or $SKIFFLINE_PACKAGE_BUILD_DIR),
# with the API reference when doxygen is there; dpkg-shlibdeps computes their dependencies.
# Each package is then checked by lintian, which must report no error and no warning beyond
# the tags that cmake/packaging/lintian-explained explains.
#
#   scripts/package.sh [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
build="${SKIFFLINE_PACKAGE_BUILD_DIR:-$root/build-package}"
"$root/scripts/install-deps.sh"

echo "Building the packages in $build"
# Debian's build flags, with every hardening option (stack protector, fortified calls, full
# RELRO with immediate binding); the build type adds nothing but -DNDEBUG.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
compile_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
link_flags="$(dpkg-buildflags --get LDFLAGS)"
SKIFFLINE_BUILD_DIR="$build" "$root/scripts/build.sh" -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
  "-DCMAKE_CXX_FLAGS=$compile_flags" "-DCMAKE_C_FLAGS=$compile_flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$link_flags" "-DCMAKE_SHARED_LINKER_FLAGS=$link_flags" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$link_flags" \
  -DSKIFFLINE_BUILD_TESTS=OFF -DSKIFFLINE_BUILD_BENCH=OFF -DSKIFFLINE_BUILD_FUZZ=OFF \
  -DSKIFFLINE_SANITIZE=OFF
if cmake --build "$build" --target help | grep '^\.\.\. docs$' >/dev/null; then
  cmake --build "$build" --target docs >"$build.docs.log" 2>&1 || { cat "$build.docs.log"; exit 1; }
fi

rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack" >"$build.cpack.log" 2>&1) ||
  { cat "$build.cpack.log"; exit 1; }
rm -f "$out"/*.deb
mv "$build"/cpack/*.deb "$out/"

status=0
for deb in "$out"/*.deb; do
  if ! lintian --fail-on error,warning --suppress-tags-from-file "$root/cmake/packaging/lintian-explained" \
       "$deb"; then
    echo "lintian: $deb has tags that need a fix or an explanation" >&2
    status=1
  fi
done
ls -1 "$out"/*.deb
exit "$status"
