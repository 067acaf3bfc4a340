# The settings the suite runs with, sourced by scripts/test.sh and
# scripts/retest.sh: how the sanitizers report (a setting already in the
# environment is kept), and qvr without a display or a sound device.
suite_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$suite_scripts/lsan-suppressions.txt:print_suppressions=0}
export QVR_HEADLESS=1
unset suite_scripts
