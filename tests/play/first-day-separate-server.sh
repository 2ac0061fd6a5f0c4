#!/usr/bin/env bash
# The first day against tarvel-server started as a process of its own, as the
# README starts it by hand: a test CA, an owner-only API key file, a free port;
# then tarvel-play --server --ca --api-key-file, and the server stopped.
#
#   first-day-separate-server.sh BIN_DIR CONTENT_DIR SCENARIO OUT_DIR
#
# Both clocks start at the driver's fixed start (2026-01-01 00:00 UTC), the
# server's running on in real time from there (--start), so that the day
# never meets the daily boundary (18:00 UTC) whatever the hour. The server
# draws from the operating system's random source, as when started by hand.
set -euo pipefail
bin=$1 content=$2 scenario=$3 out=$4
start=2026-01-01T00:00:00Z
day_seconds=${PLAY_DAY_SECONDS:-5400}

rm -rf "$out"
mkdir -p "$out"
. "$(dirname "$0")/hand-started-server.sh"
# The client's clock runs the day's game time in seconds of real time, so the
# server accepts stamps that far ahead of its own clock (a device's clock
# runs with the server's).
start_server "$bin" "$content" "$out" --start "$start" \
  --max-clock-ahead $(( day_seconds + 600 ))

"$bin/tarvel-play" --server "https://127.0.0.1:$port" --ca "$out/ca/ca.pem" \
  --api-key-file "$out/api-key" --start "$start" --script "$scenario" --out "$out/play"
