#!/usr/bin/env bash
# Starts and stops the demo servers of Skifftest on 127.0.0.1: nginx (sample page, binary file,
# PUT target /junk/), the form handler behind nginx's /search/ and POSTs to /junk/, and an
# anonymous FTP server (pyftpdlib) with a small sample tree; with --secure (as root) also
# vsftpd with explicit TLS and OpenSSH's sshd for SFTP on the same sample tree, for anonymous
# and a demo account. Everything lives in STATE_DIR, but for what the demo keeps from run to
# run in KEYS_DIR: the SSH host keys and the demo's authority, so that the servers show the same
# keys every time, and the known_hosts file of the demo run (SKIFFLINE_KNOWN_HOSTS), so that a
# trusted demo key never lands in the user's own ~/.ssh/known_hosts.
#
#   demo-servers.sh start STATE_DIR [--http-port N] [--ftp-port N] [--secure]
#                   [--ftps-port N] [--sftp-port N] [--keys KEYS_DIR]
#       Copies the demo data into STATE_DIR and starts the servers. The ports given are used
#       when free, else (and without them) free ports are taken. KEYS_DIR defaults to
#       $XDG_STATE_HOME/skifftest (~/.local/state/skifftest without it). Writes
#       STATE_DIR/ports.env; with --secure it also trusts the demo's own authority there
#       (SSL_CERT_FILE).
#   demo-servers.sh stop STATE_DIR
#       Stops the servers that "start" started in STATE_DIR.
#   demo-servers.sh env STATE_DIR -- COMMAND [ARG...]
#       Runs COMMAND with the ports and folders of STATE_DIR/ports.env in its environment.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$root/harness/demo"
python=/usr/bin/python3
# The servers run from folders that may be the installed package's: they leave no bytecode there.
export PYTHONDONTWRITEBYTECODE=1
secure_servers="$root/tests/servers/secure/secure_servers.py"

usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

