#!/usr/bin/env bash
# Configures and builds Skiffline in build/ (or $SKIFFLINE_BUILD_DIR). Arguments are CMake
# options of the configuration; given, they are applied to an existing build folder as well.
# CC and CXX choose the compilers of a new build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
jobs="$(nproc)"
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j"$jobs" -- --no-print-directory >"$build.build.log" 2>&1 ||
  { grep -E 'error|Error' "$build.build.log" | head -50; exit 1; }
