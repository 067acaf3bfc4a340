#!/usr/bin/env bash
# After a change: the steps of scripts/test.sh on the sanitizer build,
# without the installation check and the optimised build. Checks the layout
# of the sources, builds build/sanitize, runs the whole suite as test.sh
# runs it (its settings, its slices, its one more run of a slice that failed
# for the machine alone), then every fuzz target for QVR_FUZZ_SECONDS
# seconds (5 unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/suite-settings.sh
bash scripts/check-format.sh
[ -f build/sanitize/build.ninja ] || cmake --preset sanitize >/dev/null
cmake --build build/sanitize -j "$(nproc)"
bash scripts/ctest-slices.sh build/sanitize --output-on-failure -j "$(nproc)" --timeout 600
bash scripts/run-fuzz.sh "${QVR_FUZZ_SECONDS:-5}" build/sanitize
