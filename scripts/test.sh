#!/usr/bin/env bash
# Builds Skiffline and runs every test in two builds: the normal one in build/ (or
# $SKIFFLINE_BUILD_DIR), then a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and
# the fuzz targets in build-sanitize/ (the normal folder's name with -sanitize, or
# $SKIFFLINE_SANITIZE_BUILD_DIR), whose programs run with the options of
# tests/sanitizers/options.sh. Arguments go to both ctest runs. A third, clang build with
# ThreadSanitizer in build-tsan/ (or $SKIFFLINE_TSAN_BUILD_DIR) runs the tests of what runs
# threads or is cancelled from another thread: the transfer queue's and every cancel test.
# Fails when any build or run fails. The tests start their own servers on loopback.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
sanitize_build="${SKIFFLINE_SANITIZE_BUILD_DIR:-$build-sanitize}"
tsan_build="${SKIFFLINE_TSAN_BUILD_DIR:-$build-tsan}"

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

echo "== ThreadSanitizer build (clang) in $tsan_build: the queue's and the cancel tests"
SKIFFLINE_BUILD_DIR="$tsan_build" CC=clang CXX=clang++ \
  "$root/scripts/build.sh" -DSKIFFLINE_TSAN=ON -DSKIFFLINE_BUILD_PYTHON=OFF \
  -DSKIFFLINE_BUILD_BENCH=OFF &&
  run_tests "$tsan_build" -R '^Queue\.|[Cc]ancel' || status=1

exit "$status"
