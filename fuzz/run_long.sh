#!/bin/sh
# Runs every fuzz target at once for a bounded time, in the background, each on a working
# corpus of its own seeded from the repository's. Logs and artifacts go to LOGS.
#   run_long.sh BUILD_DIR [SECONDS] [LOGS] [WORK]
set -eu
build=$1
seconds=${2:-660}
logs=${3:-/tmp/fuzz-logs}
work=${4:-/tmp/fuzz-work}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$logs"
for target in fuzz_url fuzz_ftp_listing fuzz_ftp_reply fuzz_ftp_session fuzz_http_response \
              fuzz_http_headers; do
    # The network targets wait on their peer part of the time: more processes keep them busy.
    case $target in
        fuzz_ftp_session|fuzz_http_response) parallel=-fork=3 ;;
        *) parallel= ;;
    esac
    mkdir -p "$work/$target"
    nohup "$build/fuzz/$target" "$work/$target" "$here/corpus/$target" \
        -dict="$here/$target.dict" -max_len=16384 -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 $parallel \
        -artifact_prefix="$logs/$target-" >"$logs/$target.log" 2>&1 &
done
