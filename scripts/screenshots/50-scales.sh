#!/bin/sh
# The main window's button list on headless sway at the output scales 1,
# 1.25, 1.5 and 2, beside the rows of Solaar's rule editor (or a GTK window
# without Solaar), with their crispness figures; skipped when a tool is
# missing.
set -eu
: "${BUILD:?}" "${OUT:?}"
for tool in sway grim convert python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipping the scale crops: $tool is missing"
        exit 0
    fi
done
cmake --build "$BUILD" --target halvorn-mouse halvorn-skins >/dev/null || {
    echo "skipping the scale crops: halvorn-mouse does not build"
    exit 0
}
python3 "$(dirname "$0")/scale_crops.py" "$BUILD" "$OUT/scales"
