/*
 * Keeps the state a window server would hold in memory, so that a test can drive it and read back
 * what happened. Calls made on behalf of windows update maps keyed by window handle, and many of
 * them also append to a command log; the query methods return copies of both. One mutex guards
 * this state, so the calls may come from different threads. A window has to be announced through
 * WindowChanged before either present call accepts a frame for it. Both present calls clip and
 * copy through CopyDirtyRect.
 */
#include "platform/ui/fake_window_server.h"

#include <algorithm>
#include <cstring>

namespace pf {

// Makes the same checks as CopyDirtyRect without touching a picture, so the two must change
// together. In a 640 wide frame a rectangle from 600 to 700 is clipped to 600..640 and passes; one
// starting at 640 has no width left and fails.
bool DirtyRectUsable(const FrameView& frame, const RECT& dirty) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return false;
  return std::min(frame.width, dirty.right) > std::max(0, dirty.left) &&
         std::min(frame.height, dirty.bottom) > std::max(0, dirty.top);
}

bool CopyDirtyRect(const FrameView& frame, const RECT& dirty, int& width, int& height, std::vector<uint8_t>& pixels) {
  // The pitch is in bytes and may exceed width * 4 when rows are padded. A smaller one, negative
  // included, would make the row copies read outside their rows.
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) return false;
  // A new frame size drops the old picture. Whatever the dirty rectangle does not cover stays zero
  // until a later frame covers it.
  if (width != frame.width || height != frame.height) {
    width = frame.width;
    height = frame.height;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  }
  const int left = std::max(0, dirty.left);
  const int top = std::max(0, dirty.top);
  const int right = std::min(frame.width, dirty.right);
  const int bottom = std::min(frame.height, dirty.bottom);
  if (right <= left || bottom <= top) return false;
  const size_t row_bytes = static_cast<size_t>(right - left) * 4;
  // Source rows are pitch bytes apart, picture rows width * 4. With width 100, pitch 512 and a
  // rectangle starting at (10, 5), the first copy reads at 5 * 512 + 40 = 2600 and writes at (500
  // + 10) * 4 = 2040.
  for (int y = top; y < bottom; ++y) {
    const uint8_t* src =
        frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.pitch) + static_cast<size_t>(left) * 4;
    uint8_t* dst =
        pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(left)) * 4;
    std::memcpy(dst, src, row_bytes);
  }
  return true;
}

FakeWindowServer::FakeWindowServer() { SetWindowServer(this); }

FakeWindowServer::~FakeWindowServer() {
  // A server installed after this one stays in place; only this object's own registration is
  // withdrawn.
  if (CurrentWindowServer() == this) SetWindowServer(nullptr);
}

void FakeWindowServer::SetScreen(int width, int height, int bits_per_pixel) {
  std::lock_guard<std::mutex> lock(mutex_);
  screen_ = POINT{width, height};
  bpp_ = bits_per_pixel;
}

void FakeWindowServer::SetMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  box_handler_ = std::move(handler);
}

void FakeWindowServer::Inject(const InputEvent& event) {
  // One translator, as the real server has one thread feeding it.
  std::lock_guard<std::mutex> lock(mutex_);
  // Runs with the mutex held, and std::mutex is not recursive: nothing Deliver reaches on this
  // thread may call back into this server.
  translator_.Deliver(event);
}

std::vector<FakeWindowServer::Command> FakeWindowServer::Commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

bool FakeWindowServer::HasWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  return windows_.count(hwnd) > 0;
}

NativeWindowState FakeWindowServer::State(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? NativeWindowState{} : it->second;
}

uint64_t FakeWindowServer::PresentedFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return presented_;
}

// Returns a copy, so later presents do not alter it. Either size pointer may be null; a window
// without a picture gives 0 x 0 and no bytes.
std::vector<uint8_t> FakeWindowServer::Picture(HWND hwnd, int* width, int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = pictures_.find(hwnd);
  if (it == pictures_.end()) {
    if (width) *width = 0;
    if (height) *height = 0;
    return {};
  }
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return it->second.pixels;
}

bool FakeWindowServer::cursor_visible() {
  std::lock_guard<std::mutex> lock(mutex_);
  return cursor_visible_;
}

void FakeWindowServer::WindowChanged(HWND hwnd, const NativeWindowState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looked up before the assignment below, which inserts the handle and would make every window
  // seem known.
  const bool known = windows_.count(hwnd) > 0;
  windows_[hwnd] = state;
  commands_.push_back(Command{known ? "change" : "create", hwnd, state});
}

void FakeWindowServer::WindowDestroyed(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  windows_.erase(hwnd);
  pictures_.erase(hwnd);
  commands_.push_back(Command{"destroy", hwnd, {}});
}

