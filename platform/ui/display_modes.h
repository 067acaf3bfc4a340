// Display modes: the list the display offers, the current mode, and the
// switch to a mode of the game's size and back.
//
// The desktop's real mode is never changed. Full screen shows a virtual
// display of the requested mode, which the window server scales onto the
// desktop; every reader of the display size (system metrics, the current
// mode) sees the virtual display while it is set, and every top-level window
// is sent WM_DISPLAYCHANGE (wParam bits per pixel, lParam width | height << 16)
// before a change returns, as a real mode change does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_types.h"

namespace pf {

struct DisplayModeInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;  // bytes per pixel x 8: a 32-bit desktop is 32, never 24
  int32_t refresh_rate = 0;    // Hz, 0 when unknown
};

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Every mode the display offers, in a fixed order.
  virtual std::vector<DisplayModeInfo> ListModes() = 0;
  virtual DisplayModeInfo CurrentMode() = 0;
  // Switches to the mode; refresh rate 0 asks for none in particular. False
  // when the display refuses (the mode is then unchanged).
  virtual bool SetMode(int32_t width, int32_t height, int32_t bits_per_pixel, int32_t refresh_rate) = 0;
  // Back to the desktop's own mode.
  virtual bool RestoreDesktopMode() = 0;
};

// The backend in use: one installed by a test, else the virtual display.
DisplayBackend& CurrentDisplayBackend();
// Installs a backend (null returns to the virtual display).
void SetDisplayBackend(DisplayBackend* backend);

// The virtual display's size while a game mode is set; false at the desktop's mode.
bool VirtualDisplaySize(POINT& out);

// Sends WM_DISPLAYCHANGE to every top-level window.
void BroadcastDisplayChange(int32_t bits_per_pixel, int32_t width, int32_t height);

}  // namespace pf
