#!/usr/bin/env bash
# Runs CTest in a build folder: `ctest-slices.sh BUILD [ctest arguments...]`.
# A test that fails fails the run; nothing is run again to see it pass.
#
# The one exception is a failure the test harness knows to be the machine's:
# the private X server gave no display, a tool's connection to it was
# refused (tests/support/environment_failure.h). A test program whose only
# failures were of that kind exits with a code CTest shows as a skip and
# writes why to $QVR_ENVIRONMENT_FAILURES/<slice>.txt. Such slices are named
# here as environment failures and run once more; a second failure of any
# kind fails the run, and so does any other failure at once.
set -euo pipefail

build=$1
shift
notes=$(cd "$build" && pwd)/environment-failures
output=$notes.log

# run ARGS...: ctest with the arguments, its notes folder emptied first and
# its output kept for the list of slices it skipped.
run() {
  rm -rf "$notes"
  mkdir -p "$notes"
  local status=0
  QVR_ENVIRONMENT_FAILURES=$notes ctest --test-dir "$build" "$@" 2>&1 | tee "$output" || status=$?
  return "$status"
}

# The slices the last run skipped: CTest lists them after its summary as
# "  12 - qvr_app_tests.3 (Skipped)". A skip is the test programs' environment
# code (no test program skips a whole slice otherwise).
skipped_slices() {
  sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$output" | sort -u
}

# tell HEADING SLICE...: each slice with the reasons its program gave.
tell() {
  local heading=$1 slice
  shift
  for slice in "$@"; do
    echo "$heading: $slice"
    if [ -s "$notes/$slice.txt" ]; then
      sed 's/^/    /' "$notes/$slice.txt"
    else
      echo "    (its program gave no reason)"
    fi
  done
}

status=0
run "$@" || status=$?
mapfile -t slices < <(skipped_slices)
if [ "$status" -ne 0 ]; then
  [ ${#slices[@]} -gt 0 ] && tell "environment failure (not rerun: other tests failed)" "${slices[@]}"
  exit "$status"
fi
[ ${#slices[@]} -eq 0 ] && exit 0

echo
tell "environment failure, rerun" "${slices[@]}"
regex=$(printf '%s\n' "${slices[@]}" | sed 's/[.]/\\./g' | paste -sd '|')
# The last -R wins over one among the caller's arguments.
run "$@" -R "^($regex)\$" || status=$?
mapfile -t again < <(skipped_slices)
if [ ${#again[@]} -gt 0 ]; then
  tell "environment failure again, the run fails" "${again[@]}"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "a slice rerun after an environment failure failed: the run fails"
  exit "$status"
fi
echo "the slices rerun after an environment failure passed"
