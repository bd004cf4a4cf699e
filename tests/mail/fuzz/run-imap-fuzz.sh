#!/usr/bin/env bash
# Builds the IMAP response reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) and runs it:
# run-imap-fuzz.sh OUT_DIR [SECONDS] [extra libFuzzer options].
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../../../src" && pwd)"
out="$(mkdir -p "${1:?output directory}" && cd "$1" && pwd)"
seconds="${2:-600}"
shift 2 || true
mkdir -p "$out/corpus"
flags=(-g -O1 -std=c++17 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DQT_NO_KEYWORDS -I"$src" $(pkg-config --cflags Qt6Core))
clang++ "${flags[@]}" "$src/platform/ImapResponse.cpp" "$here/ImapResponseFuzz.cc" \
  $(pkg-config --libs Qt6Core) -o "$out/imap-response-fuzz"
# Seeds: a few responses of each kind.
printf '\x07* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n' > "$out/corpus/greeting"
printf '\x03* 1 FETCH (UID 5 FLAGS (\\Seen) BODY[] {5}\r\nabcde BODY[HEADER.FIELDS (MESSAGE-ID)] NIL)\r\nV1 OK done\r\n' > "$out/corpus/fetch"
printf '\x01* LIST (\\HasNoChildren \\Sent) "/" "Sent &AMQ-"\r\n+ go\r\n* BYE x\r\n' > "$out/corpus/list"
"$out/imap-response-fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 "$@" "$out/corpus"
