#!/usr/bin/env bash
# Builds one of the direct-delivery engine's libFuzzer targets with clang
# (address and undefined-behaviour sanitizers) and runs it:
# run-delivery-fuzz.sh dns|smtp OUT_DIR [SECONDS] [extra libFuzzer options].
#   dns   the DNS answer parser
#   smtp  the SMTP reply reader (lines, replies, EHLO extensions)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../../../src" && pwd)"
target="${1:?dns or smtp}"
out="$(mkdir -p "${2:?output directory}" && cd "$2" && pwd)"
seconds="${3:-600}"
shift 3 || shift $#
moc=/usr/lib/qt6/libexec/moc
flags=(-g -O1 -std=c++17 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DQT_NO_KEYWORDS -I"$src" $(pkg-config --cflags Qt6Core Qt6Network))
case "$target" in
  dns)
    "$moc" -I"$src" "$src/maildelivery/EmailDANA.h" -o "$out/moc_EmailDANA.cpp"
    sources=("$src/maildelivery/EmailDANA.cpp" "$src/maildelivery/EmailSocket.cpp" "$out/moc_EmailDANA.cpp"
             "$here/DnsAnswerFuzz.cc")
    binary="$out/dns-answer-fuzz"
    corpus="$out/dns-corpus"
    max_len=4096
    ;;
  smtp)
    "$moc" -I"$src" "$src/platform/SmtpProtocol.h" -o "$out/moc_SmtpProtocol.cpp"
    sources=("$src/platform/SmtpProtocol.cpp" "$src/platform/TlsTrust.cpp" "$out/moc_SmtpProtocol.cpp"
             "$here/SmtpReplyFuzz.cc")
    binary="$out/smtp-reply-fuzz"
    corpus="$out/smtp-corpus"
    max_len=8192
    ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac
clang++ "${flags[@]}" "${sources[@]}" $(pkg-config --libs Qt6Core Qt6Network) -o "$binary"
mkdir -p "$corpus"
if [ "$target" = dns ]; then
  # An MX answer with two exchangers, the second name compressed, and an A
  # record in the additional section; a pointer loop; a truncated answer.
  printf '\x12\x34\x81\x80\x00\x01\x00\x02\x00\x00\x00\x01\x07example\x03com\x00\x00\x0f\x00\x01\xc0\x0c\x00\x0f\x00\x01\x00\x00\x0e\x10\x00\x09\x00\x0a\x04mail\xc0\x0c\xc0\x0c\x00\x0f\x00\x01\x00\x00\x0e\x10\x00\x08\x00\x14\x03mx2\xc0\x0c\xc0\x2b\x00\x01\x00\x01\x00\x00\x0e\x10\x00\x04\x7f\x00\x00\x02' > "$corpus/seed-mx"
  printf '\x00\x01\x81\x80\x00\x01\x00\x01\x00\x00\x00\x00\xc0\x0c\x00\x0f\x00\x01\xc0\x0c\x00\x0f\x00\x01\x00\x00\x00\x01\x00\x04\x00\x01\xc0\x12' > "$corpus/seed-loop"
  printf '\x00\x02\x81\x83\x00\x01\x00\x00\x00\x00\x00\x00\x03bad\x00\x00\x0f' > "$corpus/seed-short"
else
  printf '\x05220 mx.example ESMTP ready\r\n250-mx.example hello\r\n250-SIZE 1000000\r\n250-AUTH=LOGIN PLAIN\r\n250-AUTH CRAM-MD5 PLAIN\r\n250 STARTTLS\r\n' > "$corpus/seed-ehlo"
  printf '\x0c334 PDEyMzQ1QGV4YW1wbGU+\r\n235 ok\r\n550-5.1.1 no\n550 such user\r\n' > "$corpus/seed-auth"
  printf '\x01421\r\n2x0 bad\r\n250\r\n' > "$corpus/seed-short"
fi
[ -d "$here/seeds-$target" ] && cp -n "$here/seeds-$target"/* "$corpus/" 2>/dev/null || true
exec "$binary" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 "$@"
