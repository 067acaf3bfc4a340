#!/usr/bin/env bash
# Fails unless a build folder compiles every object of the players' build
# (the "players" preset, which scripts/play.sh builds) with exactly the
# players' command, -Werror aside: CI's optimised build must be the build
# players make, with the tests added, not a build like it.
#   bash scripts/same-as-players.sh BUILD
# It configures the players' build in build/players-config (nothing is
# built there) and compares the two compilation databases.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
build=$(cd "$1" && pwd)
players=$PWD/build/players-config
cmake --preset players -B "$players" >/dev/null

# Each object of a compilation database and its command, one to a line
# ("object<TAB>command", the object named by the command's -o), with the
# build folder's own path written BUILD so that two folders compare. CMake
# writes one field to a line.
commands_of() {
  awk -v dir="$1" '
    function value(line) { sub(/^[^:]*: "/, "", line); sub(/",?$/, "", line); return line }
    /^  "command": / { command = value($0)
      if (!match(command, / -o [^ ]+/)) next
      output = substr(command, RSTART + 4, RLENGTH - 4)
      while ((at = index(command, dir)) > 0)
        command = substr(command, 1, at - 1) "BUILD" substr(command, at + length(dir))
      gsub(/ -Werror( |$)/, " ", command)
      print output "\t" command }' "$1/compile_commands.json" | sort
}

mismatches=$(join -t $'\t' -a 1 -e MISSING -o 0,1.2,2.2 <(commands_of "$players") <(commands_of "$build") |
  awk -F'\t' '$2 != $3')
if [ -n "$mismatches" ]; then
  echo "$build does not compile these objects as the players' build does:"
  echo "$mismatches" | head -n 10 | awk -F'\t' '{ print "  " $1 "\n    players: " $2 "\n    here:    " $3 }'
  echo "  ($(echo "$mismatches" | wc -l) objects in all; the optimised build's preset may only add to the players')"
  exit 1
fi
echo "$(commands_of "$players" | wc -l) objects of the players' build are compiled here exactly as players compile them"
