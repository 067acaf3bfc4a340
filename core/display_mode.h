// Full screen by a display mode of the game's size and colour depth, and the
// way back to the desktop's mode.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/ui_types.h"

class qnDisplayMode {
 public:
  // Depth -1: the desktop's current depth. Reads the display's size now.
  qnDisplayMode(int32_t width, int32_t height, int32_t depth);
  ~qnDisplayMode();  // back to the desktop's mode when active
  qnDisplayMode(const qnDisplayMode&) = delete;
  qnDisplayMode& operator=(const qnDisplayMode&) = delete;

  // 1 when the display mode was changed. Nothing when no switch is possible
  // or the display already has the game's size. Every top-level window's
  // rectangle is noted first, for the way back.
  int Enter();
  // 1 when changed: exact size and depth, the current refresh rate when a
  // mode has it, else no particular rate.
  int ChangeMode();
  // 1 when it left full screen; every window noted by Enter that still
  // exists is back at its rectangle.
  int Leave();
  // 1 when the display now has exactly the game's size.
  int IsGameMode() const;
  // 1 when the display offers this size at this depth (any refresh rate).
  static int HasMode(int32_t depth, int32_t width, int32_t height);
  // Other programs' windows and the taskbar are the desktop's business here.
  void RedrawDesktop() {}

  bool active() const { return active_ != 0; }
  bool switch_possible() const { return switch_possible_ != 0; }

 private:
  int32_t width_;
  int32_t height_;
  int32_t depth_;
  int32_t active_ = 0;
  int32_t screen_width_ = 0;
  int32_t screen_height_ = 0;
  int32_t switch_possible_ = 0;
  struct SavedWindow {
    pf::HWND window;
    pf::RECT rect;
  };
  std::vector<SavedWindow> saved_windows_;

  // The noted windows that still exist back where they were; the list empties.
  void PutWindowsBack();
};
