#!/usr/bin/env bash
# Sending speed beside msmtp's.
#
# Starts the recording SMTP server of the tests (python3-aiosmtpd) on
# 127.0.0.1, queues MESSAGES replies of about 10 KB in the Outbox of a new
# database and times one automated sending run of the program (one
# connection for the run). Then it times msmtp sending the same messages,
# written as files, to the same server, one msmtp process per message.
# Prints both times and the ratio (msmtp / program; the target is 5 or more).
#
#   bench/smtp_vs_msmtp.sh            (BUILD_DIR=build-smtp-bench, MESSAGES=1000)
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
BUILD_DIR=${BUILD_DIR:-build-smtp-bench}
PYTHON=${PYTHON:-/usr/bin/python3}

for tool in msmtp "$PYTHON"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
"$PYTHON" -c 'import aiosmtpd' 2>/dev/null || { echo "missing: python3-aiosmtpd" >&2; exit 2; }

echo "Building the sending helper in $BUILD_DIR ..."
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON -DVR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target smtp_send_bench >/dev/null
HELPER="$BUILD_DIR/bench/smtp_send_bench"

WORK=$(mktemp -d /tmp/vr-smtp-bench-XXXXXX)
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
  "$PYTHON" tests/send/smtp_sink.py --out "$out" > "$WORK/sink.port" 2> "$WORK/sink.log" &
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

start_sink "$WORK/received-program"
echo "Sending $MESSAGES messages with the program ..."
RESULT=$("$HELPER" "$PORT" "$MESSAGES" "$WORK/db" "$WORK/messages")
PROGRAM_SECONDS=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$RESULT")
PROGRAM_RECEIVED=$(received "$WORK/received-program")
stop_sink

start_sink "$WORK/received-msmtp"
echo "Sending the same $MESSAGES messages with msmtp ..."
START=$(date +%s.%N)
for f in "$WORK"/messages/*.eml; do
  msmtp -C /dev/null --host=127.0.0.1 --port="$PORT" --auth=off --tls=off \
    --from=ann@example.com -t < "$f"
done
END=$(date +%s.%N)
MSMTP_SECONDS=$("$PYTHON" -c "print(round($END - $START, 3))")
MSMTP_RECEIVED=$(received "$WORK/received-msmtp")
stop_sink

RATIO=$("$PYTHON" -c "print(round($MSMTP_SECONDS / $PROGRAM_SECONDS, 2))")
echo
echo "program: $PROGRAM_RECEIVED messages received, $PROGRAM_SECONDS s"
echo "msmtp:   $MSMTP_RECEIVED messages received, $MSMTP_SECONDS s"
echo "ratio (msmtp / program): $RATIO (target: 5 or more)"
[ "$PROGRAM_RECEIVED" -eq "$MESSAGES" ] && [ "$MSMTP_RECEIVED" -eq "$MESSAGES" ]
