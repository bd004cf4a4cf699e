#!/usr/bin/env bash
# Retrieval over IMAP beside retrieval over POP3, from the same server.
#
# Starts a private dovecot on 127.0.0.1 (POP3 and IMAP, plain connections),
# fills the mailbox with MESSAGES messages of about 10 KB and times a hidden
# IMAP retrieval pass of the program into the Inbox of a new database (the
# messages stay on the server); then empties and fills the mailbox again and
# times a hidden POP3 pass into another new database. Prints both times and
# the ratio (IMAP / POP3; the target is 1.0 or less).
#
#   bench/imap_vs_pop3.sh            (BUILD_DIR=build-imap-bench, MESSAGES=1000, NO_BUILD=)
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
BUILD_DIR=${BUILD_DIR:-build-imap-bench}
. bench/dovecot_bench.sh

for tool in "$DOVECOT" openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# NO_BUILD=1 uses the helpers already built in BUILD_DIR.
if [ -z "${NO_BUILD:-}" ]; then
  echo "Building the retrieval helpers in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON -DVR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$BUILD_DIR" --target pop3_retrieve_bench imap_retrieve_bench >/dev/null
fi

start_bench_dovecot imap-bench pop3 imap

# MESSAGES messages of about 10 KB each, straight into the maildir.
fill_mailbox() {
  python3 - "$MAILDIR" "$MESSAGES" "$1" <<'PY'
import os, sys
maildir, count, batch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
line = "The quick brown fox jumps over the lazy dog while the retrieval runs fast.\n"
body = line * (10000 // len(line))
for n in range(1, count + 1):
    # New file names for each batch: the server remembers the old ones.
    name = "%d.M%06dP%d.bench" % (1700000000 + n, n, batch)
    text = ("From: Customer %d <customer%d@example.com>\nTo: help@shop.example\n"
            "Subject: Question number %d\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n"
            "Message-ID: <bench-%d@example.com>\nMIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=us-ascii\n\n%s") % (n, n, n, n, body)
    tmp = os.path.join(maildir, "tmp", name)
    with open(tmp, "w") as f:
        f.write(text)
    os.rename(tmp, os.path.join(maildir, "new", name))
PY
  chown -R "$MAIL_UID:$MAIL_GID" "$MAILDIR"
}

# ---- IMAP ----
fill_mailbox 1
echo "Mailbox: $(mailbox_count) messages of about $(( $(du -sb "$MAILDIR/new" | cut -f1) / MESSAGES / 1024 )) KB"
start=$(now)
RESULT=$("$BUILD_DIR/bench/imap_retrieve_bench" "$IMAP_PORT" alice secret "$WORK/db-imap")
end=$(now)
IMAP=$(python3 -c "print('%.3f' % ($end - $start))")
echo "IMAP: $RESULT (wall $IMAP s); left on the server: $(mailbox_count)"

# ---- POP3 ----
find "$MAILDIR/new" "$MAILDIR/cur" -type f -delete
fill_mailbox 2
start=$(now)
RESULT=$("$BUILD_DIR/bench/pop3_retrieve_bench" "$POP3_PORT" alice secret "$WORK/db-pop3")
end=$(now)
POP3=$(python3 -c "print('%.3f' % ($end - $start))")
echo "POP3: $RESULT (wall $POP3 s); left on the server: $(mailbox_count)"

RATIO=$(python3 -c "print('%.2f' % ($IMAP / $POP3))")
echo "ratio (IMAP / POP3): $RATIO (target: 1.00 or less)"
