#!/usr/bin/env bash
# Where a build's time went, from Ninja's log of its last run: the wall time,
# the summed step time by kind (compile, precompiled header, archive, link,
# generate) and by folder, and the slowest steps. Summed step time is close to
# CPU time on a machine that was not overloaded; it shows what a change to the
# build saves independently of the number of cores.
#   bash scripts/build-profile.sh [build-dir] [slowest-count]
set -euo pipefail
build=${1:-build/sanitize}
top=${2:-15}
log=$build/.ninja_log
if [ ! -f "$log" ]; then
  echo "no $log: build first" >&2
  exit 1
fi

# The log appends every run; a rebuilt step keeps only its last line.
awk -F'\t' -v top="$top" '
  /^#/ { next }
  { start[$4] = $1; end[$4] = $2 }
  function kind(t) {
    if (t ~ /\.pch$|cmake_pch\.hxx\.(gch|pch)$/) return "precompiled header"
    if (t ~ /\.o$/) return "compile"
    if (t ~ /\.a$/) return "archive"
    if (t ~ /verify_globs|build\.ninja|CMakeFiles\/[^\/]*$/) return "generate"
    if (t ~ /\// && t !~ /\.[a-z]+$/ || t ~ /^(bench|fuzz|tests|app|demo)\/[^.]*$/) return "link"
    return "other"
  }
  function folder(t,   f) {
    f = t
    sub(/\/CMakeFiles\/.*/, "", f)
    if (f == t) { sub(/\/[^\/]*$/, "", f) }
    if (t ~ /CMakeFiles\/qvr_[a-z0-9]+_tests\.dir/) {
      f = t; sub(/.*CMakeFiles\/qvr_/, "", f); sub(/_tests\.dir.*/, "", f); f = "tests/" f
    }
    return f == "" ? "." : f
  }
  END {
    first = -1; last = 0
    for (t in start) {
      if (first < 0 || start[t] < first) first = start[t]
      if (end[t] > last) last = end[t]
      d = end[t] - start[t]
      total += d
      k = kind(t); by_kind[k] += d; n_kind[k]++
      if (k == "compile" || k == "precompiled header") by_folder[folder(t)] += d
      steps[t] = d
    }
    printf "wall %.1f s, summed steps %.1f s (%.1f min)\n\n", (last - first) / 1000, total / 1000, total / 60000
    printf "%-20s %6s %10s\n", "kind", "steps", "seconds"
    for (k in by_kind) printf "%-20s %6d %10.1f\n", k, n_kind[k], by_kind[k] / 1000 | "sort -k3 -n -r -t\"|\""
    close("sort -k3 -n -r -t\"|\"")
    printf "\n%-28s %10s\n", "compile by folder", "seconds"
    for (f in by_folder) printf "%-28s %10.1f\n", f, by_folder[f] / 1000 | "sort -k2 -n -r"
    close("sort -k2 -n -r")
    printf "\nslowest steps\n"
    for (t in steps) printf "%8.1f  %s\n", steps[t] / 1000, t | "sort -n -r | head -n " top
    close("sort -n -r | head -n " top)
  }' "$log"
