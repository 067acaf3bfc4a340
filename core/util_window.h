// Window placement helpers and the message box of a failed program start.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

namespace qn {

// `rect` holds a client width and height in right and bottom; the client
// rectangle is centred on the primary display and grown to the window
// rectangle of that style (extended style -1: none). 1 when written back.
int CenterWindowRectOnScreen(pf::RECT* rect, uint32_t style, uint32_t ex_style, int has_menu);
// Moves the window, size kept, so its centre lies over the reference
// window's centre; 0 when either is not a window.
int CenterWindowOver(pf::HWND reference, pf::HWND window);
// Brings the window to the front and gives it the focus (the desktop may
// refuse the focus); 0 when not a window.
int ForceForegroundWindow(pf::HWND window);
// Both corners from the window's client coordinates to the screen's; 0 when
// not a window.
int ClientRectToScreen(pf::RECT* rect, pf::HWND window);
// The save-file dialog over the owner. `filter` holds pairs of CP932 texts,
// each ended by a NUL, a kind's description and its patterns
// ("壁紙ファイル(*.bmp)\0*.bmp\0全てのファイル(*.*)\0*.*\0"), ended by an
// empty text; the first kind is chosen when it opens. `path` is a 260-byte
// buffer: the engine path to start from, and on OK the file chosen (the
// default extension added to a name without one; a file that exists is
// replaced only when the player agrees). Nonzero on OK; the current folder
// stays as it is.
int ChooseSaveFileName(pf::HWND owner, const char* filter, const char* title, const char* default_extension,
                       char* path);
// The box with the caption "エラー" and the text of the code; codes without a
// text show nothing. Returns the box's answer, 0 when nothing was shown.
int ShowShellExecuteError(pf::HWND owner, int code);

}  // namespace qn
