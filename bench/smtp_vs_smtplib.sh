#!/usr/bin/env bash
# Sending speed beside Python's smtplib.
#
# Starts the recording SMTP server of the tests (python3-aiosmtpd) on
# 127.0.0.1, queues MESSAGES replies of about 10 KB in the Outbox of a
# database whose History holds HISTORY records of about 2 KB (built once in
# $BUILD_DIR/bench/bench-data and copied for each run), and times one
# automated sending run of the program: one connection for the run, each
# message noted in the sent list before it is sent, then filed in the History
# and taken out of the Outbox, in commits of up to 50 messages or half a
# second. Then it times smtplib sending the same messages, as the program
# composed them, to the same server over one connection. Prints both times
# and the ratio (program / smtplib).
#
#   bench/smtp_vs_smtplib.sh        (BUILD_DIR=build-bench, MESSAGES=1000, HISTORY=100000;
#                                    NO_BUILD=1 uses the helper as built)
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
HISTORY=${HISTORY:-100000}
BUILD_DIR=${BUILD_DIR:-build-bench}
PYTHON=${PYTHON:-/usr/bin/python3}

"$PYTHON" -c 'import aiosmtpd' 2>/dev/null || { echo "missing: python3-aiosmtpd" >&2; exit 2; }

if [ -z "${NO_BUILD:-}" ]; then
  echo "Building the sending helper in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target smtp_send_bench >/dev/null
fi
HELPER="$BUILD_DIR/bench/smtp_send_bench"

WORK_PREFIX=vr-smtp-bench
source bench/smtp_sink.sh

# The database with its History, built once.
TEMPLATE="$BUILD_DIR/bench/bench-data/send-history-$HISTORY"
if [ ! -f "$TEMPLATE/vdr_data.db" ]; then
  echo "Building a database with $HISTORY History records in $TEMPLATE ..."
  rm -rf "$TEMPLATE"
  mkdir -p "$TEMPLATE"
  start_sink "$WORK/received-template"
  "$HELPER" "$PORT" 0 "$TEMPLATE" "$WORK/template-messages" "$HISTORY" >/dev/null
  stop_sink
fi
mkdir -p "$WORK/db"
cp "$TEMPLATE/vdr_data.db" "$WORK/db/"

start_sink "$WORK/received-program"
echo "Sending $MESSAGES messages with the program ..."
RESULT=$("$HELPER" "$PORT" "$MESSAGES" "$WORK/db" "$WORK/messages" "$HISTORY")
PROGRAM_SECONDS=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$RESULT")
PROGRAM_RECEIVED=$(received "$WORK/received-program")
stop_sink

start_sink "$WORK/received-smtplib"
echo "Sending the same $MESSAGES messages with smtplib ..."
SMTPLIB_SECONDS=$("$PYTHON" - "$PORT" "$WORK/messages" <<'PY'
import email.parser, email.policy, email.utils, glob, smtplib, sys, time
port, folder = int(sys.argv[1]), sys.argv[2]
files = sorted(glob.glob(folder + "/*.eml"))
start = time.perf_counter()
with smtplib.SMTP("127.0.0.1", port) as s:
    for name in files:
        with open(name, "rb") as f:
            data = f.read()
        headers = email.parser.BytesHeaderParser(policy=email.policy.compat32).parsebytes(data)
        rcpts = [a for _, a in email.utils.getaddresses(headers.get_all("To", []) + headers.get_all("Cc", []))]
        s.sendmail(email.utils.parseaddr(headers["From"])[1], rcpts, data)
print("%.3f" % (time.perf_counter() - start))
PY
)
SMTPLIB_RECEIVED=$(received "$WORK/received-smtplib")
stop_sink

RATIO=$("$PYTHON" -c "print(round($PROGRAM_SECONDS / $SMTPLIB_SECONDS, 2))")
echo
echo "History: $HISTORY records"
echo "program: $PROGRAM_RECEIVED messages received, $PROGRAM_SECONDS s ($RESULT)"
echo "smtplib: $SMTPLIB_RECEIVED messages received, $SMTPLIB_SECONDS s"
echo "ratio (program / smtplib): $RATIO (goal: 1.2 or less)"
[ "$PROGRAM_RECEIVED" -eq "$MESSAGES" ] && [ "$SMTPLIB_RECEIVED" -eq "$MESSAGES" ]
