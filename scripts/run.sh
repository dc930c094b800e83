#!/bin/sh
# Sets up, builds and starts the program with the simulated mouse.
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/halvorn-mouse ]; then
    exec build/halvorn-mouse --simulate --home build/home "$@"
fi
exec build/halvorn-mousectl --help
