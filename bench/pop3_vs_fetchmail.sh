#!/usr/bin/env bash
# Retrieval speed beside fetchmail's.
#
# Starts a private dovecot on 127.0.0.1 (its own configuration, a
# passwd-file user, a maildir in a temporary folder) and fills the mailbox
# with MESSAGES realistic messages of about 10 KB (bench/make_mailbox.py:
# 60 % multipart/alternative, 25 % multipart/mixed with a small PNG or PDF,
# 15 % plain text; RFC 2047 names, quoted-printable bodies). It times a
# hidden retrieval pass of the program into the Inbox of a new database,
# then fills the mailbox again with the same messages and times fetchmail
# fetching them from the same server into one BSMTP file. Both delete what
# they fetched. Prints both times and the ratio (program / fetchmail).
#
#   bench/pop3_vs_fetchmail.sh            (BUILD_DIR=build-bench, MESSAGES=1000; NO_BUILD=1 uses the helper as built)
#
# fetchmail is installed with apt-get when it is missing and this runs as
# root; otherwise the script says what is missing and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
BUILD_DIR=${BUILD_DIR:-build-bench}
PYTHON=${PYTHON:-/usr/bin/python3}
. bench/dovecot_bench.sh

bench_needs fetchmail fetchmail
bench_build pop3_retrieve_bench
HELPER="$BUILD_DIR/bench/pop3_retrieve_bench"

start_bench_dovecot pop3-bench pop3
PORT=$POP3_PORT

# The same MESSAGES messages each time, straight into the maildir.
fill_mailbox() {
  "$PYTHON" bench/make_mailbox.py "$MAILDIR" "$MESSAGES" "$1"
  chown -R "$MAIL_UID:$MAIL_GID" "$MAILDIR"
}

# ---- the program ----
fill_mailbox 1
echo "Mailbox: $(mailbox_count) messages of about $(( $(du -sb "$MAILDIR/new" | cut -f1) / MESSAGES / 1024 )) KB"
start=$(now)
RESULT=$("$HELPER" "$PORT" alice secret "$WORK/db")
end=$(now)
WALL=$(python3 -c "print('%.3f' % ($end - $start))")
# The pass itself, from connecting to QUIT (the helper opens the database first).
OURS=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$RESULT")
echo "Vandor Relay: $RESULT (process $WALL s); left on the server: $(mailbox_count)"

# ---- fetchmail ----
fill_mailbox 2
BSMTP="$WORK/fetched.bsmtp"
cat > "$WORK/fetchmailrc" <<EOF
set no bouncemail
set no syslog
poll 127.0.0.1 service $PORT protocol pop3 auth password
  user "alice" there with password "secret" is "root" here
  sslproto ''
  no rewrite
  fetchall
  bsmtp "$BSMTP"
EOF
chmod 600 "$WORK/fetchmailrc"
start=$(now)
FETCHMAILHOME="$WORK" fetchmail -f "$WORK/fetchmailrc" --nodetach > "$WORK/fetchmail.log" 2>&1 || { tail -15 "$WORK/fetchmail.log" >&2; }
end=$(now)
THEIRS=$(python3 -c "print('%.3f' % ($end - $start))")
FETCHED=$(grep -c '^DATA' "$BSMTP" || true)
echo "fetchmail: fetched=$FETCHED seconds=$THEIRS; left on the server: $(mailbox_count)"

RATIO=$(python3 -c "print('%.2f' % ($OURS / $THEIRS))")
echo "ratio (Vandor Relay / fetchmail): $RATIO (goal: 1.0 or less)"
