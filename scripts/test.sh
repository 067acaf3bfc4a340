#!/usr/bin/env bash
# Installs what is missing, builds everything once with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every test, then runs each fuzz target
# briefly. The same engine libraries serve the tests and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}
export QVR_HEADLESS=1

# Its own folder: build/test may be a developer's g++ build.
build=build/sanitize
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600)
bash scripts/run-fuzz.sh "${QVR_FUZZ_SECONDS:-10}" "$build"
