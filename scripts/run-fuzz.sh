#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for the given seconds on a scratch copy
# of its seed corpus; fails when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shopt -s nullglob
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  mkdir -p "$work/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/"
  echo "fuzz $name: ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/" "$work/$name" >"$work/$name.log" 2>&1 || {
    tail -n 40 "$work/$name.log"
    echo "fuzz target $name failed"
    exit 1
  }
  count=$((count + 1))
done
echo "fuzz: $count targets ran clean"
