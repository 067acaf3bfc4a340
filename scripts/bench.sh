#!/usr/bin/env bash
# Builds the players' build with the benchmarks added and runs every
# benchmark; each reports the engine's figure beside its reference measured
# in the same run. `--help` (or `-h`) prints how to use it and does nothing
# else.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: bash scripts/bench.sh [BENCHMARK OPTION]...

Installs what is missing (scripts/install-deps.sh), configures the players'
build with the benchmarks added (the preset players-bench) in build/bench,
checks that it compiles and links everything the players' build makes with
the players' own commands (scripts/same-as-players.sh), builds it, and runs
every benchmark (build/bench/bench/bench_*), each beside its reference.

Each case is measured for 0.2 s; the options given here go to every
benchmark after that and win, e.g.
  bash scripts/bench.sh --benchmark_min_time=1 --benchmark_repetitions=5
  bash scripts/bench.sh --benchmark_filter=Blit
A benchmark's own options: build/bench/bench/bench_blit --help, once built.
USAGE
}
for argument in "$@"; do
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
  esac
done

cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The players' build with the benchmarks added (a preset and a folder of its
# own, so that it and scripts/play.sh's build/release never reconfigure each
# other), held to the players' commands, so that what is measured is what
# players run.
build=build/bench
cmake --preset players-bench >/dev/null
bash scripts/same-as-players.sh "$build"
cmake --build "$build" -j "$(nproc)"
# Each case is measured for 0.2 s (the library's default is 0.5 s) so the
# whole suite runs in a few minutes; arguments given to this script come
# after and win.
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2 "$@"
done
