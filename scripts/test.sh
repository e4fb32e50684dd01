#!/usr/bin/env bash
# Builds Skiffline and runs every test in two builds: the normal one in build/ (or
# $SKIFFLINE_BUILD_DIR), then a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and
# the fuzz targets in build-sanitize/ (the normal folder's name with -sanitize, or
# $SKIFFLINE_SANITIZE_BUILD_DIR), whose programs run with the options of
# tests/sanitizers/options.sh. Arguments go to both ctest runs. Fails when either build or either
# run fails. The tests start their own servers on loopback.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
sanitize_build="${SKIFFLINE_SANITIZE_BUILD_DIR:-$build-sanitize}"

run_tests() {
  local dir="$1"; shift
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j"$(nproc)" "$@")
}

status=0
echo "== Normal build in $build"
"$root/scripts/build.sh" && run_tests "$build" "$@" || status=1

echo "== Sanitizer build (clang, ASan and UBSan, fuzz targets) in $sanitize_build"
# The options hold for the programs that the build runs to list their tests, too.
# shellcheck source=../tests/sanitizers/options.sh
. "$root/tests/sanitizers/options.sh"
SKIFFLINE_BUILD_DIR="$sanitize_build" CC=clang CXX=clang++ \
  "$root/scripts/build.sh" -DSKIFFLINE_SANITIZE=ON -DSKIFFLINE_BUILD_FUZZ=ON &&
  run_tests "$sanitize_build" "$@" || status=1

exit "$status"
