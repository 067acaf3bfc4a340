// The present window of a real window: the device presents through the
// window server, reads the client area and the minimised state from the
// window, and posts its messages to the window's queue.
#pragma once

#include "platform/gfx/present_window.h"
#include "platform/ui/ui_types.h"

namespace pf {

class HwndPresentWindow : public PresentWindow {
 public:
  explicit HwndPresentWindow(HWND hwnd) : hwnd_(hwnd) {}

  HWND Hwnd() const { return hwnd_; }
  RECT ClientRect() override;
  bool IsMinimized() override;
  bool Present(const uint32_t* pixels, int32_t pitch_pixels, int32_t width, int32_t height, const RECT& rect) override;
  // The colour cursor is the window's own: the window server shows it over
  // the window while the window uses it (UseColourCursor), and shows or
  // hides it apart from the system cursor.
  bool SetCursorImage(const uint32_t* argb32x32, uint32_t hot_x, uint32_t hot_y) override;
  void ShowCursor(bool show) override;
  void PostMessage(WindowMessage message, uintptr_t wparam, intptr_t lparam) override;

 private:
  HWND hwnd_;
};

}  // namespace pf
