#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Skiffline need.
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libcurl4-openssl-dev libssl-dev libicu-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev
  nginx vsftpd python3-pyftpdlib openssl ca-certificates curl
  openssh-server openssh-client
  xvfb xauth fonts-liberation xdg-utils
  clang libclang-rt-14-dev time
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
else
  sudo=""
fi

echo "Installing: ${missing[*]}"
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

export DEBIAN_FRONTEND=noninteractive
log="$(mktemp)"
if ! { $sudo apt-get update -qq && \
       $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  exit 1
fi
rm -f "$log"
