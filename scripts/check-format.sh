#!/usr/bin/env bash
# Fails, naming each line, when a tracked .cpp or .h file leaves the layout
# .clang-format describes. `clang-format-14 -i FILE` puts a file back in it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -P "$(nproc)" -n 64 clang-format-14 --dry-run -Werror
