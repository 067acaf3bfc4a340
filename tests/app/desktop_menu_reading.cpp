#include "tests/app/desktop_menu_reading.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace qvrtest {

namespace {

using std::chrono::milliseconds;

// A drop-down shows within a few frames of the click.
constexpr auto kDropDownLimit = kDesktopStepLimit;

// A letter's pixel: the menus' letters are black on a light ground.
bool IsMenuInk(uint32_t rgb) { return Channel(rgb, 0) + Channel(rgb, 1) + Channel(rgb, 2) < 240; }

}  // namespace

std::vector<std::pair<int, int>> MenuTitleSpans(const RgbPicture& picture, int bar_rows, int first_column,
                                                int end_column) {
  // Gaps inside a title are narrower than between two titles.
  constexpr int kTitleGap = 8;
  std::vector<std::pair<int, int>> spans;
  int last_ink = -1000;
  const int end = end_column < 0 ? picture.width : std::min(end_column, picture.width);
  for (int x = std::max(0, first_column); x < end; ++x) {
    bool ink = false;
    for (int y = 0; y < std::min(picture.height, bar_rows) && !ink; ++y) ink = IsMenuInk(picture.At(x, y));
    if (!ink) continue;
    if (x - last_ink > kTitleGap) spans.push_back({x, x});
    spans.back().second = x;
    last_ink = x;
  }
  return spans;
}

DropDown FindDropDown(const RgbPicture& before, const RgbPicture& after, int bar_rows) {
  DropDown found;
  if (before.width != after.width || before.height != after.height) return found;
  int x0 = after.width, x1 = -1, y0 = after.height, y1 = -1;
  for (int y = bar_rows; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return found;
  // A drop-down is mostly its light ground. A change that is mostly dark is
  // the game's picture: over full screen, a bar that went away leaves a
  // dark strip whose every row would read as an item.
  int64_t ink_pixels = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) ink_pixels += IsMenuInk(after.At(x, y)) ? 1 : 0;
  }
  if (ink_pixels * 2 > int64_t{x1 - x0 + 1} * (y1 - y0 + 1)) return found;
  found.rect = {after.left + x0, after.top + y0, x1 - x0 + 1, y1 - y0 + 1};
  int band_start = -1;
  for (int y = y0; y <= y1 + 1; ++y) {
    bool ink = false;
    for (int x = x0; x <= x1 && y <= y1 && !ink; ++x) ink = IsMenuInk(after.At(x, y));
    if (ink && band_start < 0) band_start = y;
    if (!ink && band_start >= 0) {
      found.item_rows.push_back(after.top + (band_start + y - 1) / 2);
      band_start = -1;
    }
  }
  return found;
}

namespace {

DropDown WaitForStillDropDown(DesktopSession& session, const std::string& window_id, const RgbPicture& before,
                              int bar_rows, size_t items) {
  DropDown shown, previous;
  const bool still = session.WaitFor(
      [&] {
        RgbPicture after;
        if (!session.ReadWindow(window_id, after)) return false;
        previous = shown;
        shown = FindDropDown(before, after, bar_rows);
        if (items != 0 && shown.item_rows.size() != items) return false;
        return !shown.item_rows.empty() && shown.item_rows == previous.item_rows;
      },
      kDropDownLimit, milliseconds(100));
  return still ? shown : DropDown{};
}

}  // namespace

bool WaitForNoDropDown(DesktopSession& session, const std::string& window_id, const RgbPicture& closed, int bar_rows,
                       RgbPicture& settled) {
  return session.WaitFor(
      [&] {
        // A picture of another size is the window in another shape: nothing
        // to tell a drop-down by.
        return session.ReadWindow(window_id, settled) && settled.width == closed.width &&
               settled.height == closed.height && FindDropDown(closed, settled, bar_rows).item_rows.empty();
      },
      kDropDownLimit, milliseconds(100));
}

DropDown OpenMenuByMouse(DesktopSession& session, const std::string& window_id, const RgbPicture& before,
                         const std::pair<int, int>& title, int bar_rows) {
  if (!session.MoveTo(before.left + (title.first + title.second) / 2, before.top + bar_rows / 2) || !session.Click())
    return DropDown{};
  return WaitForStillDropDown(session, window_id, before, bar_rows, 0);
}

DropDown WaitForDropDown(DesktopSession& session, const std::string& window_id, const RgbPicture& before, size_t items,
                         int bar_rows) {
  return WaitForStillDropDown(session, window_id, before, bar_rows, items);
}

}  // namespace qvrtest
