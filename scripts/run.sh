#!/usr/bin/env bash
# Builds Skiffline and runs Skifftest against local demo servers (nginx, a form handler and an
# anonymous FTP server on 127.0.0.1; as root also FTPS with explicit TLS and SFTP, whose demo
# authority Skifftest trusts for this run only), which it stops again when Skifftest closes.
# Arguments go to Skifftest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${SKIFFLINE_BUILD_DIR:-$root/build}"

state="$(mktemp -d "${TMPDIR:-/tmp}/skifftest-demo.XXXXXX")"
cleanup() {
  "$root/scripts/demo-servers.sh" stop "$state" || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The default addresses of the pages: port 8080 and 2121 when they are free; FTPS and SFTP on
# 2990 and 2222 when they are free.
"$root/scripts/demo-servers.sh" start "$state" --http-port 8080 --ftp-port 2121 \
  --secure --ftps-port 2990 --sftp-port 2222

program=("$build/harness/Skifftest")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset): running Skifftest under xvfb-run, on a virtual screen."
  program=(xvfb-run -a -s "-screen 0 1024x768x24" "${program[@]}")
fi
status=0
"$root/scripts/demo-servers.sh" env "$state" -- "${program[@]}" "$@" || status=$?
exit "$status"
