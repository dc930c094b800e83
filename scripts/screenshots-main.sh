#!/bin/sh
# Renders the main window (button page, DPI page, function menu) in English
# and Turkish into BUILD/screenshots/ (default build/screenshots/), headless,
# with the simulated receiver attached and a throw-away home folder.
#
#   scripts/screenshots-main.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
OUT=$BUILD/screenshots
mkdir -p "$OUT"
cmake --build "$BUILD" --target halvorn-skins halvorn-mainshots >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/tools/halvorn-mainshots" "$BUILD/skins" "$OUT" 2>/dev/null
echo "Main window screenshots in $OUT"
