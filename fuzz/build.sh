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
       -DQT_NO_KEYWORDS -I"$src" -I"$build/generated" -I"$here" -I"$root/tests/exchange"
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

# seed TARGET: the inputs kept in fuzz/seeds/TARGET (ones that once failed
# among them) copied into the corpus.
seed() {
  [ -d "$here/seeds/$1" ] && cp -n "$here/seeds/$1"/* "$out/$1-corpus/" 2>/dev/null || true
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
      "$src"/platform/IniFile.cpp "$src"/platform/MimeMessage.cpp "$src"/shared/IniFileRoutines.cpp "$here/RecordFileFuzz.cc"
    c="$out/$t-corpus"
    # One file of each kind.
    printf '\x00[General]\r\nResponseName=Seed\r\nPlainBody=~FILE:body.html~\r\nPlainBody_2=E~N~D\r\nRelevantProfiles=a,b\r\n[Attachments]\r\nItem_1=x.pdf\r\nItem_2=../outside/secret.txt\r\n' > "$c/seed-krs"
    printf '\x01[General]\r\nQuickTextName=Seed\r\nHTMLBody=~FILE:body.html~\r\nHTMLBody_2=E~N~D\r\n[Attachments]\r\nItem_1=sub/b.txt\r\n' > "$c/seed-kqt"
    printf '\x02[General]\r\nEmail=a@b.c\r\nAddress=x|y\r\n[CustomFields]\r\nA=1\r\n' > "$c/seed-kct"
    printf '\x03[General]\r\nSubject=s\r\nBody=~"a,b"~\r\nBody_2=E~N~D\r\n[ToRecipients]\r\nEmail_1=a@b.c\r\n' > "$c/seed-kmsg"
    printf '\x04From: a@b.c\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--B\r\nContent-Disposition: attachment; filename=../../x\r\n\r\ndata\r\n--B-->after\r\n' > "$c/seed-eml"
    # Message files with real storages, made by our own writer.
    [ "$out/make-msg-seeds" -nt "$build/libvrcore.a" ] || $CXX -g -O1 -std=c++17 -fPIC -DQT_NO_KEYWORDS -I"$src" -I"$root/tests/exchange" $(pkg-config --cflags Qt6Core) \
      "$here/MakeMsgSeeds.cc" "$build/libvrcore.a" $(pkg-config --libs "${libs[@]}") -o "$out/make-msg-seeds"
    "$out/make-msg-seeds" "$c"
    seed "$t"
    ;;
  xls-read)
    link "$t" "$src"/exchange/*.cpp "$here/XLSReaderFuzz.cc"
    # The workbook streams of installed workbooks, taken out of their
    # containers (xlrd's compound-document reader) and marked as BIFF8 streams.
    /usr/bin/python3 - "$out/$t-corpus" <<'PY'
import glob, os, sys
from xlrd import compdoc
out = sys.argv[1]
for i, path in enumerate(sorted(glob.glob("/usr/share/**/*.xls", recursive=True))[:20]):
    try:
        doc = compdoc.CompDoc(open(path, "rb").read())
        stream = doc.get_named_stream("Workbook")
    except Exception:
        continue
    if stream:
        with open(os.path.join(out, "seed%d" % i), "wb") as f:
            f.write(b"\x00" + stream)
PY
    seed "$t"
    ;;
  csv-read)
    link "$t" "$src/exchange/CsvParser.cpp" "$src/platform/Text.cpp" "$src/shared/StringLists.cpp" "$here/CsvParserFuzz.cc"
    c="$out/$t-corpus"
    # The fixture files of the tests, each read whole (comma, then semicolon)
    # and by the header reader; a few cells for the export's form.
    for f in "$root"/tests/fixtures/exchange/*.csv; do
      b="$(basename "$f" .csv)"
      { printf '\x00'; cat "$f"; } > "$c/seed-$b"
      { printf '\x21'; cat "$f"; } > "$c/seed-$b-semicolon"
      { printf '\x01'; cat "$f"; } > "$c/seed-$b-header"
    done
    printf '\x12Name\tCity, State\r\n"Ann ""A"""\tRome\r\n\r\n' > "$c/seed-tab"
    printf '\x02plain\x00two words\x00say "hi"\x01a,b\x00line\nbreak\x00\x01\x00\x00' > "$c/seed-cells"
    seed "$t"
    ;;
  *)
    echo "Unknown target $t (known: ${all[*]})" >&2
    exit 2
    ;;
  esac
done
