# Shared by the retrieval benchmarks (source it, do not run it): a private
# dovecot on 127.0.0.1 with its own configuration, one passwd-file user
# "alice" (password "secret") and a maildir in a temporary folder that is
# removed on exit.
#
#   start_bench_dovecot NAME PROTOCOL...   (pop3, imap)
#
# sets WORK (the temporary folder), MAILDIR, MAIL_UID, MAIL_GID and, for each
# protocol asked, POP3_PORT or IMAP_PORT (plain connections), and returns once
# every asked port takes connections. mailbox_count and now help the timing.

DOVECOT=${DOVECOT:-/usr/sbin/dovecot}
DOVECOT_PID=

# bench_needs PEER PACKAGE: installs PACKAGE with apt-get when the peer's
# command is missing and this runs as root, then stops with what is missing
# unless dovecot, openssl, python3 and the peer are all there.
bench_needs() {
  local peer=$1 package=$2 tool
  if ! command -v "$peer" >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing $package ..."
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$package" >/dev/null
  fi
  for tool in "$DOVECOT" openssl "${PYTHON:-python3}" "$peer"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
  done
}

# bench_build TARGET...: builds the helpers in BUILD_DIR (Release, benchmarks
# on), unless NO_BUILD is set.
bench_build() {
  [ -z "${NO_BUILD:-}" ] || return 0
  echo "Building $* in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target "$@" >/dev/null
}

bench_cleanup() {
  if [ -n "$DOVECOT_PID" ]; then
    kill "$DOVECOT_PID" 2>/dev/null || true
    wait "$DOVECOT_PID" 2>/dev/null || true
  fi
  [ -z "${WORK:-}" ] || rm -rf "$WORK"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# The login service of one protocol, listening on Port without TLS.
login_service() {
  local protocol=$1 port=$2
  cat <<EOF
service $protocol-login {
  inet_listener $protocol {
    port = $port
  }
  inet_listener ${protocol}s {
    port = 0
  }
}
EOF
}

start_bench_dovecot() {
  local name=$1
  shift
  local protocols="$*"
  WORK=$(mktemp -d "/tmp/vr-$name-XXXXXX")
  trap bench_cleanup EXIT
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  chmod 755 "$WORK"

  local mail_user=dovecot login_user=dovenull
  id "$mail_user" >/dev/null 2>&1 || mail_user=nobody
  id "$login_user" >/dev/null 2>&1 || login_user=nobody
  MAIL_UID=$(id -u "$mail_user")
  MAIL_GID=$(id -g "$mail_user")
  local mail_group
  mail_group=$(id -gn "$mail_user")
  MAILDIR="$WORK/mail/alice/Maildir"
  mkdir -p "$MAILDIR"/{cur,new,tmp} "$WORK/run" "$WORK/state"
  chown -R "$MAIL_UID:$MAIL_GID" "$WORK/mail"
  echo "alice:{PLAIN}secret:$MAIL_UID:$MAIL_GID::$WORK/mail/alice" > "$WORK/passwd"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$WORK/key.pem" \
    -out "$WORK/cert.pem" -days 1 -subj /CN=localhost 2>/dev/null

  local services="" ports="" protocol port
  for protocol in $protocols; do
    port=$(free_port)
    case $protocol in
      pop3) POP3_PORT=$port ;;
      imap) IMAP_PORT=$port ;;
    esac
    services+=$(login_service "$protocol" "$port")$'\n'
    ports+=" $port"
  done

  cat > "$WORK/dovecot.conf" <<EOF
base_dir = $WORK/run
state_dir = $WORK/state
log_path = $WORK/dovecot.log
protocols = $protocols
listen = 127.0.0.1
default_internal_user = $mail_user
default_internal_group = $mail_group
default_login_user = $login_user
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
${services}service anvil {
  chroot =
}
EOF
  "$DOVECOT" -F -c "$WORK/dovecot.conf" &
  DOVECOT_PID=$!
  local ready
  for _ in $(seq 1 100); do
    ready=1
    for port in $ports; do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { ready=; break; }
    done
    [ -n "$ready" ] && break
    sleep 0.1
  done
}

mailbox_count() { find "$MAILDIR/new" "$MAILDIR/cur" -type f | wc -l; }
now() { date +%s.%N; }
