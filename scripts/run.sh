#!/usr/bin/env bash
# Builds Skiffline and runs Skifftest against local demo servers (scripts/skifftest-demo.sh),
# which it stops again when Skifftest closes. Arguments go to Skifftest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"
SKIFFTEST_PROGRAM="$build/harness/Skifftest" exec "$root/scripts/skifftest-demo.sh" "$@"