POINT FakeWindowServer::ScreenSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_;
}

int FakeWindowServer::ScreenBitsPerPixel() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bpp_;
}

bool FakeWindowServer::Present(HWND hwnd, const FrameView& frame, const RECT& dirty) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!windows_.count(hwnd)) return false;
  Image& picture = pictures_[hwnd];
  if (!CopyDirtyRect(frame, dirty, picture.width, picture.height, picture.pixels)) return false;
  // Counted only once the copy succeeded. The counter takes in overlay frames as well, which
  // overlay_frames_ also counts alone.
  ++presented_;
  commands_.push_back(Command{"present", hwnd, {}});
  return true;
}

bool FakeWindowServer::PresentOverlay(HWND hwnd, const FrameView& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!windows_.count(hwnd)) return false;
  Image& overlay = overlays_[hwnd];
  // An overlay frame always replaces the whole picture, so the rectangle is the frame itself.
  const RECT whole{0, 0, frame.width, frame.height};
  if (!CopyDirtyRect(frame, whole, overlay.width, overlay.height, overlay.pixels)) return false;
  ++presented_;
  ++overlay_frames_;
  commands_.push_back(Command{"overlay", hwnd, {}});
  return true;
}

void FakeWindowServer::EndOverlay(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  // erase returns the number of entries removed, so ending an overlay that is not there logs
  // nothing.
  if (overlays_.erase(hwnd)) commands_.push_back(Command{"overlay end", hwnd, {}});
}

std::vector<uint8_t> FakeWindowServer::Overlay(HWND hwnd, int* width, int* height) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = overlays_.find(hwnd);
  if (it == overlays_.end()) {
    *width = *height = 0;
    return {};
  }
  *width = it->second.width;
  *height = it->second.height;
  return it->second.pixels;
}

uint64_t FakeWindowServer::OverlayFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  return overlay_frames_;
}

int FakeWindowServer::ShowMessageBox(const MessageBoxRequest& request) {
  std::function<int(const MessageBoxRequest&)> handler;
  {
    // The handler is copied under the lock and called after it is released. It may therefore query
    // this server or install another handler without deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    handler = box_handler_;
  }
  return handler ? handler(request) : 0;
}

void FakeWindowServer::SetCursorVisible(bool visible) {
  std::lock_guard<std::mutex> lock(mutex_);
  cursor_visible_ = visible;
  // The log entry does not say whether the cursor was shown or hidden; cursor_visible() gives the
  // latest state.
  commands_.push_back(Command{"cursor", 0, {}});
}

FakeWindowServer::WindowCursor FakeWindowServer::window_cursor(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = window_cursors_.find(hwnd);
  return it == window_cursors_.end() ? WindowCursor{} : it->second;
}

bool FakeWindowServer::SetWindowCursor(HWND hwnd, const uint32_t* argb32x32, int hot_x, int hot_y) {
  if (!argb32x32) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  WindowCursor& cursor = window_cursors_[hwnd];
  // Copies 32 * 32 = 1024 pixels, which the caller must supply. The shown and used flags keep
  // their values when the image is replaced.
  cursor.pixels.assign(argb32x32, argb32x32 + 32 * 32);
  cursor.hot_x = hot_x;
  cursor.hot_y = hot_y;
  return true;
}

void FakeWindowServer::ShowWindowCursor(HWND hwnd, bool show) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The index creates a missing entry, so the flags can be set before any image is given.
  window_cursors_[hwnd].shown = show;
}

void FakeWindowServer::UseWindowCursor(HWND hwnd, bool use) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_cursors_[hwnd].used = use;
}

bool FakeWindowServer::InputMethodOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return input_method_open_;
}

void FakeWindowServer::SetInputMethodOpen(bool open) {
  std::lock_guard<std::mutex> lock(mutex_);
  input_method_open_ = open;
}

void FakeWindowServer::SetScreenSaverAllowed(bool allowed) {
  std::lock_guard<std::mutex> lock(mutex_);
  screen_saver_allowed_ = allowed;
}

bool FakeWindowServer::screen_saver_allowed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_saver_allowed_;
}

void FakeWindowServer::WarpMouse(HWND hwnd, int, int) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The target position is ignored; only the window is logged.
  commands_.push_back(Command{"warp", hwnd, {}});
}

bool FakeWindowServer::SetClipboardText(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  clipboard_ = utf8;
  commands_.push_back(Command{"clipboard", 0, {}});
  return true;
}

std::string FakeWindowServer::GetClipboardText() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clipboard_;
}

}  // namespace pf
