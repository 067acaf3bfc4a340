#!/usr/bin/env bash
# Runs CTest in a build folder: `ctest-slices.sh BUILD [ctest arguments...]`.
# A test that fails fails the run; nothing is run again to see it pass.
#
# An exit code says nothing of a run that never reached its end (a test
# body's `_Exit(0)` ends its program with CTest's "Passed"), nor of what ran
# after it (an `atexit` handler or a static object's destructor may end the
# program with 0 after a failure). The test programs' main
# (tests/support/test_main/test_main.cpp) keeps two records for this script:
# GoogleTest makes a file for its run in $QVR_UNFINISHED_RUNS as the run
# begins and removes it as the run ends, and the program writes
# $QVR_TEST_OUTCOMES/<slice>.txt, a line for each failed assertion as it
# fails (its own or a forked process's), each skipped test and each
# disabled one. A file left in the first folder, or a failure in the record
# of a slice CTest passed, fails the run whatever the slice's exit code
# said. The skipped and disabled tests of the run are named after it.
#
# The one exception is a failure the test harness knows to be the machine's
# (tests/support/environment_failure.h): one of its own steps before qvr
# ran found the machine wanting (the private X server gave no display or did
# not answer, openbox did not start or never took the screen or its keys),
# and every failed assertion of the test carries that note. A test program
# whose only failures were of that kind exits with a code CTest shows as a
# skip and writes the tests and their notes to
# $QVR_ENVIRONMENT_FAILURES/<slice>.txt. Such a slice runs once more only
# when what this script saw of it agrees: its run ended, its output shows
# each test of its report failed and each line of its notes, and each test
# its outcome record names failed is in that report. It is named
# here as an environment failure, with its notes and its whole output of that
# run (CTest shows no skipped test's output); a second failure of any kind
# fails the run, and so does any other failure at once, and a skip that
# comes without that report or that its output does not bear out.
set -euo pipefail

build=$(cd "$1" && pwd)
shift
notes=$build/environment-failures
unfinished=$build/unfinished-runs
outcomes=$build/test-outcomes
output=$notes.log

# run ARGS...: ctest with the arguments, the programs' folders emptied first
# and its output kept for the lists of slices it failed and skipped.
run() {
  rm -rf "$notes" "$unfinished" "$outcomes"
  mkdir -p "$notes" "$unfinished" "$outcomes"
  local status=0
  QVR_ENVIRONMENT_FAILURES=$notes QVR_UNFINISHED_RUNS=$unfinished QVR_TEST_OUTCOMES=$outcomes \
    ctest --test-dir "$build" "$@" 2>&1 | tee "$output" || status=$?
  return "$status"
}

# The slices the last run skipped: CTest lists them after its summary as
# "  12 - qvr_app_tests.3 (Skipped)". A skip is the test programs' environment
# code (no test program skips a whole slice otherwise).
skipped_slices() {
  sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (Skipped)$/\1/p' "$output" | sort -u
}

# The slices the last run failed, listed the same way with another state
# ("(Failed)", "(SEGFAULT)", "(Timeout)"); CTest showed their output.
failed_slices() {
  sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (\(.*\))$/\1 \2/p' "$output" | awk '$2 != "Skipped" { print $1 }' |
    sort -u
}

