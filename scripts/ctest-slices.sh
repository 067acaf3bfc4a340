#!/usr/bin/env bash
# Runs CTest in a build folder: `ctest-slices.sh BUILD [ctest arguments...]`.
# A test that fails fails the run; nothing is run again to see it pass.
#
# The one exception is a failure the test harness knows to be the machine's
# (tests/support/environment_failure.h): one of its own steps before qvr
# ran found the machine wanting (the private X server gave no display or did
# not answer, openbox did not start or never took the screen or its keys),
# and every failed assertion of the test carries that note. A test program
# whose only failures were of that kind exits with a code CTest shows as a
# skip and writes the tests and their notes to
# $QVR_ENVIRONMENT_FAILURES/<slice>.txt. Such slices are named here as
# environment failures, with their notes and their whole output of that run
# (CTest shows no skipped test's output), and run once more; a second
# failure of any kind fails the run, and so does any other failure at once,
# and a skip that comes without that report.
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

# Where CTest keeps the whole output of every test of its last run, also of
# those it skipped.
ctest_log=$build/Testing/Temporary/LastTest.log

# output_of SLICE: what the slice's program printed in the last run, as
# CTest logged it in the slice's entry (which begins "N/M Test: SLICE"):
# after the line under "Output:", up to "<end of output>" (which CTest puts
# at the end of the last line when the program ended none).
output_of() {
  [ -f "$ctest_log" ] || return 0
  awk -v heading="Test: $1" '
    /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, " ") + 1) == heading { entry = 1; next }
    entry && !printing && $0 == "Output:" { getline; printing = 1; next }
    printing && /<end of output>$/ { sub(/<end of output>$/, ""); if ($0 != "") print; exit }
    printing { print }' "$ctest_log"
}

# tell HEADING SLICE...: each slice with the notes its program gave and all
# it printed.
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
    echo "    its output:"
    output_of "$slice" | sed 's/^/    | /'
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

# Only the harness's own findings are run again: a program that exited with
# the machine's code without the report its main writes for them did not
# get there by the verdict (a test body that ended the program itself).
for slice in "${slices[@]}"; do
  if [ ! -s "$notes/$slice.txt" ]; then
    tell "exited as the machine's failure without the harness's report (not rerun): the run fails" "${slices[@]}"
    exit 1
  fi
done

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
