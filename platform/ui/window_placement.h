// Placing top-level windows: centred on the desktop, as the dialogs asked at
// start-up and the settings sheet stand whatever window they belong to.
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

namespace pf {

// The top-left corner that centres a window of the size in the area; a
// window larger than the area keeps the area's top-left corner in view.
POINT CentredIn(const RECT& area, int32_t width, int32_t height);
// Moves the window (keeping its size) to the centre of the desktop, the
// primary display (GetSystemMetrics). False for no window.
bool CentreOnDesktop(HWND hwnd);

}  // namespace pf
