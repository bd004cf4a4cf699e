#!/usr/bin/env bash
# The start and exit benchmark (bench_start) on an X display instead of the
# offscreen one: a private Xvfb screen, the program and the bare window each
# through Qt's X11 platform (xcb), as a desktop user starts them. The
# offscreen display has no OpenGL and no X server to talk to, so it hides
# what the program would bring up with them.
#
#   bench/start_on_x_display.sh [RUNS]      (BUILD_DIR=build-bench, RUNS=11; NO_BUILD=1 uses the programs as built)
#
# A desktop session has a D-Bus session bus, which Qt's X11 platform asks at
# start (accessibility, the desktop's settings). Without one the D-Bus library
# forks the program to launch a bus, and every page the program has written is
# then copied at its next write: a cost no desktop user meets. Both programs
# run under one private session bus (dbus-run-session) unless one is given.
#
# Xvfb (package xvfb) and dbus-run-session (package dbus-bin) are installed
# with apt-get when they are missing and this runs as root; otherwise the
# script says what is missing and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-11}
BUILD_DIR=${BUILD_DIR:-build-bench}

if ! command -v Xvfb >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installing xvfb ..."
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb >/dev/null
fi
command -v Xvfb >/dev/null || { echo "missing: Xvfb (package xvfb)" >&2; exit 2; }
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  if ! command -v dbus-run-session >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing dbus-bin ..."
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dbus-bin dbus-daemon >/dev/null
  fi
  command -v dbus-run-session >/dev/null || { echo "missing: dbus-run-session (package dbus-bin)" >&2; exit 2; }
fi

if [ -z "${NO_BUILD:-}" ]; then
  echo "Building bench_start and bench_bare_window in $BUILD_DIR ..."
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON >/dev/null
  cmake --build "$BUILD_DIR" --target bench_start bench_bare_window >/dev/null
fi

. bench/private_x_display.sh
start_private_x_display

if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb "$BUILD_DIR/bench/bench_start" "$RUNS"
else
  DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb dbus-run-session -- "$BUILD_DIR/bench/bench_start" "$RUNS"
fi
