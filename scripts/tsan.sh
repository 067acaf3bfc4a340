#!/usr/bin/env bash
# Builds every test program with ThreadSanitizer (clang) in build/tsan and
# runs them all; arguments name the test programs to build and run instead
# (e.g. qvr_app_tests). A reported race fails the run. QVR_JOBS sets the
# parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${QVR_JOBS:-$(nproc)}
# halt_on_error: the first race ends the test program, so ctest sees it fail.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt}
export QVR_HEADLESS=1

build=build/tsan
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_TSAN=ON -DQVR_BENCH=OFF \
  -DQVR_UNITY_BUILD=ON -DQVR_UNITY_BATCH_SIZE=32 "${launcher[@]}" >/dev/null
if [ $# -gt 0 ]; then
  # The program and the demo game too: the app and core tests start the real qvr.
  cmake --build "$build" -j "$jobs" --target "$@" qvr qvr_demo_game
  regex=$(IFS='|'; echo "^($*)\\.")
else
  cmake --build "$build" -j "$jobs"
  regex='^qvr_[a-z0-9]+_tests\.'
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900 -R "$regex"
