#!/usr/bin/env bash
# Builds every test program with ThreadSanitizer (clang) in build/tsan and
# runs them all; arguments name the test programs to build and run instead
# (e.g. qvr_app_tests). CTest runs each program in slices
# (qvr_<folder>_tests.0 to .7), each within the slice's time limit, so a
# hang ends as a failure. QVR_JOBS sets the build's jobs and the slices run
# at once (default: all cores).
#
# The real qvr that the desktop tests start draws with SDL's software
# renderer here (tests/support/desktop_session.cpp), so no software GL
# driver, whose threads the sanitizer cannot see into, runs in any process.
#
# Every process the tests start writes its reports to build/tsan/races/: the
# test programs, and the real qvr that the app tests run (a desktop test
# that ends qvr itself never sees its exit status, so a race there would
# otherwise go unseen). Any report fails the run; the script lists them.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${QVR_JOBS:-$(nproc)}
build=build/tsan
races=$PWD/$build/races
rm -rf "$races"
mkdir -p "$races"
# halt_on_error=0: a slice runs to its end and shows every race, and a
# program that saw one still exits with a failure. Options given in
# TSAN_OPTIONS come last and win.
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt:log_path=$races/race${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export QVR_HEADLESS=1

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Eight slices a program, not the suite's four: the app tests' slowest slice
# takes over 11 of its 15 minutes under the sanitizer on a loaded machine.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_TSAN=ON -DQVR_BENCH=OFF \
  -DQVR_UNITY_BUILD=ON -DQVR_UNITY_BUILD_TESTS=ON -DQVR_UNITY_BATCH_SIZE=32 -DQVR_TEST_SHARDS=8 "${launcher[@]}" >/dev/null
if [ $# -gt 0 ]; then
  # The program and the demo game too: the app and core tests start the real qvr.
  cmake --build "$build" -j "$jobs" --target "$@" qvr qvr_demo_game
  regex=$(IFS='|'; echo "^($*)\\.")
else
  cmake --build "$build" -j "$jobs"
  regex='^qvr_[a-z0-9]+_tests\.'
fi
status=0
# No failed slice is run again, as in the suite: only one whose failures were
# all the machine's (the harness's own steps before qvr ran found no working
# X server or window manager), and the log says so. The desktop
# tests' waits are made longer for this build by the harness itself.
bash scripts/ctest-slices.sh "$build" --output-on-failure -j "$jobs" -R "$regex" || status=$?

reports=("$races"/race.*)
if [ -e "${reports[0]}" ]; then
  echo
  echo "ThreadSanitizer reports (one file per process):"
  for report in "${reports[@]}"; do
    echo "$report"
    grep '^SUMMARY:' "$report" | sort | uniq -c
  done
  status=1
fi
exit "$status"
