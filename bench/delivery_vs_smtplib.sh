#!/usr/bin/env bash
# Direct delivery beside the SMTP road and Python's smtplib, in one run.
#
# Starts the recording SMTP server of the tests (python3-aiosmtpd) on
# 127.0.0.1 and sends one reply of about 10 KB to RECIPIENTS recipients,
# a message of its own to each:
#   - the built-in mail server over CONNECTIONS parallel connections, each
#     recipient's exchanger found through a DNS server on a loopback port;
#   - the SMTP road: the program's automated sending of the same number of
#     queued replies through its SMTP account (one connection, each message
#     filed in the History of a new database);
#   - smtplib sending the same bytes over CONNECTIONS connections in threads.
# Prints the messages per second of each and the ratios.
#
#   bench/delivery_vs_smtplib.sh     (BUILD_DIR=build-bench, RECIPIENTS=1000,
#                                     CONNECTIONS=4; NO_BUILD=1 uses the
#                                     helpers as built)
set -euo pipefail
cd "$(dirname "$0")/.."

RECIPIENTS=${RECIPIENTS:-1000}
CONNECTIONS=${CONNECTIONS:-4}
BUILD_DIR=${BUILD_DIR:-build-bench}
PYTHON=${PYTHON:-/usr/bin/python3}

"$PYTHON" -c 'import aiosmtpd' 2>/dev/null || { echo "missing: python3-aiosmtpd" >&2; exit 2; }

if [ -z "${NO_BUILD:-}" ]; then
  echo "Building the sending helpers in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target delivery_send_bench smtp_send_bench >/dev/null
fi

WORK_PREFIX=vr-delivery-bench
source bench/smtp_sink.sh
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

start_sink "$WORK/received-delivery"
echo "Direct delivery to $RECIPIENTS recipients over $CONNECTIONS connections ..."
DELIVERY=$("$BUILD_DIR/bench/delivery_send_bench" "$PORT" "$RECIPIENTS" "$CONNECTIONS" "$WORK/reply.eml")
DELIVERY_SECONDS=$(field seconds "$DELIVERY")
DELIVERY_RECEIVED=$(received "$WORK/received-delivery")
stop_sink

start_sink "$WORK/received-road"
echo "The SMTP road with $RECIPIENTS queued replies ..."
mkdir -p "$WORK/db"
ROAD=$("$BUILD_DIR/bench/smtp_send_bench" "$PORT" "$RECIPIENTS" "$WORK/db" "$WORK/road-messages" 0)
ROAD_SECONDS=$(field seconds "$ROAD")
ROAD_RECEIVED=$(received "$WORK/received-road")
stop_sink

start_sink "$WORK/received-smtplib"
echo "smtplib over $CONNECTIONS connections ..."
SMTPLIB_SECONDS=$("$PYTHON" - "$PORT" "$WORK/reply.eml" "$RECIPIENTS" "$CONNECTIONS" <<'PY'
import smtplib, sys, threading, time
port, name, count, connections = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(name, "rb") as f:
    data = f.read()
recipients = ["customer%d@domain%d.example" % (i, i % 50) for i in range(count)]
def worker(part):
    with smtplib.SMTP("127.0.0.1", port) as s:
        for r in part:
            s.sendmail("ann@shop.example", [r], data)
start = time.perf_counter()
threads = [threading.Thread(target=worker, args=(recipients[k::connections],)) for k in range(connections)]
for t in threads: t.start()
for t in threads: t.join()
print("%.3f" % (time.perf_counter() - start))
PY
)
SMTPLIB_RECEIVED=$(received "$WORK/received-smtplib")
stop_sink

"$PYTHON" - "$RECIPIENTS" "$DELIVERY_SECONDS" "$ROAD_SECONDS" "$SMTPLIB_SECONDS" <<'PY'
import sys
n = int(sys.argv[1]); d, r, p = (float(x) for x in sys.argv[2:5])
print()
print("direct delivery: %6.2f s  %7.1f messages/s" % (d, n / d))
print("SMTP road:       %6.2f s  %7.1f messages/s" % (r, n / r))
print("smtplib:         %6.2f s  %7.1f messages/s" % (p, n / p))
print("delivery / SMTP road time: %.2fx   delivery / smtplib time: %.2fx" % (d / r, d / p))
PY
echo "received: delivery $DELIVERY_RECEIVED, SMTP road $ROAD_RECEIVED, smtplib $SMTPLIB_RECEIVED (of $RECIPIENTS each)"
[ "$DELIVERY_RECEIVED" -eq "$RECIPIENTS" ] && [ "$ROAD_RECEIVED" -eq "$RECIPIENTS" ] && [ "$SMTPLIB_RECEIVED" -eq "$RECIPIENTS" ]
