/*
 * The constructor measures the display once and settles whether a switch is possible. Enter notes
 * the window rectangles and then calls ChangeMode, which sets active_ on success. Leave, or the
 * destructor if Leave was not called, restores the desktop's mode first and the windows second,
 * because the rectangles were measured in that mode.
 */
#include "core/display_mode.h"

#include "platform/ui/display_modes.h"
#include "platform/ui/window.h"

qnDisplayMode::qnDisplayMode(int32_t width, int32_t height, int32_t depth)
    : width_(width), height_(height), depth_(depth) {
  const pf::DisplayModeInfo now = pf::CurrentDisplayBackend().CurrentMode();
  screen_width_ = now.width;
  screen_height_ = now.height;
  // One larger dimension is enough: for an 800x600 game, a 1920x1080 desktop gives 1 and an
  // 800x600 one gives 0. The value is not updated later.
  switch_possible_ = (screen_width_ <= width_ && screen_height_ <= height_) ? 0 : 1;
}

qnDisplayMode::~qnDisplayMode() {
  if (!active_) return;
  pf::CurrentDisplayBackend().RestoreDesktopMode();
  PutWindowsBack();
}

int qnDisplayMode::Enter() {
  if (!switch_possible_ || IsGameMode()) return 0;
  // Drops rectangles left by an earlier Enter whose mode change failed; Leave does nothing in that
  // case and so does not empty the list.
  saved_windows_.clear();
  for (const pf::HWND hwnd : pf::TopLevelWindows()) {
    pf::RECT rect;
    if (pf::GetWindowRect(hwnd, rect)) saved_windows_.push_back({hwnd, rect});
  }
  return ChangeMode();
}

int qnDisplayMode::ChangeMode() {
  if (active_) return 0;
  pf::DisplayBackend& display = pf::CurrentDisplayBackend();
  const pf::DisplayModeInfo now = display.CurrentMode();
  const int32_t depth = depth_ == -1 ? now.bits_per_pixel : depth_;
  bool matched = false, same_rate = false;
  for (const pf::DisplayModeInfo& m : display.ListModes()) {
    if (m.width != width_ || m.height != height_ || m.bits_per_pixel != depth) continue;
    matched = true;
    // A match at another rate does not end the search, as a later entry may have the current rate.
    // On a 60 Hz desktop, modes at 75 and 60 select 60; with 75 alone, 0 is passed.
    if (m.refresh_rate == now.refresh_rate) {
      same_rate = true;
      break;
    }
  }
  if (!matched) return 0;
  if (!display.SetMode(width_, height_, depth, same_rate ? now.refresh_rate : 0)) return 0;
  active_ = 1;
  return 1;
}

int qnDisplayMode::Leave() {
  if (!switch_possible_ || !active_) return 0;
  pf::CurrentDisplayBackend().RestoreDesktopMode();
  // Cleared so that the destructor does not restore the mode a second time.
  active_ = 0;
  PutWindowsBack();
  return 1;
}

void qnDisplayMode::PutWindowsBack() {
  // The windows took the full-screen display's place and size (the main
  // window its top-left corner); the desktop's mode gives them their own.
  for (const SavedWindow& saved : saved_windows_) {
    pf::RECT now;
    if (!pf::GetWindowRect(saved.window, now)) continue;  // closed meanwhile
    if (now.left == saved.rect.left && now.top == saved.rect.top && now.right == saved.rect.right &&
        now.bottom == saved.rect.bottom)
      continue;
    pf::SetWindowPos(saved.window, saved.rect.left, saved.rect.top, saved.rect.width(), saved.rect.height(),
                     pf::SWP_NOZORDER);
  }
  saved_windows_.clear();
}

int qnDisplayMode::IsGameMode() const {
  const pf::DisplayModeInfo now = pf::CurrentDisplayBackend().CurrentMode();
  // Depth is not compared, so Enter does not switch a display that has the game's size at another
  // depth.
  return now.width == width_ && now.height == height_ ? 1 : 0;
}

// Depth comes first here, unlike in the constructor, and -1 is compared as it is, not replaced by
// the current depth.
int qnDisplayMode::HasMode(int32_t depth, int32_t width, int32_t height) {
  for (const pf::DisplayModeInfo& m : pf::CurrentDisplayBackend().ListModes())
    if (m.width == width && m.height == height && m.bits_per_pixel == depth) return 1;
  return 0;
}
