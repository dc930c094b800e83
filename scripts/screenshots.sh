#!/bin/sh
# Takes the screenshots of every skinned window into BUILD/screenshots/
# (default build/screenshots/). Each part lives in scripts/screenshots/*.sh
# and is run in name order with BUILD, OUT and SKINS set.
#
#   scripts/screenshots.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
OUT=$BUILD/screenshots
SKINS=$BUILD/skins
export BUILD OUT SKINS
mkdir -p "$OUT"
for part in scripts/screenshots/*.sh; do
    [ -f "$part" ] || continue
    echo "== $part"
    sh "$part"
done
echo "Screenshots in $OUT"
