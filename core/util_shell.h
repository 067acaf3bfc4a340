// The shell-facing helpers: texts for a failed start of an outside program and
// the desktop wallpaper.
#pragma once

#include <string>

#include "platform/os/desktop_wallpaper.h"

namespace qn {

// The message (Shift-JIS) for a result code of starting an outside program,
// shown in a box with the caption "エラー"; null for codes without one.
const char* GetShellExecuteErrorText(int code);
// The caption of that box (Shift-JIS).
const char* GetShellExecuteErrorCaption();

// An outside program that `what` (UTF-8) needs could not be started. Where
// it is not installed (a system without a desktop's tools), the console says
// which program is missing and which package brings it, for the player has
// no other way to learn it. Returns those words, or empty when the program
// is there and failed otherwise.
std::string TellMissingProgram(const char* what, const char* program, const char* package);

// Makes the picture file the desktop wallpaper: style 1 centre, 2 tile,
// 3 stretch, -1 keeps the style (another value sets the picture only).
// 1 only when the desktop took the picture and the style; 0 otherwise
// (always where the desktop offers no way to set it), with the reason in
// `why` when given.
int SetDesktopWallpaper(int style, const char* file, pf::WallpaperResult* why = nullptr);
// The same for a name a script gave, which may only name a file of the
// game folder: a name leading out of it sets nothing (and records no style),
// and the picture is opened beneath the folder, where its name was checked.
int SetGameFolderWallpaper(int style, const char* file, pf::WallpaperResult* why = nullptr);

}  // namespace qn
