#!/usr/bin/env bash
# Plays a scenario on the device the first day left: the player file, the
# cached content and the server's data of that run are copied into a fresh
# output folder, and tarvel-play resumes there, so the day's own folders stay
# as they are.
#
#   resume-after-first-day.sh TARVEL_PLAY FIRST_DAY_OUT SCENARIO OUT_DIR
set -euo pipefail
play=$1 first=$2 scenario=$3 out=$4

for d in client server-data; do
  if [ ! -d "$first/$d" ]; then
    echo "no $first/$d: play the first day first" >&2
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out"
cp -a "$first/client" "$first/server-data" "$out/"
exec "$play" --out "$out" --resume --script "$scenario"
