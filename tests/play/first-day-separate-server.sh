#!/usr/bin/env bash
# The first day against tarvel-server started as a process of its own, as the
# README starts it by hand: a test CA, an owner-only API key file, a free port;
# then tarvel-play --server --ca --api-key-file, and the server stopped.
#
#   first-day-separate-server.sh BIN_DIR CONTENT_DIR SCENARIO OUT_DIR
#
# That server keeps real time, and the client sends the player back to the
# title at the day's boundary (18:00 UTC): a day that would reach it is
# skipped (exit 77) rather than played into it.
set -euo pipefail
bin=$1 content=$2 scenario=$3 out=$4
day_seconds=${PLAY_DAY_SECONDS:-5400}

now=$(date -u +%s)
until_boundary=$(( (86400 + 18 * 3600 - now % 86400) % 86400 ))
if [ "$until_boundary" -lt "$day_seconds" ]; then
  echo "skipped: the day's boundary (18:00 UTC) is $until_boundary s away, under the" \
       "$day_seconds s of game time a first day covers"
  exit 77
fi

rm -rf "$out"
mkdir -p "$out"
"$bin/tarvel-server" --make-test-ca "$out/ca" >/dev/null
(umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$out/api-key" && echo >> "$out/api-key")

# The day's paid draw expects the result of the gacha seed 1, as the play
# driver gives the stand-in server it starts itself. The client's clock runs
# the day's game time in seconds of real time, so the server accepts stamps
# that far ahead of its own clock (a device's clock runs with the server's).
"$bin/tarvel-server" --port 0 --seed 1 --data "$out/server-data" --content "$content" \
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
  --api-key-file "$out/api-key" --script "$scenario" --out "$out/play"
