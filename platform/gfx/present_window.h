// The window a device presents into, in place of the original window handle.
//
// The device calls it from the game thread. An implementation on a real
// window hands frames and cursor changes to the thread that owns the window;
// MemoryWindow keeps everything in memory for headless runs and tests.
#pragma once

#include <cstdint>

#include "platform/gfx/d3d_types.h"
#include "platform/ui/window_message.h"

namespace pf {

class PresentWindow {
 public:
  virtual ~PresentWindow() = default;

  // The client rectangle: (0, 0) to the client size.
  virtual RECT ClientRect() = 0;
  virtual bool IsMinimized() = 0;
  // Copies `rect` (inside width x height, already clipped) of a 32-bit
  // B, G, R, X image to the same place of the window image.
  virtual bool Present(const uint32_t* pixels, int32_t pitch_pixels, int32_t width, int32_t height,
                       const RECT& rect) = 0;
  // A 32 x 32 A8R8G8B8 colour cursor with its hot spot.
  virtual bool SetCursorImage(const uint32_t* argb32x32, uint32_t hot_x, uint32_t hot_y) = 0;
  virtual void ShowCursor(bool show) = 0;
  // Posts a window message (the device wrapper re-applies the cursor shape this way).
  virtual void PostMessage(WindowMessage message, uintptr_t wparam, intptr_t lparam) = 0;
  // Whether the window can wait for the vertical blank before presenting.
  virtual bool WaitForVerticalBlank() { return false; }
};

}  // namespace pf