# The slices whose program ended inside its run in the last run.
unfinished_slices() {
  find "$unfinished" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort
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

# fail_unfinished: fails, naming them, when programs of the last run ended
# inside their run; the output of each that CTest did not fail (a pass or a
# skip) is shown, as CTest showed the others'.
fail_unfinished() {
  local slice
  local -a left
  mapfile -t left < <(unfinished_slices)
  [ ${#left[@]} -eq 0 ] && return 0
  local failed
  failed=$(failed_slices)
  for slice in "${left[@]}"; do
    echo "ended before its tests did, whatever its exit code said: $slice"
    if ! grep -Fxq -- "$slice" <<<"$failed"; then
      echo "    its output:"
      output_of "$slice" | sed 's/^/    | /'
    fi
  done
  echo "programs ended inside their run: the run fails"
  return 1
}

# recorded KIND SLICE: the tests the slice's outcome record names with the
# kind ("failed", "failed in a forked process", "skipped", "disabled").
recorded() {
  [ -f "$outcomes/$2.txt" ] || return 0
  awk -F '\t' -v kind="$1" '$1 == kind { print $2 }' "$outcomes/$2.txt" | sort -u
}

# failed_in_record SLICE: each test the slice's record names failed, the
# program's own failures and those of processes its tests forked.
failed_in_record() {
  { recorded failed "$1"; recorded "failed in a forked process" "$1" | sed 's/$/ (in a process it forked)/'; } |
    sort -u
}

# slices_recorded: every slice of the last run that wrote an outcome record.
slices_recorded() {
  find "$outcomes" -mindepth 1 -maxdepth 1 -name '*.txt' -printf '%f\n' | sed 's/[.]txt$//' | sort
}

# fail_printed_failures: fails, naming them, when a slice that CTest passed
# recorded a failed assertion: a program that ended with 0 after its run
# (an `atexit` handler's exit, a static destructor's), or whose forked
# process failed after the program's last test.
fail_printed_failures() {
  local slice failed found=0
  local -a passed
  mapfile -t passed < <(comm -23 <(slices_recorded) <({ failed_slices; skipped_slices; } | sort -u))
  for slice in "${passed[@]}"; do
    failed=$(failed_in_record "$slice")
    [ -z "$failed" ] && continue
    found=1
    echo "printed a failed test, whatever its exit code said: $slice"
    sed 's/^/    failed: /' <<<"$failed"
    echo "    its output:"
    output_of "$slice" | sed 's/^/    | /'
  done
  [ "$found" -eq 0 ] && return 0
  echo "programs that failed a test ended as a success: the run fails"
  return 1
}

# name_tests_not_run: each test of the last run that was skipped or
# disabled, with its slice; nothing when there are none.
name_tests_not_run() {
  local slice kind test
  for kind in skipped disabled; do
    while IFS= read -r slice; do
      while IFS= read -r test; do
        if [ -n "$test" ]; then echo "$kind: $test ($slice)"; fi
      done < <(recorded "$kind" "$slice")
    done < <(slices_recorded)
  done
}

# record_within_report SLICE: true when each test the slice's record names
# failed is one its environment report names.
record_within_report() {
  local test
  while IFS= read -r test; do
    [ -z "$test" ] && continue
    grep -Fxq -- "$test:" "$notes/$1.txt" || return 1
  done < <(failed_in_record "$1")
}

# report_borne_out SLICE: true when the slice's output shows what its report
# says: each test it names as failed by GoogleTest ("[  FAILED  ] Suite.Test",
# then the time or a parameter's description), and each line of its notes
# (the session printed each as it noted it, and the test's assertion quoted
# it).
report_borne_out() {
  local said line
  said=$(output_of "$1")
  while IFS= read -r line; do
    case $line in
      "    "*) grep -Fxq -- "${line#    }" <<<"$said" || return 1 ;;
      ?*:)
        awk -v failed="[  FAILED  ] ${line%:}" '
          index($0, failed) == 1 && (length($0) == length(failed) || substr($0, length(failed) + 1, 1) ~ /[ ,]/) {
            found = 1
          }
          END { exit !found }' <<<"$said" || return 1
        ;;
      *) return 1 ;;
    esac
  done <"$notes/$1.txt"
}

status=0
run "$@" || status=$?
name_tests_not_run
fail_unfinished || status=1
fail_printed_failures || status=1
mapfile -t slices < <(skipped_slices)
if [ "$status" -ne 0 ]; then
  [ ${#slices[@]} -gt 0 ] && tell "environment failure (not rerun: the run fails for another reason)" "${slices[@]}"
  exit "$status"
fi
[ ${#slices[@]} -eq 0 ] && exit 0

# Only the harness's own findings are run again: a program that exited with
# the machine's code without the report its main writes for them, or with
# one its output does not bear out, did not get there by the verdict (a
# test body that ended the program itself).
for slice in "${slices[@]}"; do
  if [ ! -s "$notes/$slice.txt" ]; then
    tell "exited as the machine's failure without the harness's report (not rerun): the run fails" "${slices[@]}"
    exit 1
  fi
  if ! report_borne_out "$slice"; then
    tell "exited as the machine's failure with a report its output does not show (not rerun): the run fails" \
      "$slice"
    exit 1
  fi
  if ! record_within_report "$slice"; then
    tell "exited as the machine's failure with failed tests its report does not name (not rerun): the run fails" \
      "$slice"
    exit 1
  fi
done

echo
tell "environment failure, rerun" "${slices[@]}"
regex=$(printf '%s\n' "${slices[@]}" | sed 's/[.]/\\./g' | paste -sd '|')
# The last -R wins over one among the caller's arguments.
run "$@" -R "^($regex)\$" || status=$?
fail_unfinished || status=1
fail_printed_failures || status=1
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
