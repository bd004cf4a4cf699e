#!/usr/bin/env bash
# Builds the workbook reader's libFuzzer target with clang (address and
# undefined-behaviour sanitizers) against an existing build's vrcore, and runs
# it: run-fuzz.sh BUILD_DIR [SECONDS] [extra libFuzzer options].
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../../../src" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
seconds="${2:-600}"
shift 2 || true
out="$build/xls-fuzz"
mkdir -p "$out/corpus"
flags=(-g -O1 -std=c++17 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -DQT_NO_KEYWORDS -I"$src" -I"$build/generated"
       $(pkg-config --cflags Qt6Core Qt6Gui libgsf-1))
objs=()
for f in "$src"/exchange/*.cpp "$here/XLSReadFuzz.cc"; do
  o="$out/$(basename "$f").o"
  clang++ "${flags[@]}" -c "$f" -o "$o"
  objs+=("$o")
done
clang++ -fsanitize=fuzzer,address,undefined "${objs[@]}" "$build/libvrcore.a" \
  $(pkg-config --libs Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network Qt6PrintSupport sqlite3 gmime-3.0 libcurl libgsf-1 hunspell) \
  -o "$out/xls-read-fuzz"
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
