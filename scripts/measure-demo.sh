#!/usr/bin/env bash
# Measures the Release build playing the demo game headless, as the play
# command does (a click after every presented frame, the game ends itself):
#   - start to first presented frame: from just before qvr starts to the
#     moment the window server wrote presented frame 1 (its file's time);
#   - CPU time per frame: user + system time of the whole run (start-up
#     included) over the game frames it ran (wall time x 60), and over the
#     presented frames; measured in runs without the frame dump, which costs
#     time of its own, with the presented frames counted by a run with it;
#   - peak memory: the largest resident set of the runs without the dump.
# Each figure is the median of QVR_MEASURE_RUNS runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset players >/dev/null
cmake --build build/release -j "$(nproc)" --target qvr qvr_demo_game >/dev/null

root=$PWD
game=$root/build/release/demo/game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/frames"
export HOME=$work/home XDG_CONFIG_HOME= QVR_HEADLESS=1 QVR_CLICK_EVERY=1 QVR_QUIT_AFTER_FRAMES=5000
runs=${QVR_MEASURE_RUNS:-5}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$work/first" ; : >"$work/presented" ; : >"$work/cpu_game" ; : >"$work/cpu_presented" ; : >"$work/rss" ; : >"$work/wall"
for _ in $(seq "$runs"); do
  # With the dump: the first presented frame and the number presented.
  rm -f "$work/frames"/frame_*.bmp
  start=$(date +%s.%N)
  (cd "$game" && QVR_FRAME_DIR=$work/frames "$root/build/release/app/qvr" >/dev/null 2>&1)
  first=$(stat -c %.9Y "$work/frames/frame_000001.bmp")
  presented=$(find "$work/frames" -name 'frame_*.bmp' | wc -l)
  awk -v a="$first" -v b="$start" 'BEGIN {print (a - b) * 1000}' >>"$work/first"
  echo "$presented" >>"$work/presented"
  # Without it: CPU time and memory.
  (cd "$game" && /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$root/build/release/app/qvr" >/dev/null 2>&1)
  read -r wall user sys rss <"$work/time"
  echo "$wall" >>"$work/wall"
  awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {print (u + s) * 1000 / (w * 60)}' >>"$work/cpu_game"
  awk -v u="$user" -v s="$sys" -v n="$presented" 'BEGIN {print (u + s) * 1000 / n}' >>"$work/cpu_presented"
  echo "$rss" >>"$work/rss"
done

printf 'runs: %d\n' "$runs"
printf 'start to first presented frame: %.1f ms\n' "$(median <"$work/first")"
printf 'whole play (wall): %.2f s, presented frames: %d\n' "$(median <"$work/wall")" "$(median <"$work/presented")"
printf 'CPU time per game frame (60 a second, start-up included): %.2f ms\n' "$(median <"$work/cpu_game")"
printf 'CPU time per presented frame (start-up included): %.2f ms\n' "$(median <"$work/cpu_presented")"
printf 'peak memory (resident): %.1f MB\n' "$(median <"$work/rss" | awk '{print $1 / 1024}')"
