/*
 * Forwards each present-window call to the window behind hwnd_, keeping no state but that handle.
 * Cursor calls go through the current window server, looked up afresh each time.
 */
#include "platform/gfx/hwnd_present_window.h"

#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace pf {

RECT HwndPresentWindow::ClientRect() {
  RECT r{};
  // A failed query gives an empty rectangle, not a partly filled one.
  if (!GetClientRect(hwnd_, r)) return RECT{};
  return r;
}

bool HwndPresentWindow::IsMinimized() { return IsIconic(hwnd_); }

bool HwndPresentWindow::Present(const uint32_t* pixels, int32_t pitch_pixels, int32_t width, int32_t height,
                                const RECT& rect) {
  // FrameView takes its pitch in bytes: 640 pixels become 2560.
  FrameView frame{reinterpret_cast<const uint8_t*>(pixels), width, height, pitch_pixels * 4};
  return PresentFrame(hwnd_, frame, rect);
}

bool HwndPresentWindow::SetCursorImage(const uint32_t* argb32x32, uint32_t hot_x, uint32_t hot_y) {
  // Without a server the cursor is not set and the result is false.
  WindowServer* server = CurrentWindowServer();
  return server && server->SetWindowCursor(hwnd_, argb32x32, static_cast<int>(hot_x), static_cast<int>(hot_y));
}

void HwndPresentWindow::ShowCursor(bool show) {
  if (WindowServer* server = CurrentWindowServer()) server->ShowWindowCursor(hwnd_, show);
}

void HwndPresentWindow::PostMessage(WindowMessage message, uintptr_t wparam, intptr_t lparam) {
  ::pf::PostMessage(hwnd_, message, wparam, lparam);
}

}  // namespace pf
