#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds
# everything once with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, then builds everything again as players build it (g++,
# Release, as scripts/play.sh; begun behind the sanitizer build's tests, in
# the time they leave idle) with every warning an error and runs every test
# and each benchmark once there, then runs each fuzz target briefly. The
# sanitizers cannot see a write past a buffer inside a library they do not
# instrument; the optimised build, where the byte-code machine also takes
# another dispatch path, is where such a fault shows.
# A table of each phase's wall and processor time ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
times_file=$(mktemp)
# Wall seconds and processor seconds (user + system) of the commands run so
# far. `times` must run in this shell, not in a command substitution: a
# subshell counts only its own children.
clock_now() {
  times >"$times_file"
  awk -v wall="$SECONDS" 'NR == 2 {
    cpu = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); cpu += p[1] * 60 + p[2] }
    printf "%d %.0f\n", wall, cpu }' "$times_file"
}
# phase NAME COMMAND...: runs the command and records its times, also when
# it fails.
phase() {
  local name=$1 before after status=0
  shift
  clock_now >"$times_file.before"
  "$@" || status=$?
  clock_now >"$times_file.after"
  read -r before <"$times_file.before"
  read -r after <"$times_file.after"
  phases+=("$name $before $after")
  return "$status"
}
print_phases() {
  [ ${#phases[@]} -eq 0 ] && return
  echo
  printf '%-22s %8s %8s\n' phase wall-s cpu-s
  printf '%s\n' "${phases[@]}" | awk '{
    printf "%-22s %8d %8d\n", $1, $4 - $2, $5 - $3; wall += $4 - $2; cpu += $5 - $3 }
    END { printf "%-22s %8d %8d\n", "total", wall, cpu }'
}
trap 'print_phases; rm -f "$times_file" "$times_file".*' EXIT

phase install-deps bash scripts/install-deps.sh
# Cheap, and a layout fault needs no build to be seen.
phase format bash scripts/check-format.sh

jobs=$(nproc)
. scripts/suite-settings.sh

# The two builds' configurations are CMake presets (CMakePresets.json). The
# sanitizer build batches the engine's sources and compiles each test source
# and fuzz target alone; the optimised build is the players' build
# (scripts/play.sh: g++, Release, each engine source alone) with the tests
# and benchmarks added, the tests batched. So every source of the tree is
# compiled alone in one of the two, and one that builds only beside a
# batch-mate fails here. The benchmarks are built with the optimised build,
# where they belong.
build=build/sanitize
configure_sanitize() { cmake --preset sanitize >/dev/null; }
phase sanitize-configure configure_sanitize
phase sanitize-build cmake --build "$build" -j "$jobs"
# -Werror holds the rule that the tree builds free of g++ warnings. The whole
# suite runs here, and each benchmark once, briefly, as a proof that it
# builds and works.
optimised=build/test-optimised
# The optimised build must compile the players' objects and link their
# programs, modules and libraries exactly as the players' build does (but
# for -Werror): scripts/same-as-players.sh configures the players' build
# beside it and compares every compile and link.
configure_optimised() {
  cmake --preset players-tested >/dev/null && bash scripts/same-as-players.sh "$optimised"
}
phase optimised-configure configure_optimised
# The optimised build starts now, behind the sanitizer build's tests, in the
# idle scheduling class: it takes only the processor time those tests leave
# unused (they wait for the games' own clocks, the X server and the window
# manager), so it neither slows them nor crowds their waits, and once they
# end it has the machine. It stays in this session: the kernel shares the
# processor between sessions first, and a session of its own would take an
# equal share from the tests. Its own process group (job control, for this
# one command) lets a failed run stop it whole.
idle_class=(nice -n 19)
chrt --idle 0 true 2>/dev/null && idle_class=(chrt --idle 0)
optimised_log=$(mktemp)
set -m
"${idle_class[@]}" cmake --build "$optimised" -j "$jobs" >"$optimised_log" 2>&1 &
optimised_build=$!
set +m
stop_optimised_build() {
  if [ -n "${optimised_build:-}" ]; then kill -TERM -- "-$optimised_build" 2>/dev/null || true; fi
  rm -f "$optimised_log"
}
trap 'stop_optimised_build; print_phases; rm -f "$times_file" "$times_file".*' EXIT

# A failed test fails the run, and so does a test program that ended before
# its tests did or recorded a failed test, whatever its exit code; skipped
# and disabled tests are named after the run. Only a slice that failed for the
# machine alone (the harness's own steps before qvr ran found no working X
# server or window manager) runs once more, named in the log with its first
# run's output (scripts/ctest-slices.sh).
phase sanitize-ctest bash scripts/ctest-slices.sh "$build" --output-on-failure -j "$jobs" --timeout 600

# The rest of the optimised build, with the whole machine; its processor time
# (the part done behind the tests too) is counted here.
finish_optimised_build() {
  local status=0
  wait "$optimised_build" || status=$?
  optimised_build=
  cat "$optimised_log"
  return "$status"
}
phase optimised-build finish_optimised_build

# Twice as many tests as cores at once: here the real runs of qvr spend
# most of their time waiting for the game's own clock (fades, voices, the
# demo's story) and leave the cores idle, while the sanitizer build's runs
# use their cores whole and would miss their waits if crowded.
phase optimised-ctest bash scripts/ctest-slices.sh "$optimised" --output-on-failure -j "$((jobs * 2))" --timeout 600

# The fuzz targets share 40 seconds of each core: each runs for its share of
# that (1 to 10 seconds, and about two more to start, replay its seeds and
# check for leaks), so a two-core machine stays within CI's time as targets
# are added. The targets are links to one program (find -L follows them).
fuzz_seconds() {
  local targets
  targets=$(find -L "$build/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | wc -l)
  [ "$targets" -gt 0 ] || targets=1
  local share=$((40 * jobs / targets))
  [ "$share" -lt 1 ] && share=1
  [ "$share" -gt 10 ] && share=10
  echo "$share"
}
phase fuzz bash scripts/run-fuzz.sh "${QVR_FUZZ_SECONDS:-$(fuzz_seconds)}" "$build"
