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
"$bin/tarvel-server" --make-test-ca "$out/ca" >/dev/null
(umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$out/api-key" && echo >> "$out/api-key")

# The client's clock runs the day's game time in seconds of real time, so the
# server accepts stamps that far ahead of its own clock (a device's clock
# runs with the server's).
"$bin/tarvel-server" --port 0 --start "$start" --data "$out/server-data" --content "$content" \
  --max-clock-ahead $(( day_seconds + 600 )) \
  --cert "$out/ca/server.pem" --key "$out/ca/server-key.pem" \
  --api-key-file "$out/api-key" > "$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

port=
for _ in $(seq 1 300); do
  port=$(sed -n 's/^port \([0-9][0-9]*\)$/\1/p' "$out/server.log")
  [ -n "$port" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "tarvel-server did not start:" >&2
    cat "$out/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "tarvel-server named no port within 30 s" >&2
  exit 1
fi

"$bin/tarvel-play" --server "https://127.0.0.1:$port" --ca "$out/ca/ca.pem" \
  --api-key-file "$out/api-key" --start "$start" --script "$scenario" --out "$out/play"
