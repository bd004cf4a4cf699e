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
DOVECOT=/usr/sbin/dovecot

if ! command -v fetchmail >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installing fetchmail ..."
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends fetchmail >/dev/null
fi
for tool in "$DOVECOT" fetchmail openssl "$PYTHON"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

if [ -z "${NO_BUILD:-}" ]; then
  echo "Building the retrieval helper in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target pop3_retrieve_bench >/dev/null
fi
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

# The same MESSAGES messages each time, straight into the maildir.
fill_mailbox() {
  "$PYTHON" bench/make_mailbox.py "$MAILDIR" "$MESSAGES" "$1"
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
echo "ratio (Vandor Relay / fetchmail): $RATIO (goal: 1.5 or less)"
