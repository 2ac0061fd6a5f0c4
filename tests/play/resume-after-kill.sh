#!/usr/bin/env bash
# A device whose process is killed (SIGKILL) resumes on its virtual clock:
# the first process registers, saves a day after its start (2090-01-01) and is
# killed while it plays on; the second (--resume) must find the clock where
# the last save left it, not at the real time of the kill.
#
#   resume-after-kill.sh BIN_DIR TESTS_DIR OUT_DIR
set -euo pipefail
bin=$1 tests=$2 out=$3
rm -rf "$out"
mkdir -p "$out"

"$bin/tarvel-play" --out "$out" --start 2090-01-01T00:00:00Z \
  --script "$tests/kill-1.json" > "$out/first.log" 2>&1 &
first=$!
for _ in $(seq 1 600); do
  grep -q "Played on until killed" "$out/first.log" && break
  if ! kill -0 "$first" 2>/dev/null; then
    echo "the first process ended before it could be killed:" >&2
    cat "$out/first.log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -q "Played on until killed" "$out/first.log" || { echo "the first process never saved" >&2; exit 1; }
sleep 1
kill -KILL "$first"
wait "$first" 2>/dev/null || true

"$bin/tarvel-play" --out "$out" --resume --script "$tests/resume-2.json" | tee "$out/second.log"
grep -q "the clock starts at 2090-01-02" "$out/second.log" ||
  { echo "the resumed clock did not start at the last save (2090-01-02)" >&2; exit 1; }
