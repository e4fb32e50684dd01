#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Skiffline need.
# Idempotent, and silent when everything is already there.
set -euo pipefail

# libcurl (and the curl command the benchmarks compare with) come from Debian's
# bookworm-backports suite: libcurl 8 starts TLS on an active FTPS data connection, which 7.88
# never does (it hangs). (Which TLS session a data connection resumes is the library's choice:
# inet/ftp/FtpsSessionTable.h.)
backports=(libcurl4 libcurl4-openssl-dev curl)
backports_version=8
# The build backend of the Python package (pyproject.toml), which Debian 12 itself lacks.
python_backports=(python3-scikit-build-core)

packages=(
  g++ make cmake pkg-config
  libssl-dev unicode-data libicu-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev
  nginx vsftpd python3-pyftpdlib openssl ca-certificates
  lighttpd apache2
  openssh-server openssh-client dropbear-bin gesftpserver
  xvfb xauth fonts-liberation xdg-utils
  clang libclang-rt-14-dev time
  aria2 lftp
  doxygen lintian dpkg-dev file
  pybind11-dev python3-dev python3-pytest mypy python3-pyqt6 python3-twisted
  python3-pybind11 python3-venv python3-build python3-psutil python3-requests
  libhiredis0.14 libmemcached11 libmemcachedutil2 libpcre2-posix3 libsodium23 libcap2
)

# FTP daemons that the tests also run (tests/servers/ftpd) but that conflict with the vsftpd
# package: downloaded, and unpacked into a folder each under the cache, never installed (their
# libraries are in the list above). folder:package,package...
unpacked=(proftpd:proftpd-core,proftpd-mod-crypto pure-ftpd:pure-ftpd)
server_cache="${SKIFFLINE_SERVER_CACHE:-/var/cache/skiffline/servers}"
stale_unpacked=()
for entry in "${unpacked[@]}"; do
  if [ "$(cat "$server_cache/${entry%%:*}/.unpacked" 2>/dev/null)" != "${entry#*:}" ]; then
    stale_unpacked+=("$entry")
  fi
done

missing=()
stale_backports=0
for p in "${backports[@]}"; do
  version="$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || true)"
  if [ "${version%%.*}" != "$backports_version" ]; then
    stale_backports=1
  fi
done
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
missing_python_backports=()
for p in "${python_backports[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing_python_backports+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && [ $stale_backports -eq 0 ] && [ ${#missing_python_backports[@]} -eq 0 ] &&
  [ ${#stale_unpacked[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
else
  sudo=""
fi

echo "Installing: ${missing[*]} ${backports[*]} ${python_backports[*]} (the last from bookworm-backports)" \
  "${stale_unpacked[*]:+; unpacking: ${stale_unpacked[*]}}"
# The servers are started by the project's own scripts on free ports; keep the packages'
# system services from starting on the well-known ones during the install.
policy=/usr/sbin/policy-rc.d
placed_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod +x "$policy"
  placed_policy=1
fi
trap '[ $placed_policy -eq 1 ] && $sudo rm -f "$policy"' EXIT
# The project runs its own sshd (tests/servers/secure) on a free port; the system ssh service
# that openssh-server brings is kept off now and after a reboot (its unit and init script
# refuse to start while this file exists).
for p in "${missing[@]}"; do
  if [ "$p" = openssh-server ]; then
    $sudo mkdir -p /etc/ssh
    $sudo touch /etc/ssh/sshd_not_to_be_run
  fi
done

sources=/etc/apt/sources.list.d/bookworm-backports.sources
if [ ! -f "$sources" ]; then
  printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm-backports' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    $sudo tee "$sources" >/dev/null
fi

export DEBIAN_FRONTEND=noninteractive
log="$(mktemp)"
if ! { $sudo apt-get update -qq && \
       { [ ${#missing[@]} -eq 0 ] ||
         $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } &&
       $sudo apt-get install -y -qq --no-install-recommends -t bookworm-backports \
         "${backports[@]}" "${python_backports[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
# The project runs its own lighttpd and Apache (tests/servers/http) on free ports: the system
# services that those packages bring stay off after a reboot as well.
for p in "${missing[@]}"; do
  if [ "$p" = lighttpd ] || [ "$p" = apache2 ]; then
    $sudo deb-systemd-helper disable "$p.service" >/dev/null 2>&1 || true
    $sudo update-rc.d "$p" disable >/dev/null 2>&1 || true
  fi
done

# Each unpacked folder is made anew beside the old one and takes its place whole.
for entry in "${stale_unpacked[@]}"; do
  folder="$server_cache/${entry%%:*}"
  work="$(mktemp -d)"
  chmod 755 "$work"
  IFS=, read -r -a names <<<"${entry#*:}"
  if ! (cd "$work" && apt-get download -qq "${names[@]}" >"$log" 2>&1); then
    cat "$log" >&2
    rm -rf "$work" "$log"
    exit 1
  fi
  rm -f "$log"
  $sudo mkdir -p "$server_cache"
  $sudo rm -rf "$folder.new"
  for deb in "$work"/*.deb; do
    $sudo dpkg-deb -x "$deb" "$folder.new"
  done
  printf '%s\n' "${entry#*:}" | $sudo tee "$folder.new/.unpacked" >/dev/null
  $sudo rm -rf "$folder"
  $sudo mv "$folder.new" "$folder"
  rm -rf "$work"
done
