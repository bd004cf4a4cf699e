#!/usr/bin/env bash
# Retrieval speed beside fetchmail's.
#
# Starts a private dovecot on 127.0.0.1 (its own configuration, a
# passwd-file user, a maildir in a temporary folder), fills the mailbox with
# MESSAGES messages of about 10 KB, and times a hidden retrieval pass of the
# program into the Inbox of a new database. Then it fills the mailbox again
# with the same messages and times fetchmail fetching them from the same
# server into a local mbox through a small delivery script. Both empty the
# mailbox. Prints both times and the ratio (program / fetchmail; the target
# is 1.0 or less).
#
#   bench/pop3_vs_fetchmail.sh            (BUILD_DIR=build-pop3-bench, MESSAGES=1000)
set -euo pipefail
cd "$(dirname "$0")/.."

MESSAGES=${MESSAGES:-1000}
BUILD_DIR=${BUILD_DIR:-build-pop3-bench}
DOVECOT=/usr/sbin/dovecot

for tool in "$DOVECOT" fetchmail openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

echo "Building the retrieval helper in $BUILD_DIR ..."
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON -DVR_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target pop3_retrieve_bench >/dev/null
HELPER="$BUILD_DIR/bench/pop3_retrieve_bench"

WORK=$(mktemp -d /tmp/vr-pop3-bench-XXXXXX)
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
chmod 755 "$WORK"
DOVECOT_PID=
cleanup() {
  if [ -n "$DOVECOT_PID" ]; then
    kill "$DOVECOT_PID" 2>/dev/null || true
    wait "$DOVECOT_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

MAIL_USER=dovecot
id "$MAIL_USER" >/dev/null 2>&1 || MAIL_USER=nobody
LOGIN_USER=dovenull
id "$LOGIN_USER" >/dev/null 2>&1 || LOGIN_USER=nobody
MAIL_UID=$(id -u "$MAIL_USER")
MAIL_GID=$(id -g "$MAIL_USER")
MAIL_GROUP=$(id -gn "$MAIL_USER")
MAILDIR="$WORK/mail/alice/Maildir"
mkdir -p "$MAILDIR"/{cur,new,tmp} "$WORK/run" "$WORK/state"
chown -R "$MAIL_UID:$MAIL_GID" "$WORK/mail"
echo "alice:{PLAIN}secret:$MAIL_UID:$MAIL_GID::$WORK/mail/alice" > "$WORK/passwd"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$WORK/key.pem" \
  -out "$WORK/cert.pem" -days 1 -subj /CN=localhost 2>/dev/null

PORT=$(free_port)
cat > "$WORK/dovecot.conf" <<EOF
base_dir = $WORK/run
state_dir = $WORK/state
log_path = $WORK/dovecot.log
protocols = pop3
listen = 127.0.0.1
default_internal_user = $MAIL_USER
default_internal_group = $MAIL_GROUP
default_login_user = $LOGIN_USER
first_valid_uid = 1
mail_location = maildir:$WORK/mail/%u/Maildir
ssl = yes
ssl_cert = <$WORK/cert.pem
ssl_key = <$WORK/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain
passdb {
  driver = passwd-file
  args = $WORK/passwd
}
userdb {
  driver = passwd-file
  args = $WORK/passwd
}
service pop3-login {
  inet_listener pop3 {
    port = $PORT
  }
  inet_listener pop3s {
    port = 0
  }
}
service anvil {
  chroot =
}
EOF
"$DOVECOT" -F -c "$WORK/dovecot.conf" &
DOVECOT_PID=$!
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && break
  sleep 0.1
done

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
mailbox_count() { find "$MAILDIR/new" "$MAILDIR/cur" -type f | wc -l; }
now() { date +%s.%N; }

# ---- the program ----
fill_mailbox 1
echo "Mailbox: $(mailbox_count) messages of about $(( $(du -sb "$MAILDIR/new" | cut -f1) / MESSAGES / 1024 )) KB"
start=$(now)
RESULT=$("$HELPER" "$PORT" alice secret "$WORK/db")
end=$(now)
OURS=$(python3 -c "print('%.3f' % ($end - $start))")
echo "Vandor Relay: $RESULT (wall $OURS s); left on the server: $(mailbox_count)"

# ---- fetchmail ----
fill_mailbox 2
MBOX="$WORK/fetched.mbox"
cat > "$WORK/append.sh" <<EOF
#!/bin/sh
{ echo "From fetchmail@localhost Thu Jan  1 00:00:00 1970"; cat; echo; } >> "$MBOX"
EOF
chmod 755 "$WORK/append.sh"
cat > "$WORK/fetchmailrc" <<EOF
set no bouncemail
set no syslog
poll 127.0.0.1 service $PORT protocol pop3 auth password
  user "alice" there with password "secret" is "root" here
  sslproto ''
  no rewrite
  fetchall
  mda "$WORK/append.sh"
EOF
chmod 600 "$WORK/fetchmailrc"
start=$(now)
FETCHMAILHOME="$WORK" fetchmail -f "$WORK/fetchmailrc" --nodetach -v > "$WORK/fetchmail.log" 2>&1 || { tail -15 "$WORK/fetchmail.log" >&2; }
end=$(now)
THEIRS=$(python3 -c "print('%.3f' % ($end - $start))")
FETCHED=$(grep -c '^From fetchmail@localhost' "$MBOX" || true)
echo "fetchmail: fetched=$FETCHED seconds=$THEIRS; left on the server: $(mailbox_count)"

RATIO=$(python3 -c "print('%.2f' % ($OURS / $THEIRS))")
echo "ratio (Vandor Relay / fetchmail): $RATIO (target: 1.00 or less)"
