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
. "$(dirname "$0")/hand-started-server.sh"
start_server "$bin" "$content" "$out" --seed 1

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
