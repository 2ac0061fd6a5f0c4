#!/usr/bin/env bash
# Two devices meeting on one tarvel-server started by hand: each device is a
# tarvel-play process of its own with its own client folder, played in turns.
#   1. the first device registers (player 1);
#   2. the second (player 2, wheat on sale) finds it among the likes, visits
#      its farm, likes and follows it;
#   3. the first, resumed, finds its follower in the lists, visits that farm
#      and buys from its wagon;
#   4. the second, resumed, sees the sale after its sync;
# then each session's screenshots are read as --screens reads them.
#
#   two-devices.sh BIN_DIR CONTENT_DIR SCENARIO_DIR OUT_DIR
#
# That server keeps real time, and the client sends the player back to the
# title at the day's boundary (18:00 UTC): sessions that would reach it are
# skipped (exit 77) rather than played into it.
set -euo pipefail
bin=$1 content=$2 scenarios=$3 out=$4
play_seconds=${PLAY_SECONDS:-900}

now=$(date -u +%s)
until_boundary=$(( (86400 + 18 * 3600 - now % 86400) % 86400 ))
if [ "$until_boundary" -lt "$play_seconds" ]; then
  echo "skipped: the day's boundary (18:00 UTC) is $until_boundary s away, under the" \
       "$play_seconds s the sessions may take"
  exit 77
fi

rm -rf "$out"
mkdir -p "$out"
"$bin/tarvel-server" --make-test-ca "$out/ca" >/dev/null
(umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$out/api-key" && echo >> "$out/api-key")

"$bin/tarvel-server" --port 0 --seed 1 --data "$out/server-data" --content "$content" \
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

# One session of a device: its own output folder, its client folder kept
# between its sessions.
session() {
  local device=$1 scenario=$2 run=$3
  shift 3
  echo "== $device: $scenario"
  "$bin/tarvel-play" --server "https://127.0.0.1:$port" --ca "$out/ca/ca.pem" \
    --api-key-file "$out/api-key" --client "$out/$device-client" \
    --script "$scenarios/$scenario" --out "$out/$device-$run" "$@"
}

session first first-1.json 1
session second second-1.json 1
session first first-2.json 2 --resume
session second second-2.json 2 --resume

# Each session's screenshots as a player reads them.
for run in first-1 second-1 first-2 second-2; do
  "$bin/tarvel-play" --screens "$out/$run"
done
