# Sourced by the plays against a tarvel-server started by hand: a test CA and
# an owner-only API key file in OUT, the server on a free loopback port with
# the given extra flags, stopped when the script ends.
#   start_server BIN_DIR CONTENT_DIR OUT_DIR [SERVER_FLAG...]
# sets `server` (its process id) and `port`.
start_server() {
  local bin=$1 content=$2 out=$3
  shift 3
  "$bin/tarvel-server" --make-test-ca "$out/ca" >/dev/null
  (umask 077 && od -An -N24 -tx1 /dev/urandom | tr -d ' \n' > "$out/api-key" && echo >> "$out/api-key")
  "$bin/tarvel-server" --port 0 --data "$out/server-data" --content "$content" \
    --cert "$out/ca/server.pem" --key "$out/ca/server-key.pem" \
    --api-key-file "$out/api-key" "$@" > "$out/server.log" 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
  port=
  for _ in $(seq 1 300); do
    port=$(sed -n 's/^port \([0-9][0-9]*\)$/\1/p' "$out/server.log")
    [ -n "$port" ] && return 0
    if ! kill -0 "$server" 2>/dev/null; then
      echo "tarvel-server did not start:" >&2
      cat "$out/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "tarvel-server named no port within 30 s" >&2
  exit 1
}
