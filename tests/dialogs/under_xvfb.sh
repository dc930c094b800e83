#!/bin/sh
# Runs a test program on a private Xvfb with Qt's X11 platform, so that menus
# are real X windows over a real screen. Exits 77 (skipped) without Xvfb.
# usage: under_xvfb.sh PROGRAM [ARGS...]
set -u
command -v Xvfb >/dev/null 2>&1 || exit 77
WORK=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; wait $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 1 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || exit 77
DISPLAY=":$(cat "$WORK/display")" QT_QPA_PLATFORM=xcb "$@"
