#!/usr/bin/env bash
# Builds Skiffline and runs its example program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
"$build/examples/skiffline_example" "$@"
