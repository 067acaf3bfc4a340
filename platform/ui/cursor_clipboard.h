// The system cursor and the clipboard, through the window server.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ui_types.h"

namespace pf {

// The cursor's display count: each call adds 1 (show) or takes 1 away (hide);
// the cursor shows while the count is 0 or more. Returns the new count.
int ShowCursor(bool show);
// Whether the window shows its own colour cursor (given by its drawing
// device) or the system cursor.
void UseColourCursor(HWND hwnd, bool use);
// Moves the pointer to a point of the window's client area.
bool SetClientCursorPos(HWND hwnd, int x, int y);

// Clipboard text in CP932 (converted to and from UTF-8 at the desktop).
bool SetClipboardText(std::string_view text_cp932);
std::string GetClipboardText();

}  // namespace pf
