#!/usr/bin/env bash
# Builds the players' build with the benchmarks added and runs every
# benchmark; each reports the engine's figure beside its reference measured
# in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The players' build with the benchmarks added (a preset of its own), held
# to the players' commands, so that what is measured is what players run.
cmake --preset players-bench >/dev/null
bash scripts/same-as-players.sh build/release
cmake --build build/release -j "$(nproc)"
# Each case is measured for 0.2 s (the library's default is 0.5 s) so the
# whole suite runs in a few minutes; arguments given to this script come
# after and win, e.g. --benchmark_min_time=1 --benchmark_repetitions=5.
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2 "$@"
done
