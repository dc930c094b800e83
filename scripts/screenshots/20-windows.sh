#!/bin/sh
# Every window of the default skin as users see it: halvorn-skinshots builds
# each skin through the skin engine, makes its controls the kinds their
# windows make of them (checks, spins, sliders, dials, gauge, swatches),
# fills in English captions and sample values, lays the page into the frame
# and cuts every window to its mask. Hover, pressed, checked and disabled
# looks appear in the -hover, -press, -none and -recording shots.
set -eu
: "${BUILD:?}" "${OUT:?}" "${SKINS:?}"
cmake --build "$BUILD" --target halvorn-skins halvorn-skinshots >/dev/null
QT_QPA_PLATFORM=offscreen "$BUILD/tools/halvorn-skinshots" "$SKINS" "$OUT" >/dev/null
