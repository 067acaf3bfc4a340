#!/usr/bin/env bash
# Builds in Release and runs every benchmark; each reports the engine's figure
# beside its reference measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
