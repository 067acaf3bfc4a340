// The window server: the one component that shows windows, reads the desktop's
// input and puts frames on screen. The process main thread runs it (see
// run_window_server.h); the rest of the user-interface layer talks to it
// through this interface from any thread. It never takes a lock of the engine,
// so a message box of one thread stays live while another thread is blocked.
//
// Two implementations: the SDL server of the running program and the fake
// server of unit tests (fake_window_server.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_types.h"

namespace pf {

// What the server needs to show a window; sent whole on every change.
struct NativeWindowState {
  std::string title_utf8;
  RECT window_rect;  // outer rectangle, screen coordinates
  int32_t client_width = 0;
  int32_t client_height = 0;
  bool visible = false;
  bool minimised = false;
  bool popup = false;     // no desktop decoration (the full-screen style)
  bool menu_bar = false;  // a menu strip above the client area
  HWND owner = 0;
  uintptr_t icon = 0;   // icon.h handle of the class icon, 0 for the desktop's default
  bool dialog = false;  // a dialog (dialog.h): its controls are drawn in it
};

// A frame handed to the server: 32-bit pixels, B, G, R, X bytes in memory
// (the X8R8G8B8 layout), rows top-down. Only the dirty rectangle is read.
struct FrameView {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes per row
};

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text_utf8;
  std::string caption_utf8;
  UINT type = MB_OK;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  virtual void WindowChanged(HWND hwnd, const NativeWindowState& state) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  // Size and colour depth of the primary display.
  virtual POINT ScreenSize() = 0;
  virtual int ScreenBitsPerPixel() = 0;
  // Copies the dirty rectangle of the frame into the window's picture and
  // shows it. False when the window is unknown or the rectangle is empty.
  virtual bool Present(HWND hwnd, const FrameView& frame, const RECT& dirty) = 0;
  // Shows a box and returns the button chosen (IDOK, IDYES, ...), or 0 when
  // no box can be shown. Blocks the calling thread; the caller keeps its own
  // messages moving (message_box.h).
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // The system cursor (the desktop's arrow): shown or hidden.
  virtual void SetCursorVisible(bool visible) = 0;
  // A window's own colour cursor, shown over it in place of the arrow while
  // the window uses it: 32 x 32 A8R8G8B8 pixels, rows top-down, with the hot
  // spot. False when the desktop cannot show such a cursor.
  virtual bool SetWindowCursor(HWND /*hwnd*/, const uint32_t* /*argb32x32*/, int /*hot_x*/, int /*hot_y*/) {
    return false;
  }
  // Shows or hides the window's colour cursor, apart from the arrow.
  virtual void ShowWindowCursor(HWND /*hwnd*/, bool /*show*/) {}
  // Whether the window uses its colour cursor or the arrow.
  virtual void UseWindowCursor(HWND /*hwnd*/, bool /*use*/) {}
  // Whether the desktop's input method composes for the program: open by
  // default, closed while the game fills the display. Closing it ends
  // composition only: typed characters still arrive, so a dialog's field
  // takes a name in full screen too.
  virtual bool InputMethodOpen() { return false; }
  virtual void SetInputMethodOpen(bool /*open*/) {}
  // Lets the desktop's screen saver start, or keeps it off.
  virtual void SetScreenSaverAllowed(bool allowed) = 0;
  virtual void WarpMouse(HWND hwnd, int client_x, int client_y) = 0;
  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual std::string GetClipboardText() = 0;
  // The game drew one more frame of its window (headless tooling counts
  // them). Servers without such tooling ignore it.
  virtual void GameFrameDone(HWND /*hwnd*/) {}
  // A movie's picture, stretched over the whole client area in place of the
  // window's own picture, with the cursor hidden over it; each one is a
  // presented frame. It stays until EndOverlay, when the window's own
  // picture shows again. False when the window is unknown.
  virtual bool PresentOverlay(HWND /*hwnd*/, const FrameView& /*frame*/) { return false; }
  virtual void EndOverlay(HWND /*hwnd*/) {}
};

// The server in use (null: windows exist as records only). Set by the server
// itself while it runs, or by a test.
void SetWindowServer(WindowServer* server);
WindowServer* CurrentWindowServer();

// Hands a frame to the server for the window. False without a server or
// window.
bool PresentFrame(HWND hwnd, const FrameView& frame, const RECT& dirty);

// Shows a movie's picture over the window, or ends that.
bool PresentVideoOverlay(HWND hwnd, const FrameView& frame);
void EndVideoOverlay(HWND hwnd);

// Tells the server that the game loop of the window ran one frame, whether
// or not the frame changed what is shown.
void NoteGameFrame(HWND hwnd);

}  // namespace pf
