#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each reports the engine's figure
# beside its reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset players -DQVR_BENCH=ON >/dev/null
cmake --build build/release -j "$(nproc)"
# Each case is measured for 0.2 s (the library's default is 0.5 s) so the
# whole suite runs in a few minutes; arguments given to this script come
# after and win, e.g. --benchmark_min_time=1 --benchmark_repetitions=5.
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2 "$@"
done
