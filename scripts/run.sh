#!/bin/sh
# Sets up, builds and starts the program with the simulated mouse. Installs
# and builds only what the program needs (no tests, no benchmarks).
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVORN_TESTS=OFF -DHALVORN_BENCH=OFF >/dev/null
# The two programs and the default skin (with the tray icons): not the skin
# authors' viewer or the screenshot tools, which the configuration also knows.
cmake --build build --target halvorn-mouse halvorn-mousectl halvorn-skins
if [ -x build/halvorn-mouse ]; then
    exec build/halvorn-mouse --simulate --home build/home "$@"
fi
exec build/halvorn-mousectl --help
