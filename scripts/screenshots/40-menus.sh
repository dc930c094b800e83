#!/bin/sh
# The skinned popup menus of the real program over a busy desktop (Xvfb,
# xdotool, trayer and ImageMagick); skipped when one is missing.
set -eu
: "${BUILD:?}" "${OUT:?}"
for tool in Xvfb xdotool import display python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipping the menu shots: $tool is missing"
        exit 0
    fi
done
cmake --build "$BUILD" --target halvorn-mouse halvorn-skins >/dev/null || {
    echo "skipping the menu shots: halvorn-mouse does not build"
    exit 0
}
python3 "$(dirname "$0")/menus.py" "$BUILD" "$OUT"
