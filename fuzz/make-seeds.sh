#!/usr/bin/env bash
# Writes the seed inputs of one fuzz target into a folder: the inputs kept in
# fuzz/seeds/TARGET (ones that once failed among them) and the ones made
# here from the project's own writers, fixtures and installed files.
#   fuzz/make-seeds.sh TARGET CORPUS_DIR [MAKE_MSG_SEEDS]
# MAKE_MSG_SEEDS is the program built from fuzz/MakeMsgSeeds.cc; the
# record-file target needs it. fuzz/build.sh fills the fuzzers' corpora with
# it, and the test suite the inputs its seed drivers run over.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
t="${1:?usage: fuzz/make-seeds.sh TARGET CORPUS_DIR [MAKE_MSG_SEEDS]}"
c="${2:?corpus folder}"
mkdir -p "$c"

case "$t" in
imap-response | smtp-reply | dns-answer | html-serializer) ;;
record-file)
  # One file of each kind.
  printf '\x00[General]\r\nResponseName=Seed\r\nPlainBody=~FILE:body.html~\r\nPlainBody_2=E~N~D\r\nRelevantProfiles=a,b\r\n[Attachments]\r\nItem_1=x.pdf\r\nItem_2=../outside/secret.txt\r\n' > "$c/seed-krs"
  printf '\x01[General]\r\nQuickTextName=Seed\r\nHTMLBody=~FILE:body.html~\r\nHTMLBody_2=E~N~D\r\n[Attachments]\r\nItem_1=sub/b.txt\r\n' > "$c/seed-kqt"
  printf '\x02[General]\r\nEmail=a@b.c\r\nAddress=x|y\r\n[CustomFields]\r\nA=1\r\n' > "$c/seed-kct"
  printf '\x03[General]\r\nSubject=s\r\nBody=~"a,b"~\r\nBody_2=E~N~D\r\n[ToRecipients]\r\nEmail_1=a@b.c\r\n' > "$c/seed-kmsg"
  printf '\x04From: a@b.c\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n--B\r\nContent-Disposition: attachment; filename=../../x\r\n\r\ndata\r\n--B-->after\r\n' > "$c/seed-eml"
  # Message files with real storages, made by our own writer.
  "${3:?the record-file seeds need the make-msg-seeds program}" "$c"
  ;;
xls-read)
  # The workbook streams of installed workbooks, taken out of their
  # containers (xlrd's compound-document reader) and marked as BIFF8 streams.
  # Without python3-xlrd the kept seeds are the inputs.
  if ! /usr/bin/python3 -c 'import xlrd.compdoc' 2>/dev/null; then
    echo "make-seeds.sh: python3-xlrd is missing; no seeds from installed workbooks, the kept ones only" >&2
  else
    /usr/bin/python3 - "$c" <<'PY'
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
  fi
  ;;
csv-read)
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
  ;;
*)
  echo "Unknown target $t" >&2
  exit 2
  ;;
esac
if [ -d "$here/seeds/$t" ]; then
  cp -n "$here/seeds/$t"/* "$c/" 2>/dev/null || true
fi
