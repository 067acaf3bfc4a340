// The desktop wallpaper. Linux has no common interface for it: the desktops
// that keep it in their settings store (the GNOME family) are changed through
// their own settings tool, run with an argument list and never a shell.
#pragma once

#include <string>

namespace pf {

enum class WallpaperStyle : int {
  kKeep = -1,  // set the picture only
  kCentre = 1,
  kTile = 2,
  kStretch = 3,
};

// Shows the picture at `path` (an existing file, UTF-8 Linux path) as the
// wallpaper with the given style; another style value sets the picture only.
// True only when the desktop took both the picture and the style.
bool SetDesktopWallpaper(const std::string& path, int style);

}  // namespace pf
