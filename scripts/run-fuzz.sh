#!/usr/bin/env bash
# Runs every fuzz target of a build (build/fuzz unless named) for the given
# seconds each on a scratch copy of its seed corpus, as many at once as there
# are cores; fails when a target finds a crash or an input that hangs.
#   bash scripts/run-fuzz.sh [seconds] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}
build=${2:-build/fuzz}
shopt -s nullglob
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi

# One target: its own corpus copy and log; prints the log's end on a failure.
fuzz_one() {
  local target=$1 seconds=$2 work=$3
  local name=${target##*/fuzz_}
  mkdir -p "$work/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/"
  echo "fuzz $name: ${seconds}s"
  # -timeout: one input that runs 10 s is a hang and fails the run.
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log"
    echo "fuzz target $name failed"
    return 1
  fi
}
export -f fuzz_one

if printf '%s\n' "${targets[@]}" |
    xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$@"' _ {} "$seconds" "$work"; then
  echo "fuzz: ${#targets[@]} targets ran clean"
else
  echo "fuzz: a target failed" >&2
  exit 1
fi
