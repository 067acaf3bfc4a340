#!/usr/bin/env bash
# Installs every Debian package that building, testing and playing qvr needs.
# Safe to run again: when everything is present it does nothing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config
  lld  # links the many test, benchmark and fuzz programs quickly
  # the sanitizer and fuzz build: libFuzzer and the sanitizer runtimes, and
  # llvm-symbolizer so their reports name functions and lines (it and
  # llvm-objdump also serve the checks of the tree's rules, which read what
  # each function calls, and where, with them)
  clang libclang-rt-14-dev llvm
  # engine libraries
  zlib1g-dev libxml2-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev
  libcollada-dom-dev libboost-filesystem-dev libboost-system-dev
  libsdl2-dev libx11-dev libimgui-dev libfreetype-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libenet-dev
  # xdg-open: the desktop's opener, through which qvr opens the save folder,
  # the system report, the manual and a game's web pages
  xdg-utils
  # what a file handed to that opener is taken for: GIO's content-type guess
  # and the shared MIME database it reads (not brought without recommends)
  libglib2.0-dev shared-mime-info
  # tests and benchmarks (the benchmark references included)
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev libpng-dev liblua5.4-dev
  time  # scripts/measure-demo.sh and bench_startup: CPU time and peak memory of the demo
  # the real-display test: a private X server, and xwd to read windows back
  xvfb x11-apps
  # the real-desktop tests: input through the X server, and a small window manager
  xdotool openbox
  # and the window properties read back (xprop), and the window manager asked
  # as a panel or a player's key would ask it (wmctrl)
  x11-utils wmctrl
  # and the pointer's cursor image, which a window dump does not show
  libx11-dev libxfixes-dev
  # a real-desktop test that waits in vain shows where qvr's threads stand
  gdb
  # the format check
  clang-format
)

# One query for the whole list: this runs before every build.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
