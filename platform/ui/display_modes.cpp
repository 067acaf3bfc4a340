/*
 * Answers which display modes exist and which is current, through an installed backend or, when
 * there is none, a virtual display that merely remembers the mode asked for. The virtual display
 * accepts only modes from its own list, which it derives from the desktop. An accepted mode, or a
 * return from one to the desktop, is announced to the top-level windows once the mutex is
 * released.
 */
#include "platform/ui/display_modes.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "platform/ui/window_server.h"

namespace pf {

namespace {

// Sizes a scaled virtual display offers besides the desktop's own, at 16 and
// 32 bits: the sizes games are made for.
constexpr POINT kGameSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1280, 1024}};

class VirtualDisplay : public DisplayBackend {
 public:
  std::vector<DisplayModeInfo> ListModes() override {
    const DisplayModeInfo desktop = Desktop();
    std::vector<DisplayModeInfo> modes;
    for (int32_t bpp : {16, 32}) {
      for (const POINT& size : kGameSizes) {
        // The desktop's own size is skipped here and added once below. A 1280x720 desktop gives
        // 640x480, 800x600 and then 1280x720 for each depth.
        if (size.x <= desktop.width && size.y <= desktop.height &&
            (size.x != desktop.width || size.y != desktop.height))
          modes.push_back({size.x, size.y, bpp, desktop.refresh_rate});
      }
      modes.push_back({desktop.width, desktop.height, bpp, desktop.refresh_rate});
    }
    return modes;
  }

  DisplayModeInfo CurrentMode() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_ ? mode_ : Desktop();
  }

  bool SetMode(int32_t width, int32_t height, int32_t bpp, int32_t refresh_rate) override {
    const std::vector<DisplayModeInfo> modes = ListModes();
    const bool offered = std::any_of(modes.begin(), modes.end(), [&](const DisplayModeInfo& m) {
      // A refresh rate of 0 matches any and is stored as the desktop's.
      return m.width == width && m.height == height && m.bits_per_pixel == bpp &&
             (refresh_rate == 0 || m.refresh_rate == refresh_rate);
    });
    if (!offered) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      mode_ = {width, height, bpp, refresh_rate != 0 ? refresh_rate : Desktop().refresh_rate};
      active_ = true;
    }
    // Sent outside the lock, since a window may answer by asking for the current mode, which takes
    // the same mutex.
    BroadcastDisplayChange(bpp, width, height);
    return true;
  }

  bool RestoreDesktopMode() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // With no mode active nothing changes, so no window is told.
      if (!active_) return true;
      active_ = false;
    }
    const DisplayModeInfo desktop = Desktop();
    BroadcastDisplayChange(desktop.bits_per_pixel, desktop.width, desktop.height);
    return true;
  }

  bool ActiveSize(POINT& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!active_) return false;
    out = POINT{mode_.width, mode_.height};
    return true;
  }

 private:
  static DisplayModeInfo Desktop() {
    WindowServer* server = CurrentWindowServer();
    const POINT size = server ? server->ScreenSize() : POINT{1920, 1080};
    const int bpp = server ? server->ScreenBitsPerPixel() : 32;
    return {size.x, size.y, bpp, 60};
  }

  std::mutex mutex_;
  bool active_ = false;
  DisplayModeInfo mode_;
};

VirtualDisplay& TheVirtualDisplay() {
  static VirtualDisplay display;
  return display;
}

std::atomic<DisplayBackend*> g_display_backend{nullptr};

}  // namespace

DisplayBackend& CurrentDisplayBackend() {
  DisplayBackend* installed = g_display_backend.load();
  return installed ? *installed : TheVirtualDisplay();
}

// Only the pointer is kept, so the backend must outlive its use here; null brings the virtual
// display back.
void SetDisplayBackend(DisplayBackend* backend) { g_display_backend.store(backend); }

bool VirtualDisplaySize(POINT& out) {
  return g_display_backend.load() == nullptr && TheVirtualDisplay().ActiveSize(out);
}

void BroadcastDisplayChange(int32_t bits_per_pixel, int32_t width, int32_t height) {
  // Width goes in the low word, height in the high one: 1024x768 becomes 0x03000400.
  const LPARAM size =
      static_cast<LPARAM>((static_cast<uint32_t>(width) & 0xFFFF) | ((static_cast<uint32_t>(height) & 0xFFFF) << 16));
  for (HWND hwnd : TopLevelWindows()) SendMessage(hwnd, WM_DISPLAYCHANGE, static_cast<WPARAM>(bits_per_pixel), size);
}

}  // namespace pf
