#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QVR_HEADLESS=1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 600)

# Fuzz targets: a separate clang build; each target runs a few seconds.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all
bash scripts/run-fuzz.sh "${QVR_FUZZ_SECONDS:-10}"
