#!/usr/bin/env bash
# Installs what is missing, builds qvr and the demo game in Release and plays
# the demo. Without a display it runs headless and writes a frame dump.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVR_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

game=build/release/demo/game
mkdir -p "$game"
cp demo/startup.xml "$game/"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QVR_HEADLESS=1
  # Frames are counted as presented, and a still screen is presented only
  # when it changes (and redrawn whole every few seconds).
  export QVR_QUIT_AFTER_FRAMES=${QVR_QUIT_AFTER_FRAMES:-3}
  export QVR_FRAME_DIR=${QVR_FRAME_DIR:-$PWD/build/release/frames}
  export QVR_FRAME_EVERY=${QVR_FRAME_EVERY:-1}
  mkdir -p "$QVR_FRAME_DIR"
  echo "no display: playing headless, frames in $QVR_FRAME_DIR"
fi
cd "$game"
exec "$OLDPWD/build/release/app/qvr"