default_keys_dir() {
  # The user's state folder, as the XDG base directories name it (an absolute XDG_STATE_HOME).
  local base="${XDG_STATE_HOME:-}"
  case "$base" in
    /*) ;;
    *) base="$HOME/.local/state" ;;
  esac
  echo "$base/skifftest"
}

free_port() {
  # Prints $1 when it can be bound on 127.0.0.1, else a port the system picks.
  "$python" - "${1:-0}" <<'EOF'
import socket, sys
wanted = int(sys.argv[1])
for port in ([wanted] if wanted else []) + [0]:
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
        print(s.getsockname()[1])
        break
EOF
}

wait_for_port() {
  # Waits up to 10 s until 127.0.0.1:$1 accepts connections.
  local port="$1" i
  for i in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

wait_for_file() {
  local file="$1" i
  for i in $(seq 1 100); do
    [ -s "$file" ] && return 0
    sleep 0.1
  done
  return 1
}

stop_pid() {
  # Stops the process whose id is in file $1 (if it still runs), waiting up to 5 s.
  local file="$1" signal="${2:-TERM}" pid i
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  rm -f "$file"
  [ -n "$pid" ] || return 0
  kill -"$signal" "$pid" 2>/dev/null || return 0
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    # An exited server whose parent has gone waits as a zombie until it is reaped.
    [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = Z ] && return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

cmd_stop() {
  local state="$1"
  [ -d "$state" ] || return 0
  stop_pid "$state/nginx.pid" QUIT
  stop_pid "$state/form.pid"
  stop_pid "$state/ftp.pid"
  if [ -d "$state/secure" ]; then
    "$python" "$secure_servers" stop "$state/secure" || true
  fi
}

start_nginx() {
  # Starts nginx on the wanted port (or a free one); retries when another process took the
  # port between its choice and nginx's bind. Prints the port.
  local state="$1" wanted="$2" form_port="$3" user_line="$4" attempt port
  for attempt in 1 2 3 4 5; do
    port="$(free_port "$wanted")"
    sed -e "s|@STATE@|$state|g" -e "s|@HTTP_PORT@|$port|g" -e "s|@FORM_PORT@|$form_port|g" \
        -e "s|@USER@|$user_line|" "$demo/nginx.conf.in" >"$state/nginx.conf"
    if nginx -p "$state" -c "$state/nginx.conf" -e "$state/nginx-error.log" \
         </dev/null >>"$state/nginx-start.log" 2>&1; then
      wait_for_file "$state/nginx.pid" && wait_for_port "$port" && { echo "$port"; return 0; }
      stop_pid "$state/nginx.pid" QUIT
    fi
    wanted=0
  done
  echo "nginx did not start; see $state/nginx-start.log and $state/nginx-error.log" >&2
  return 1
}

cmd_start() {
  local state="$1"; shift
  local http_wanted=0 ftp_wanted=0 secure=0 ftps_wanted=0 sftp_wanted=0 keys=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --http-port) http_wanted="$2"; shift 2 ;;
      --ftp-port) ftp_wanted="$2"; shift 2 ;;
      --secure) secure=1; shift ;;
      --ftps-port) ftps_wanted="$2"; shift 2 ;;
      --sftp-port) sftp_wanted="$2"; shift 2 ;;
      --keys) keys="$2"; shift 2 ;;
      *) usage ;;
    esac
  done
  mkdir -p "$state"
  state="$(cd "$state" && pwd)"
  [ -n "$keys" ] || keys="$(default_keys_dir)"
  mkdir -p -m 700 "$keys"
  keys="$(cd "$keys" && pwd)"
  cmd_stop "$state"
  rm -rf "$state/www" "$state/ftp" "$state/tmp" "$state"/*.log "$state"/*.port "$state/ports.env"
  cp -R "$demo/www" "$demo/ftp" "$state/"
  mkdir -p "$state/www/junk" "$state/tmp"
  # A binary sample of 256 KiB, the same bytes every time.
  "$python" -c 'import random, sys; sys.stdout.buffer.write(random.Random(1).randbytes(262144))' \
    >"$state/www/sample.bin"
  cp "$state/www/sample.bin" "$state/ftp/pub/sample.bin"

  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then
    # nginx's workers drop to nobody: they must read the site and write the PUT target.
    user_line="user nobody $(id -gn nobody);"
    chmod 755 "$state"
    chmod -R a+rX "$state/www"
    chown nobody "$state/www/junk"
    if ! runuser -u nobody -- test -r "$state/www/index.html" -a -w "$state/www/junk" 2>/dev/null; then
      # A folder above STATE_DIR is closed to other users (a root's home, say): the workers
      # stay root. They listen on 127.0.0.1 only.
      user_line="user root $(id -gn root);"
    fi
  fi

  "$python" "$demo/form_server.py" "$state/form.port" "$state/form.log" \
    </dev/null >>"$state/form.log" 2>&1 &
  echo $! >"$state/form.pid"
  wait_for_file "$state/form.port" || { echo "the form handler did not start; see $state/form.log" >&2; cmd_stop "$state"; return 1; }
  local form_port; form_port="$(cat "$state/form.port")"

  "$python" "$demo/ftp_server.py" "$state/ftp" "$(free_port "$ftp_wanted")" "$state/ftp.port" "$state/ftp.log" \
    </dev/null >>"$state/ftp.log" 2>&1 &
  echo $! >"$state/ftp.pid"
  wait_for_file "$state/ftp.port" || { echo "the FTP server did not start; see $state/ftp.log" >&2; cmd_stop "$state"; return 1; }
  local ftp_port; ftp_port="$(cat "$state/ftp.port")"
  wait_for_port "$ftp_port" || { echo "the FTP server does not answer; see $state/ftp.log" >&2; cmd_stop "$state"; return 1; }

  local http_port
  http_port="$(start_nginx "$state" "$http_wanted" "$form_port" "$user_line")" || { cmd_stop "$state"; return 1; }

  cat >"$state/ports.env" <<EOF
SKIFFTEST_HTTP_PORT=$http_port
SKIFFTEST_FTP_PORT=$ftp_port
SKIFFTEST_HTTP_ROOT=$state/www
SKIFFTEST_FTP_ROOT=$state/ftp
SKIFFLINE_KNOWN_HOSTS=$keys/known_hosts
EOF
  echo "Demo servers: http://127.0.0.1:$http_port/ and ftp://127.0.0.1:$ftp_port/ (state in $state)"
  if [ "$secure" -eq 1 ]; then
    start_secure "$state" "$ftps_wanted" "$sftp_wanted" "$keys" || { cmd_stop "$state"; return 1; }
  fi
}

start_secure() {
  # vsftpd with explicit TLS and sshd, on their own copies of the sample tree (pub/ writable),
  # with the demo's account made in STATE_DIR/secure and the host keys and authority kept in
  # KEYS_DIR.
  local state="$1" ftps_wanted="$2" sftp_wanted="$3" keys="$4" secure="$1/secure"
  if [ "$(id -u)" -ne 0 ]; then
    echo "FTPS and SFTP demo servers skipped: they need root (a demo account, sshd)."
    return 0
  fi
  "$python" "$secure_servers" demo "$secure" "$demo/ftp" "$ftps_wanted" "$sftp_wanted" "$keys" \
    </dev/null >>"$state/secure.log" 2>&1 ||
    { echo "the FTPS and SFTP servers did not start; see $state/secure.log and $secure/*.log" >&2; return 1; }
  # The demo's authority is trusted by the demo run only: a bundle of the system's
  # authorities and the demo's, named by SSL_CERT_FILE in ports.env.
  local system_bundle=/etc/ssl/certs/ca-certificates.crt
  { if [ -f "$system_bundle" ]; then cat "$system_bundle"; fi; cat "$secure/ca.pem"; } >"$secure/ca-bundle.pem"
  local ftps_port sftp_port user password fingerprint home tree key
  ftps_port="$(cat "$secure/ftps_explicit_port")"
  sftp_port="$(cat "$secure/sftp_port")"
  user="$(cat "$secure/test_user")"
  password="$(cat "$secure/test_password")"
  fingerprint="$(cat "$secure/sftp_host_ed25519_sha256")"
  home="$(cat "$secure/sftp_home")"
  tree="$(cat "$secure/ftps_explicit_root")"
  key="$(cat "$secure/client_ed25519_key")"
  cat >>"$state/ports.env" <<EOF
SKIFFTEST_FTPS_PORT=$ftps_port
SKIFFTEST_FTPS_ROOT=$tree
SKIFFTEST_SFTP_PORT=$sftp_port
SKIFFTEST_SFTP_ROOT=$home
SKIFFTEST_SECURE_USER=$user
SKIFFTEST_SECURE_PASSWORD=$password
SKIFFTEST_SFTP_KNOWN_HOSTS=$secure/known_hosts
SKIFFTEST_SFTP_KEY=$key
SKIFFTEST_CA_FILE=$secure/ca.pem
SSL_CERT_FILE=$secure/ca-bundle.pem
EOF
  cat <<EOF
FTPS (explicit TLS, required): ftpes://127.0.0.1:$ftps_port/ anonymous, or user $user password $password
  curl --ssl-reqd --cacert $secure/ca.pem ftp://127.0.0.1:$ftps_port/pub/
SFTP: sftp://127.0.0.1:$sftp_port/~/ user $user password $password (or key $key)
  host key (ed25519) SHA256:$fingerprint (the same on every run: kept in $keys),
  known_hosts line in $secure/known_hosts; Skifftest records a trusted key in $keys/known_hosts
  curl -u $user:$password --hostpubsha256 $fingerprint sftp://127.0.0.1:$sftp_port/~/pub/
Skifftest trusts the demo authority ($secure/ca.pem) for this run only; pub/ is writable.
EOF
}

cmd_env() {
  local state="$1"; shift
  [ "${1:-}" = "--" ] && shift
  [ $# -gt 0 ] || usage
  [ -f "$state/ports.env" ] || { echo "no demo servers in $state (run: $0 start $state)" >&2; exit 1; }
  set -a
  # shellcheck disable=SC1091
  . "$state/ports.env"
  set +a
  exec "$@"
}

[ $# -ge 2 ] || usage
command="$1"; state="$2"; shift 2
case "$command" in
  start) cmd_start "$state" "$@" ;;
  stop) cmd_stop "$state" ;;
  env) cmd_env "$state" "$@" ;;
  *) usage ;;
esac
