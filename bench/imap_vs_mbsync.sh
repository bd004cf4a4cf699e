#!/usr/bin/env bash
# IMAP retrieval speed beside mbsync's.
#
# Starts a private dovecot on 127.0.0.1 (IMAP, plain connection) and, before
# each timed run, lays the mailbox anew with the same MESSAGES messages of
# about 10 KB (bench/make_mailbox.py: 60 % multipart/alternative, 25 %
# multipart/mixed with a small PNG or PDF, 15 % plain text; RFC 2047 names,
# quoted-printable bodies), so that every run meets a mailbox the server has
# not indexed yet. Then, alternately for ROUNDS rounds:
#   - a hidden IMAP retrieval pass of the program into the Inbox of a new
#     database (the messages stay on the server);
#   - mbsync, with its default syncing (Sync All, no expunge), pulling the
#     mailbox into a new, empty Maildir; its Maildir must then hold every
#     message.
# Prints both times of each round and the median of the ratios
# (program / mbsync). The program's time is its pass, from connecting to
# LOGOUT (the helper opens the database before); mbsync's is its whole
# process. Both are printed for the program.
#
#   bench/imap_vs_mbsync.sh      (BUILD_DIR=build-bench, MESSAGES=1000, ROUNDS=3; NO_BUILD=1 uses the helper as built)
#
# mbsync (package isync) is installed with apt-get when it is missing and
# this runs as root; otherwise the script says what is missing and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
ROUNDS=${ROUNDS:-3}
BUILD_DIR=${BUILD_DIR:-build-bench}
PYTHON=${PYTHON:-/usr/bin/python3}
. bench/dovecot_bench.sh

bench_needs mbsync isync
bench_build imap_retrieve_bench
HELPER="$BUILD_DIR/bench/imap_retrieve_bench"

start_bench_dovecot imap-mbsync-bench imap
PORT=$IMAP_PORT

# The server's mailbox laid anew (its index too) with the same messages.
fill_mailbox() {
  rm -rf "$MAILDIR"
  mkdir -p "$MAILDIR"/{cur,new,tmp}
  "$PYTHON" bench/make_mailbox.py "$MAILDIR" "$MESSAGES" 1
  chown -R "$MAIL_UID:$MAIL_GID" "$WORK/mail"
}

# mbsync's configuration: one account, the server's INBOX into a local
# Maildir; every setting not named here is mbsync's default. Its state
# goes where it goes by default, under HOME, here the private folder.
if mbsync --version | grep -Eq 'isync 1\.[0-4]\.'; then TLS_KEY=SSLType; else TLS_KEY=TLSType; fi
LOCAL="$WORK/local"
cat > "$WORK/mbsyncrc" <<EOF
IMAPAccount bench
Host 127.0.0.1
Port $PORT
User alice
Pass secret
$TLS_KEY None

IMAPStore bench-remote
Account bench

MaildirStore bench-local
Path $LOCAL/
Inbox $LOCAL/INBOX

Channel bench
Far :bench-remote:
Near :bench-local:
EOF
chmod 600 "$WORK/mbsyncrc"

seconds() { "$PYTHON" -c "print('%.3f' % ($2 - $1))"; }
OURS_ALL=()
THEIRS_ALL=()
RATIOS=()

fill_mailbox
echo "Mailbox: $(mailbox_count) messages of about $(( $(du -sb "$MAILDIR/new" | cut -f1) / MESSAGES / 1024 )) KB"

for round in $(seq 1 "$ROUNDS"); do
  # ---- the program ----
  fill_mailbox
  rm -rf "$WORK/db"
  start=$(now)
  RESULT=$("$HELPER" "$PORT" alice secret "$WORK/db")
  end=$(now)
  STORED=$(sed -n 's/.*stored=\([0-9]*\).*/\1/p' <<<"$RESULT")
  OURS=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$RESULT")
  # A new database starts with its welcome message.
  [ "$STORED" = "$((MESSAGES + 1))" ] || { echo "the program's Inbox holds $STORED records for $MESSAGES messages" >&2; exit 1; }
  echo "round $round  Vandor Relay: $RESULT (process $(seconds "$start" "$end") s)"

  # ---- mbsync ----
  fill_mailbox
  rm -rf "$LOCAL" "$WORK/.mbsync"
  mkdir -p "$LOCAL/INBOX"/{cur,new,tmp}
  start=$(now)
  HOME="$WORK" mbsync -q -c "$WORK/mbsyncrc" bench > "$WORK/mbsync.log" 2>&1 || { tail -15 "$WORK/mbsync.log" >&2; exit 1; }
  end=$(now)
  THEIRS=$(seconds "$start" "$end")
  SYNCED=$(find "$LOCAL/INBOX/new" "$LOCAL/INBOX/cur" -type f | wc -l)
  [ "$SYNCED" = "$MESSAGES" ] || { echo "mbsync's Maildir holds $SYNCED of $MESSAGES messages" >&2; exit 1; }
  echo "round $round  mbsync: synced=$SYNCED seconds=$THEIRS"

  OURS_ALL+=("$OURS")
  THEIRS_ALL+=("$THEIRS")
  RATIOS+=("$("$PYTHON" -c "print('%.2f' % ($OURS / $THEIRS))")")
done

echo "Vandor Relay: ${OURS_ALL[*]} s; mbsync: ${THEIRS_ALL[*]} s; ratios: ${RATIOS[*]}"
MEDIAN=$("$PYTHON" -c "import statistics, sys; print('%.2f' % statistics.median(map(float, sys.argv[1:])))" "${RATIOS[@]}")
echo "median ratio (Vandor Relay / mbsync): $MEDIAN (goal: 1.2 or less); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
