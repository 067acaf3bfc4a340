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
// The box with the caption "エラー" and the text of the code; codes without a
// text show nothing. Returns the box's answer, 0 when nothing was shown.
int ShowShellExecuteError(pf::HWND owner, int code);

}  // namespace qn
