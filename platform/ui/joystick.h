// Joystick 0 as the engine sees it: a position on a 0..65535 range in both
// axes and 32 buttons. The window server feeds the state from the desktop's
// first joystick; a window that captures the joystick is posted a message
// for every change (MM_JOY1MOVE, MM_JOY1BUTTONDOWN, MM_JOY1BUTTONUP;
// wParam = the button mask, lParam = x | y << 16).
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

namespace pf {

struct JoystickRange {
  int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// Captures joystick 0 for the window: false (and nothing is ever posted)
// when no joystick is attached.
bool CaptureJoystick(HWND hwnd, JoystickRange* range);
// Ends the window's capture.
void ReleaseJoystick(HWND hwnd);

// The server's side: a joystick came or went, and its state now. Axes come
// as the desktop reports them (-32768..32767) and are mapped onto 0..65535.
void SetJoystickAttached(bool attached);
void ReportJoystickState(int32_t axis_x, int32_t axis_y, uint32_t buttons);

}  // namespace pf
