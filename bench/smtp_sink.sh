# Shared by the sending benchmarks (sourced): a private work folder with its
# own XDG folders, removed on exit, and the recording SMTP server of the
# tests (python3-aiosmtpd) started and stopped around each sender.
#   WORK_PREFIX   the work folder's name prefix; PYTHON the interpreter
WORK=$(mktemp -d "/tmp/${WORK_PREFIX:-vr-bench}-XXXXXX")
export XDG_RUNTIME_DIR="$WORK/runtime"
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
mkdir -m 700 "$XDG_RUNTIME_DIR"
SINK_PID=
cleanup() {
  if [ -n "$SINK_PID" ]; then
    kill "$SINK_PID" 2>/dev/null || true
    wait "$SINK_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The server; its port comes on its first output line.
start_sink() {
  local out=$1
  mkdir -p "$out"
  "$PYTHON" tests/support/smtp_sink.py --out "$out" > "$WORK/sink.port" 2> "$WORK/sink.log" &
  SINK_PID=$!
  for _ in $(seq 100); do
    grep -q READY "$WORK/sink.port" 2>/dev/null && break
    sleep 0.1
  done
  PORT=$(awk '/READY/ {print $2}' "$WORK/sink.port")
  [ -n "$PORT" ] || { echo "the SMTP server did not start" >&2; cat "$WORK/sink.log" >&2; exit 1; }
}
stop_sink() {
  kill "$SINK_PID" 2>/dev/null || true
  wait "$SINK_PID" 2>/dev/null || true
  SINK_PID=
}
received() { find "$1" -name '*.json' | wc -l; }
