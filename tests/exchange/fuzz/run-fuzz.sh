#!/usr/bin/env bash
# Builds the workbook reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) against an existing build's vrcore, and runs
# it: run-fuzz.sh BUILD_DIR [SECONDS] [extra libFuzzer options].
source "$(dirname "$0")/fuzz-build.sh"
out="$build/xls-fuzz"
fuzz_build "$out" xls-read-fuzz "$src"/exchange/*.cpp "$here/XLSReadFuzz.cc"
# Seeds: the workbook streams of installed workbooks, taken out of their
# containers (xlrd's compound-document reader) and marked as BIFF8 streams.
/usr/bin/python3 - "$out/corpus" <<'PY'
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
exec "$out/xls-read-fuzz" "$out/corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$@"
