#!/bin/sh
# The real program with the simulated receiver under Xvfb: its main window on
# both pages, taken with ImageMagick's import. Needs xvfb-run, xdotool and
# import; skipped when one is missing or the program is not built.
set -eu
: "${BUILD:?}" "${OUT:?}"
for tool in xvfb-run xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipping the program shots: $tool is missing"
        exit 0
    fi
done
cmake --build "$BUILD" --target halvorn-mouse halvorn-skins >/dev/null || {
    echo "skipping the program shots: halvorn-mouse does not build"
    exit 0
}
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
PROGRAM=$(cd "$BUILD" && pwd)/halvorn-mouse
SHOTS=$(cd "$OUT" && pwd)
export PROGRAM SHOTS HOME_DIR
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    "$PROGRAM" --simulate --home "$HOME_DIR" >/dev/null 2>&1 &
    pid=$!
    win=""
    for _ in $(seq 1 40); do
        win=$(xdotool search --onlyvisible --name "^Halvorn Wireless Gaming Mouse$" 2>/dev/null | head -n 1 || true)
        [ -n "$win" ] && break
        sleep 0.25
    done
    if [ -z "$win" ]; then
        echo "the main window did not appear"
        kill "$pid" 2>/dev/null || true
        exit 0
    fi
    sleep 1
    import -window "$win" "$SHOTS/program-main-buttons.png"
    # The DPI page tab lies at (396, 76) in the frame, 168 by 34.
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + 480)) $((Y + 93)) click 1
    sleep 0.5
    xdotool mousemove $((X + 700)) $((Y + 30))
    sleep 0.3
    import -window "$win" "$SHOTS/program-main-dpi.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
'
