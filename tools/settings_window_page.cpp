/*
 * Holds the window settings between Load and Store, with the four colour parts packed into one
 * 32-bit value that part and MoveTrack reach by shifting.
 */
#include "tools/settings_window_page.h"

#include <algorithm>

int qnWindowPageModel::Shift(qnColourPart p) {
  switch (p) {
    case qnColourPart::kBlue: return 0;
    case qnColourPart::kGreen: return 8;
    case qnColourPart::kRed: return 16;
    case qnColourPart::kOpacity: return 24;
  }
  return 0;
}

void qnWindowPageModel::Load(const qnSettings& from) {
  colour_ = from.game.wndcolor;
  drag_allowed_ = from.etc_dragwnd != 0;
  // Where dragging is not allowed this is false whatever was saved, and Store then writes 0.
  drag_ = drag_allowed_ && from.game.enabledrag != 0;
  frame_ = from.game.drawwnd != 0;
}

void qnWindowPageModel::Store(qnSettings& to) const {
  to.game.wndcolor = colour_;
  to.game.enabledrag = drag_ ? 1 : 0;
  to.game.drawwnd = frame_ ? 1 : 0;
}

int qnWindowPageModel::part(qnColourPart p) const { return static_cast<int>((colour_ >> Shift(p)) & 0xFF); }

void qnWindowPageModel::MoveTrack(qnColourPart p, int position) {
  const uint32_t value = static_cast<uint32_t>(255 - std::clamp(position, 0, 255));
  // Only the chosen byte changes: green at position 55 becomes 200, so bits 8 to 15 hold 0xC8.
  colour_ = (colour_ & ~(0xFFu << Shift(p))) | (value << Shift(p));
}
