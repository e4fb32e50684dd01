#!/usr/bin/env bash
# Builds Skiffline and runs every test. The tests start their own servers on loopback.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure --timeout 600 -j"$(nproc)" "$@"
