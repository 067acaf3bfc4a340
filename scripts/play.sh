#!/usr/bin/env bash
# Installs what is missing, builds qvr and the demo game in Release and plays
# the demo. Without a display it runs headless: a click goes in after every
# presented frame, each presented frame is written as a BMP, and the game
# ends by its own quit.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The players' configuration is written once, in CMakePresets.json: CI's
# optimised build is this one with the tests added.
cmake --preset players >/dev/null
# Only what playing needs: the program, the modules it loads for movies and
# 3D models, and the demo game (with the tool that makes it).
cmake --build build/release -j "$(nproc)" --target qvr qvr_movie_decoder qvr_collada_reader qvr_demo_game

# The build made the game folder: its startup.xml and archives.
game=build/release/demo/game
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QVR_HEADLESS=1
  # A still screen is presented only when it changes (and redrawn whole every
  # few seconds), so a click after each presented frame keeps the game going.
  export QVR_CLICK_EVERY=${QVR_CLICK_EVERY:-1}
  export QVR_FRAME_DIR=${QVR_FRAME_DIR:-$PWD/build/release/frames}
  export QVR_FRAME_EVERY=${QVR_FRAME_EVERY:-1}
  # Only a safety net: the game ends itself long before. Game frames count,
  # drawn or not.
  export QVR_QUIT_AFTER_FRAMES=${QVR_QUIT_AFTER_FRAMES:-5000}
  mkdir -p "$QVR_FRAME_DIR"
  rm -f "$QVR_FRAME_DIR"/frame_*.bmp
  echo "no display: playing headless, frames in $QVR_FRAME_DIR"
fi
cd "$game"
exec "$OLDPWD/build/release/app/qvr"
