#!/usr/bin/env bash
# Starts the HTTP test servers, runs the layer benchmark against curl, stops the servers.
# Usage: run_http_bench.sh <http_layer_bench binary> <state directory>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
servers="$here/../tests/servers/http/http_servers.py"
/usr/bin/python3 "$servers" start "$2"
trap '/usr/bin/python3 "$servers" stop "$2"' EXIT
"$1" "$2"
