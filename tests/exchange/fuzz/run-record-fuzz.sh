#!/usr/bin/env bash
# Builds the record and message file readers' libFuzzer target with clang
# (address and undefined-behaviour sanitizers) against an existing build's
# vrcore, and runs it: run-record-fuzz.sh BUILD_DIR [SECONDS] [libFuzzer options].
source "$(dirname "$0")/fuzz-build.sh"
out="$build/record-fuzz"
fuzz_build "$out" record-file-fuzz "$src"/exchange/RecordFiles.cpp "$src"/exchange/MessageFile.cpp "$src"/exchange/CompoundFile.cpp \
  "$src"/platform/IniFile.cpp "$src"/platform/MimeMessage.cpp "$src"/shared/kIniFiles.cpp "$here/RecordFileFuzz.cc"
# Seeds: one file of each kind.
printf '\x00[General]\r\nResponseName=Seed\r\nPlainBody=~FILE:body.html~\r\nPlainBody_2=E~N~D\r\nRelevantProfiles=a,b\r\n[Attachments]\r\nItem_1=x.pdf\r\n' > "$out/corpus/seed-krs"
printf '\x02[General]\r\nEmail=a@b.c\r\nAddress=x|y\r\n[CustomFields]\r\nA=1\r\n' > "$out/corpus/seed-kct"
printf '\x03[General]\r\nSubject=s\r\nBody=~"a,b"~\r\nBody_2=E~N~D\r\n[ToRecipients]\r\nEmail_1=a@b.c\r\n' > "$out/corpus/seed-kmsg"
printf '\x04From: a@b.c\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--B\r\nContent-Disposition: attachment; filename=../../x\r\n\r\ndata\r\n--B--\r\n' > "$out/corpus/seed-eml"
# Message files with real storages, made by our own writer.
clang++ -g -O1 -std=c++17 -fPIC -DQT_NO_KEYWORDS -I"$src" -I"$here/.." $(pkg-config --cflags Qt6Core) \
  "$here/MakeMsgSeeds.cc" "$build/libvrcore.a" \
  $(pkg-config --libs Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network Qt6PrintSupport sqlite3 gmime-3.0 libgsf-1 hunspell) \
  -o "$out/make-msg-seeds"
"$out/make-msg-seeds" "$out/corpus"
# Inputs that once failed stay in the corpus.
[ -d "$here/seeds" ] && cp -n "$here"/seeds/* "$out/corpus/" 2>/dev/null || true
# Full stacks at every allocation, so that the structured-storage library's
# own leak can be told from ours (see lsan.supp).
export ASAN_OPTIONS="fast_unwind_on_malloc=0:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$out/record-file-fuzz" "$out/corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$@"
