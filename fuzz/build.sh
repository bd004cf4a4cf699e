#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) against an existing build's vrcore, and writes their seed
# corpora: fuzz/build.sh BUILD_DIR [TARGET...] (every target when none is
# named). Targets: imap-response smtp-reply dns-answer html-serializer
# record-file xls-read csv-read. Each lands in BUILD_DIR/fuzz/TARGET with its corpus
# in BUILD_DIR/fuzz/TARGET-corpus. Installs clang and libFuzzer (Debian
# packages) when they are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
src="$root/src"
build="$(cd "${1:?usage: fuzz/build.sh BUILD_DIR [TARGET...]}" && pwd)"
shift
all=(imap-response smtp-reply dns-answer html-serializer record-file xls-read csv-read)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

# clang, its libFuzzer and sanitizer runtimes, and llvm-symbolizer for the
# reports; python3-xlrd takes the workbook seeds out of their containers.
need=()
for p in clang-14 libclang-rt-14-dev llvm-14 python3-xlrd; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${need[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
CXX=clang++-14

# The sources are built against vrcore's headers and its generated ones.
cmake --build "$build" --target vrcore >/dev/null

out="$build/fuzz"
mkdir -p "$out"
pkgs=(Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network gmime-3.0 libgsf-1)
libs=(Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network Qt6PrintSupport sqlite3 gmime-3.0 libgsf-1 hunspell)
flags=(-g -O1 -std=c++17 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DQT_NO_KEYWORDS -I"$src" -I"$build/generated" -I"$here" -I"$root/tests/exchange" -I"$root/tests/support"
       $(pkg-config --cflags "${pkgs[@]}"))

# link TARGET SOURCE...: the sources (the target and the parser's own files,
# so that they are the ones instrumented) compiled and linked with vrcore;
# their objects win over vrcore's copies.
link() {
  local target="$1"
  shift
  local objs=() f o
  mkdir -p "$out/$target.o" "$out/$target-corpus"
  local relink=0
  for f in "$@"; do
    o="$out/$target.o/$(basename "$f").o"
    # Compiled again when the source or vrcore (standing for the headers)
    # changed since.
    if [ ! "$o" -nt "$f" ] || [ ! "$o" -nt "$build/libvrcore.a" ] || [ ! "$o" -nt "$here/build.sh" ]; then
      $CXX "${flags[@]}" -c "$f" -o "$o"
      relink=1
    fi
    objs+=("$o")
  done
  if [ $relink -eq 1 ] || [ ! -x "$out/$target" ]; then
    $CXX -fsanitize=fuzzer,address,undefined "${objs[@]}" -Wl,--allow-multiple-definition "$build/libvrcore.a" \
      $(pkg-config --libs "${libs[@]}") -o "$out/$target"
  fi
}

# seed TARGET [MAKE_MSG_SEEDS]: the target's seeds (fuzz/make-seeds.sh) in
# its corpus.
seed() {
  "$here/make-seeds.sh" "$1" "$out/$1-corpus" "${2:-}"
}

for t in "${targets[@]}"; do
  echo "Building $t"
  case "$t" in
  imap-response)
    link "$t" "$src/platform/ImapResponse.cpp" "$here/ImapResponseFuzz.cc"
    seed "$t"
    ;;
  smtp-reply)
    link "$t" "$src/platform/SmtpProtocol.cpp" "$here/SmtpReplyFuzz.cc"
    seed "$t"
    ;;
  dns-answer)
    link "$t" "$src/maildelivery/MxLookup.cpp" "$here/DnsAnswerFuzz.cc"
    seed "$t"
    ;;
  html-serializer)
    link "$t" "$src/htmledit/HtmlSerializer.cpp" "$src/htmledit/HtmlEditRoutines.cpp" "$here/HtmlSerializerFuzz.cc"
    seed "$t"
    ;;
  record-file)
    link "$t" "$src"/exchange/RecordFiles.cpp "$src"/exchange/MessageFile.cpp "$src"/exchange/CompoundFile.cpp \
      "$src"/platform/IniFile.cpp "$src"/platform/MimeMessage.cpp "$src"/shared/IniFileRoutines.cpp \
      "$root"/tests/support/TestAppServices.cpp "$here/RecordFileFuzz.cc"
    # Message files with real storages are made by our own writer.
    [ "$out/make-msg-seeds" -nt "$build/libvrcore.a" ] || $CXX -g -O1 -std=c++17 -fPIC -DQT_NO_KEYWORDS -I"$src" -I"$root/tests/exchange" $(pkg-config --cflags Qt6Core) \
      "$here/MakeMsgSeeds.cc" "$build/libvrcore.a" $(pkg-config --libs "${libs[@]}") -o "$out/make-msg-seeds"
    seed "$t" "$out/make-msg-seeds"
    ;;
  xls-read)
    link "$t" "$src"/exchange/*.cpp "$root"/tests/support/TestAppServices.cpp "$here/XLSReaderFuzz.cc"
    seed "$t"
    ;;
  csv-read)
    link "$t" "$src/exchange/CsvParser.cpp" "$src/platform/Text.cpp" "$src/shared/StringLists.cpp" "$here/CsvParserFuzz.cc"
    seed "$t"
    ;;
  *)
    echo "Unknown target $t (known: ${all[*]})" >&2
    exit 2
    ;;
  esac
done
