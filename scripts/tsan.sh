#!/usr/bin/env bash
# Builds the threaded parts' tests with ThreadSanitizer (clang) in build/tsan
# and runs them: the platform layer (window server, queues, threads), the
# core (loops, registries, workers) and the task tree. A reported race fails
# the run. Arguments name other test programs to run instead.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${QVR_JOBS:-$(nproc)}
suites=(qvr_platform_tests qvr_core_tests qvr_task_tests)
if [ $# -gt 0 ]; then suites=("$@"); fi
# halt_on_error: the first race ends the test program, so ctest sees it fail.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt}
export QVR_HEADLESS=1

build=build/tsan
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_TSAN=ON -DQVR_BENCH=OFF \
  -DQVR_UNITY_BUILD=ON "${launcher[@]}" >/dev/null
# The core tests also start the real program.
cmake --build "$build" -j "$jobs" --target "${suites[@]}" qvr
regex=$(IFS='|'; echo "^(${suites[*]})\\.")
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 -R "$regex")
