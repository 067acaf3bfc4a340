// The shell-facing helpers: texts for a failed start of an outside program and
// the desktop wallpaper.
#pragma once

#include <string>

#include "platform/os/desktop_open.h"
#include "platform/os/desktop_wallpaper.h"
#include "platform/ui/ui_types.h"

namespace qn {

// The message (Shift-JIS) for a result code of starting an outside program,
// shown in a box with the caption "エラー"; null for codes without one.
const char* GetShellExecuteErrorText(int code);
// The caption of that box (Shift-JIS).
const char* GetShellExecuteErrorCaption();

// A program of the desktop's that opening something needs, the package that
// brings it, and what it is in the player's words (UTF-8).
struct DesktopProgram {
  const char* program;
  const char* package;
  const char* role_for_player;
};
// The desktop's opener of files, folders and addresses.
inline constexpr DesktopProgram kDesktopOpenerProgram{pf::kDesktopOpener, pf::kDesktopOpenerPackage,
                                                      "ファイルやフォルダを開くプログラム"};

// What the desktop was asked to open: the console's words (English) and the
// box's (Japanese), both UTF-8.
struct OpenedThing {
  const char* console;
  const char* player;
};

// The desktop could not open `what`. Where its program is not installed (a
// system without a desktop's tools), tells the player in Japanese which
// program is missing and which package brings it, in a box owned by
// `owner`, and on the console in English: a player started from a desktop
// menu never sees the console, and has no other way to learn it. False,
// with nothing told, when the program is there (it failed otherwise).
bool TellMissingProgram(pf::HWND owner, const OpenedThing& what, const DesktopProgram& program);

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
