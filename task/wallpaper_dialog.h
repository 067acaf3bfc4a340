// Dialog 212, "壁紙の変更": whether the copied picture becomes the desktop
// wallpaper now, and in which style. It has no close box and closes only
// through OK; choosing "現在の壁紙を変更しない" ends it as a Cancel.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

inline constexpr int32_t kWallpaperDialog = 212;
inline constexpr int32_t kWallpaperChangeNow = 1175;  // radio: change it now
inline constexpr int32_t kWallpaperLeave = 1176;      // radio: leave the wallpaper as it is
inline constexpr int32_t kWallpaperCentre = 1170;     // style radios, enabled only with 1175
inline constexpr int32_t kWallpaperTile = 1171;
inline constexpr int32_t kWallpaperStretch = 1172;
inline constexpr int32_t kWallpaperCurrentStyle = 1173;

// The style the dialog reports: 1 centre, 2 tile, 3 stretch, 0 keep the
// desktop's current style.
inline constexpr int32_t kWallpaperStyleCurrent = 0;

// Shows the dialog modally over `owner` on the calling thread. True (with
// *style) when the player chose to change the wallpaper; false when the
// player chose not to, or the dialog could not be shown.
bool AskWallpaperStyle(pf::HWND owner, int32_t* style);
