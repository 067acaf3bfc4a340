#!/usr/bin/env bash
# Fails unless the build folder BUILD compiles every object and links every
# program, module, shared library and archive of the build folder REFERENCE
# with exactly REFERENCE's command, -Werror aside; BUILD may make more of
# its own. Both are CMake builds with the Ninja generator:
#   bash scripts/same-commands.sh REFERENCE BUILD
# On a difference it names how many differ, shows the first ten and exits 1.
# scripts/same-as-players.sh holds CI's optimised build and the benchmarks'
# build to the players' build with it.
set -euo pipefail
export LC_ALL=C
reference=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

# CMake's Ninja generator names each link rule by what it makes
# (CXX_EXECUTABLE_LINKER__qvr_Release); compiles are in compile_commands.json.
link_rule='^(C|CXX)_(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY|STATIC_LIBRARY)_LINKER__'

# The link rules of a build folder, one to a line.
link_rules_of() {
  ninja -C "$1" -t rules | grep -E "$link_rule" || true
}

# Each object and linked file of a build folder and its command, one to a
# line ("file<TAB>command", sorted), with the folder's own path written
# BUILD so that two folders compare. A compile names its object by -o, a
# link by ninja's "output" (an archive's command has no -o). Both databases
# write one field to a line.
commands_of() {
  local dir=$1 rules
  rules=$(link_rules_of "$dir")
  {
    cat "$dir/compile_commands.json"
    # -x writes a response file's words (a long link's objects) in place.
    [ -z "$rules" ] || ninja -C "$dir" -t compdb -x $rules
  } | awk -v dir="$dir" '
    function value(line) { sub(/^[^:]*: "/, "", line); sub(/",?$/, "", line); return line }
    /^ *"command": / { command = value($0) }
    /^ *"output": / { output = value($0) }
    /^ *},?$/ {
      if (output == "" && match(command, / -o [^ ]+/)) output = substr(command, RSTART + 4, RLENGTH - 4)
      if (output != "") {
        while ((at = index(command, dir)) > 0)
          command = substr(command, 1, at - 1) "BUILD" substr(command, at + length(dir))
        # CI builds with every warning an error; nothing else is excused.
        gsub(/ -Werror( |$)/, " ", command)
        print output "\t" command
      }
      command = output = "" }' | sort
}

# A reference without compiles or links would compare nothing and pass.
if [ -z "$(link_rules_of "$reference")" ] || ! grep -q '"command": ' "$reference/compile_commands.json"; then
  echo "$reference holds no compile or no link commands: there is nothing to compare $build with"
  exit 1
fi

expected=$(commands_of "$reference")
mismatches=$(join -t $'\t' -a 1 -e MISSING -o 0,1.2,2.2 <(printf '%s\n' "$expected") <(commands_of "$build") |
  awk -F'\t' '$2 != $3')
if [ -n "$mismatches" ]; then
  echo "$build does not compile or link these as $reference does:"
  # awk reads the whole list (a reader that stops early would end the
  # writer by SIGPIPE before the count).
  awk -F'\t' -v all="$(wc -l <<<"$expected")" 'NR <= 10 { print "  " $1 "\n    reference: " $2 "\n    here:      " $3 }
    END { print "  (" NR " of " all " differ; this build may add to the reference, never change it)" }' <<<"$mismatches"
  exit 1
fi
echo "$(wc -l <<<"$expected") objects and links of $reference are made here with exactly its commands"
