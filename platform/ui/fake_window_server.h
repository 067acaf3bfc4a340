// A window server without a display, for unit tests: it records every window
// command, keeps each window's presented picture in memory and injects desktop
// input through the same translation the real server uses. Installed for its
// lifetime.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/input_event.h"
#include "platform/ui/window_server.h"

namespace pf {

class FakeWindowServer : public WindowServer {
 public:
  FakeWindowServer();
  ~FakeWindowServer() override;
  FakeWindowServer(const FakeWindowServer&) = delete;
  FakeWindowServer& operator=(const FakeWindowServer&) = delete;

  void SetScreen(int width, int height, int bits_per_pixel);
  // Answers message boxes shown through the server (default: 0, no box).
  void SetMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler);
  void Inject(const InputEvent& event);

  // "create", "change", "destroy", "cursor", "warp", "clipboard", "present".
  struct Command {
    std::string what;
    HWND hwnd = 0;
    NativeWindowState state;
  };
  std::vector<Command> Commands();
  bool HasWindow(HWND hwnd);
  NativeWindowState State(HWND hwnd);
  uint64_t PresentedFrames();
  // The window's picture (B, G, R, X bytes, rows top-down) and its size.
  std::vector<uint8_t> Picture(HWND hwnd, int* width, int* height);
  // The movie picture over the window (empty when none shows) and the
  // number of movie pictures presented.
  std::vector<uint8_t> Overlay(HWND hwnd, int* width, int* height);
  uint64_t OverlayFrames();
  bool cursor_visible();
  // A window's colour cursor as the server holds it.
  struct WindowCursor {
    std::vector<uint32_t> pixels;  // empty: none given
    int hot_x = 0, hot_y = 0;
    bool shown = true;
    bool used = false;
  };
  WindowCursor window_cursor(HWND hwnd);
  bool screen_saver_allowed();

  void WindowChanged(HWND hwnd, const NativeWindowState& state) override;
  void WindowDestroyed(HWND hwnd) override;
  POINT ScreenSize() override;
  int ScreenBitsPerPixel() override;
  bool Present(HWND hwnd, const FrameView& frame, const RECT& dirty) override;
  int ShowMessageBox(const MessageBoxRequest& request) override;
  void SetCursorVisible(bool visible) override;
  bool SetWindowCursor(HWND hwnd, const uint32_t* argb32x32, int hot_x, int hot_y) override;
  void ShowWindowCursor(HWND hwnd, bool show) override;
  void UseWindowCursor(HWND hwnd, bool use) override;
  bool InputMethodOpen() override;
  void SetInputMethodOpen(bool open) override;
  void SetScreenSaverAllowed(bool allowed) override;
  void WarpMouse(HWND hwnd, int client_x, int client_y) override;
  bool SetClipboardText(const std::string& utf8) override;
  std::string GetClipboardText() override;
  bool PresentOverlay(HWND hwnd, const FrameView& frame) override;
  void EndOverlay(HWND hwnd) override;

 private:
  struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
  };
  std::mutex mutex_;
  std::vector<Command> commands_;
  std::map<HWND, NativeWindowState> windows_;
  std::map<HWND, Image> pictures_;
  std::map<HWND, Image> overlays_;
  uint64_t overlay_frames_ = 0;
  POINT screen_{1920, 1080};
  int bpp_ = 32;
  bool cursor_visible_ = true;
  std::map<HWND, WindowCursor> window_cursors_;
  bool input_method_open_ = true;  // as a desktop starts a program
  bool screen_saver_allowed_ = true;
  std::string clipboard_;
  uint64_t presented_ = 0;
  std::function<int(const MessageBoxRequest&)> box_handler_;
  InputTranslator translator_;
};

// Copies the dirty rectangle of a frame into a picture of the frame's size
// (resizing it when the size changed). False when nothing is left of the
// rectangle after clipping. Shared by the servers.
bool CopyDirtyRect(const FrameView& frame, const RECT& dirty, int& width, int& height, std::vector<uint8_t>& pixels);
// Whether CopyDirtyRect would take the frame and rectangle (for a server that
// keeps no picture).
bool DirtyRectUsable(const FrameView& frame, const RECT& dirty);

}  // namespace pf
