#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds, building it first:
# fuzz/run.sh TARGET SECONDS BUILD_DIR [libFuzzer options...]
# e.g. fuzz/run.sh html-serializer 600 build -jobs=1
# A crash leaves its input as crash-* in the current folder; the run ends
# with a non-zero status. Inputs that once failed belong in fuzz/seeds/TARGET.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
target="${1:?usage: fuzz/run.sh TARGET SECONDS BUILD_DIR [libFuzzer options]}"
seconds="${2:?seconds}"
build="$(cd "${3:?build directory}" && pwd)"
shift 3
"$here/build.sh" "$build" "$target"
# Full stacks at every allocation, so that a library's own leak can be told
# from ours (see lsan.supp).
export ASAN_OPTIONS="fast_unwind_on_malloc=0:malloc_context_size=10${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
exec "$build/fuzz/$target" "$build/fuzz/$target-corpus" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -timeout=10 "$@"
