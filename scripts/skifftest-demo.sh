#!/usr/bin/env bash
# Runs Skifftest against local demo servers (nginx, a form handler and an anonymous FTP server on
# 127.0.0.1; as root also FTPS with explicit TLS and SFTP, whose demo authority Skifftest trusts
# for this run only), and stops the servers again when Skifftest closes. Arguments go to
# Skifftest; $SKIFFTEST_PROGRAM names the program (default: Skifftest on the PATH). Installed as
# skifftest-demo by the skifftest package.
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
program="${SKIFFTEST_PROGRAM:-$(command -v Skifftest || true)}"
[ -n "$program" ] || { echo "Skifftest is not installed (or set SKIFFTEST_PROGRAM)" >&2; exit 1; }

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

command=("$program")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset): running Skifftest under xvfb-run, on a virtual screen."
  command=(xvfb-run -a -s "-screen 0 1024x768x24" "${command[@]}")
fi
status=0
"$root/scripts/demo-servers.sh" env "$state" -- "${command[@]}" "$@" || status=$?
exit "$status"
