#!/usr/bin/env bash
# Fails unless a build folder compiles every object and links every program,
# module and library of the players' build (the "players" preset, which
# scripts/play.sh builds) with exactly the players' command, -Werror aside:
# CI's optimised build and the benchmarks' build must be the build players
# make, with the tests or the benchmarks added, not a build like it.
#   bash scripts/same-as-players.sh BUILD
# It configures the players' build in build/players-config (nothing is
# built there) and compares the two folders' commands
# (scripts/same-commands.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
players=$PWD/build/players-config
cmake --preset players -B "$players" >/dev/null
bash scripts/same-commands.sh "$players" "$1"
