#!/bin/sh
# Sets up, builds with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (unit and end-to-end).
set -eu
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DHALVORN_WERROR=ON -DHALVORN_SANITIZE=ON -DHALVORN_BENCH=OFF >/dev/null
cmake --build build-asan
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp"
cd build-asan
ctest --output-on-failure -j2 --timeout 300
