// The desktop wallpaper. Linux has no common interface for it: each desktop
// keeps it in its own settings store and offers its own tool to change it.
// The desktops known here are reached through their tools, run with an
// argument list and never a shell: the GNOME family (gsettings), KDE Plasma
// (plasma-apply-wallpaperimage) and Xfce (xfconf-query). Elsewhere the
// wallpaper cannot be set, and the caller is told so.
#pragma once

#include <string>
#include <string_view>

namespace pf {

enum class WallpaperStyle : int {
  kKeep = -1,  // set the picture only
  kCentre = 1,
  kTile = 2,
  kStretch = 3,
};

enum class WallpaperResult : int {
  kSet = 0,    // the desktop shows the picture (in the style, where it has one)
  kNoDesktop,  // no desktop whose wallpaper this program can set
  kNoPicture,  // the path names no regular file
  kFailed,     // the desktop's tool is missing or refused the change
};

// Which desktop XDG_CURRENT_DESKTOP names, as far as the wallpaper goes.
enum class WallpaperDesktop : int { kNone, kGnome, kKde, kXfce };
WallpaperDesktop CurrentWallpaperDesktop();

// Shows the picture at `path` (an existing file, UTF-8 Linux path) as the
// wallpaper with the given style; another style value sets the picture only.
// Plasma's tool takes the picture alone: there the desktop keeps its style.
// For a picture the player chose (see os/by_path_files.h).
namespace by_path {
WallpaperResult SetDesktopWallpaper(const std::string& path, int style);
}  // namespace by_path

// The same for a name confined below `base` (ResolveConfinedBelow): the
// picture is opened beneath the base, and the desktop is given the path of
// the very file opened, so a link swapped in after the name was checked
// shows no picture from outside the base.
WallpaperResult SetDesktopWallpaperBeneath(const std::string& base, std::string_view below, int style);

}  // namespace pf
