#!/usr/bin/env bash
# Fetches workbooks written by other programs for the reader tests: the .xls
# examples that Debian's r-cran-readxl package ships, taken out of the
# package with `apt-get download` and `dpkg-deb -x` (never installed).
# Usage: fetch_sample_workbooks.sh CACHE_DIR; prints one path per line.
# Several test processes may call it at once: the first one fetches, the
# others wait on the lock and reuse the result.
set -euo pipefail
cache="${1:?cache directory}"
package=r-cran-readxl
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$cache/done" ]; then
  work="$(mktemp -d "$cache/fetch.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  if ! apt-get download -qq "$package" >/dev/null 2>apt.err; then
    # The package lists may not be there yet on a fresh machine.
    apt-get update -qq >/dev/null
    apt-get download -qq "$package" >/dev/null
  fi
  dpkg-deb -x ./"$package"_*.deb unpacked
  mkdir -p "$cache/xls"
  find unpacked -name '*.xls' -type f -exec cp {} "$cache/xls/" \;
  if [ -z "$(ls "$cache/xls")" ]; then
    echo "$package holds no .xls file" >&2
    exit 1
  fi
  touch "$cache/done"
fi
find "$cache/xls" -name '*.xls' -type f | sort
