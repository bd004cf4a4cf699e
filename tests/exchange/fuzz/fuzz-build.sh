# Sourced by run-fuzz.sh and run-record-fuzz.sh: reads their arguments
# BUILD_DIR [SECONDS] [libFuzzer options] (the options stay in "$@") and
# builds a libFuzzer target with clang (address and undefined-behaviour
# sanitizers) against that build's vrcore.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$(cd "$here/../../../src" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
seconds="${2:-600}"
shift 2 || true

# fuzz_build OUT TARGET SOURCE...: compiles the sources and links them with
# vrcore into OUT/TARGET (the sources' own objects win over vrcore's copies,
# so that they are the ones instrumented); OUT/corpus is made for the seeds.
fuzz_build() {
  local out="$1" target="$2"
  shift 2
  mkdir -p "$out/corpus"
  local flags=(-g -O1 -std=c++17 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
               -DQT_NO_KEYWORDS -I"$src" -I"$build/generated"
               $(pkg-config --cflags Qt6Core Qt6Gui Qt6Widgets Qt6Sql gmime-3.0 libgsf-1))
  local objs=() f o
  for f in "$@"; do
    o="$out/$(basename "$f").o"
    clang++ "${flags[@]}" -c "$f" -o "$o"
    objs+=("$o")
  done
  clang++ -fsanitize=fuzzer,address,undefined "${objs[@]}" -Wl,--allow-multiple-definition "$build/libvrcore.a" \
    $(pkg-config --libs Qt6Core Qt6Gui Qt6Widgets Qt6Sql Qt6Network Qt6PrintSupport sqlite3 gmime-3.0 libgsf-1 hunspell) \
    -o "$out/$target"
}
