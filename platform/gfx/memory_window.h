// A window that exists only in memory: the presented image, the cursor and
// posted messages are kept for whoever reads them (headless runs, tests).
#pragma once

#include <mutex>
#include <vector>

#include "platform/gfx/present_window.h"

namespace pf {

class MemoryWindow : public PresentWindow {
 public:
  struct PostedMessage {
    WindowMessage message;
    uintptr_t wparam;
    intptr_t lparam;
  };

  MemoryWindow(int32_t width, int32_t height);

  RECT ClientRect() override;
  bool IsMinimized() override;
  bool Present(const uint32_t* pixels, int32_t pitch_pixels, int32_t width, int32_t height, const RECT& rect) override;
  bool SetCursorImage(const uint32_t* argb32x32, uint32_t hot_x, uint32_t hot_y) override;
  void ShowCursor(bool show) override;
  void PostMessage(WindowMessage message, uintptr_t wparam, intptr_t lparam) override;

  // Controls for the owner.
  void Resize(int32_t width, int32_t height);  // the window image is cleared
  void SetMinimized(bool minimized);
  void SetPresentFails(bool fails);

  // What was shown (32-bit pixels, client size, black until presented).
  std::vector<uint32_t> Image();
  uint32_t PixelAt(int32_t x, int32_t y);
  int PresentCount();
  RECT LastPresentRect();
  std::vector<uint32_t> CursorImage();
  POINT CursorHotSpot();
  bool CursorVisible();
  int CursorShowCalls();
  std::vector<PostedMessage> PostedMessages();

 private:
  std::recursive_mutex mutex_;
  int32_t width_;
  int32_t height_;
  bool minimized_ = false;
  bool present_fails_ = false;
  std::vector<uint32_t> image_;
  int present_count_ = 0;
  RECT last_rect_{};
  std::vector<uint32_t> cursor_;
  POINT hot_{};
  bool cursor_visible_ = false;
  int cursor_show_calls_ = 0;
  std::vector<PostedMessage> posted_;
};

}  // namespace pf
