/*
 * Stands in for a real window by copying what is presented, set or posted into members that the
 * owner can read back. Every method after construction takes the same mutex, so a reader sees a
 * whole frame, never one half copied. The getters return copies, which later presents do not
 * change.
 */
#include "platform/gfx/memory_window.h"

#include <algorithm>
#include <cstring>

namespace pf {

// Negative sizes become 0. The image is sized from width_ and height_, so those must stay declared
// before image_ in the class.
MemoryWindow::MemoryWindow(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      image_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

RECT MemoryWindow::ClientRect() {
  std::lock_guard lock(mutex_);
  return RECT{0, 0, width_, height_};
}

bool MemoryWindow::IsMinimized() {
  std::lock_guard lock(mutex_);
  return minimized_;
}

bool MemoryWindow::Present(const uint32_t* pixels, int32_t pitch_pixels, int32_t width, int32_t height,
                           const RECT& rect) {
  std::lock_guard lock(mutex_);
  if (present_fails_ || !pixels) return false;
  // Clips to both the source and the window, without scaling: columns 600 to 700 of an 800-wide
  // source in a 640-wide window end at 640, so each row copies 40 pixels, 160 bytes.
  RECT r = rect;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min({r.right, width, width_});
  r.bottom = std::min({r.bottom, height, height_});
  if (r.left < r.right && r.top < r.bottom) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      std::memcpy(&image_[static_cast<size_t>(y) * width_ + r.left],
                  pixels + static_cast<size_t>(y) * pitch_pixels + r.left, static_cast<size_t>(r.right - r.left) * 4);
    }
  }
  // An empty rectangle copies nothing but still counts as a present, and the rectangle is recorded
  // as it was passed, before clipping.
  ++present_count_;
  last_rect_ = rect;
  return true;
}

bool MemoryWindow::SetCursorImage(const uint32_t* argb32x32, uint32_t hot_x, uint32_t hot_y) {
  std::lock_guard lock(mutex_);
  // The hot spot must lie inside the 32 by 32 image; a refused call keeps the previous cursor.
  if (!argb32x32 || hot_x >= 32 || hot_y >= 32) return false;
  cursor_.assign(argb32x32, argb32x32 + 32 * 32);
  hot_ = POINT{static_cast<int32_t>(hot_x), static_cast<int32_t>(hot_y)};
  return true;
}

void MemoryWindow::ShowCursor(bool show) {
  std::lock_guard lock(mutex_);
  cursor_visible_ = show;
  ++cursor_show_calls_;
}

void MemoryWindow::PostMessage(WindowMessage message, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard lock(mutex_);
  posted_.push_back(PostedMessage{message, wparam, lparam});
}

void MemoryWindow::Resize(int32_t width, int32_t height) {
  std::lock_guard lock(mutex_);
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  image_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
}

void MemoryWindow::SetMinimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}

void MemoryWindow::SetPresentFails(bool fails) {
  std::lock_guard lock(mutex_);
  present_fails_ = fails;
}

std::vector<uint32_t> MemoryWindow::Image() {
  std::lock_guard lock(mutex_);
  return image_;
}

uint32_t MemoryWindow::PixelAt(int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  // Points outside the window read as 0, the same as a pixel not yet presented.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return image_[static_cast<size_t>(y) * width_ + x];
}

int MemoryWindow::PresentCount() {
  std::lock_guard lock(mutex_);
  return present_count_;
}

RECT MemoryWindow::LastPresentRect() {
  std::lock_guard lock(mutex_);
  return last_rect_;
}

std::vector<uint32_t> MemoryWindow::CursorImage() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

POINT MemoryWindow::CursorHotSpot() {
  std::lock_guard lock(mutex_);
  return hot_;
}

bool MemoryWindow::CursorVisible() {
  std::lock_guard lock(mutex_);
  return cursor_visible_;
}

int MemoryWindow::CursorShowCalls() {
  std::lock_guard lock(mutex_);
  return cursor_show_calls_;
}

std::vector<MemoryWindow::PostedMessage> MemoryWindow::PostedMessages() {
  std::lock_guard lock(mutex_);
  return posted_;
}

}  // namespace pf
