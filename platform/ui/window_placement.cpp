/*
 * Centres a window on the primary display without resizing or restacking it.
 */
#include "platform/ui/window_placement.h"

#include <algorithm>

#include "platform/ui/window.h"

namespace pf {

POINT CentredIn(const RECT& area, int32_t width, int32_t height) {
  // An 800-wide window in a 1920-wide area starts 560 in; a wider one than the area would go
  // negative, hence the max.
  return POINT{area.left + std::max(0, (area.width() - width) / 2),
               area.top + std::max(0, (area.height() - height) / 2)};
}

bool CentreOnDesktop(HWND hwnd) {
  RECT window;
  if (!GetWindowRect(hwnd, window)) return false;
  const RECT desktop{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const POINT at = CentredIn(desktop, window.width(), window.height());
  return SetWindowPos(hwnd, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace pf
