// Reading the main window's menu bar and its drop-downs off the screen, as a
// player finds them: titles are the clusters of dark letters in the bar's
// rows, a drop-down is what opening it changed below the bar, and its items
// are its rows of letters.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/desktop_session.h"
#include "tests/support/screen_pictures.h"

namespace qvrtest {

// Columns [first, second] of each title of a bar in the top `bar_rows` rows
// of `picture`, from left to right, in the picture's own columns. Over full
// screen the bar spans only the scaled game picture, between black bars:
// only columns from `first_column` up to `end_column` (-1: the picture's
// width) are looked at.
std::vector<std::pair<int, int>> MenuTitleSpans(const RgbPicture& picture, int bar_rows, int first_column = 0,
                                                int end_column = -1);

struct DropDown {
  ScreenRect rect;             // on the screen
  std::vector<int> item_rows;  // the screen row at the middle of each item's text
};

// The drop-down between `before` and `after` (pictures of the same window):
// the pixels below the top `bar_rows` rows that changed, and in them the
// rows of letters, one per item. Empty when nothing changed or what changed
// is mostly dark, as no drop-down is.
DropDown FindDropDown(const RgbPicture& before, const RgbPicture& after, int bar_rows);

// Waits until the window `window_id` shows no drop-down against `closed`, a
// picture of it (of the same size) with none open, and gives the picture it
// then shows in `settled`; false when one stays. A step's effect can show
// before the window has drawn the menu it was chosen from closed, or
// repainted where its dialog was: a picture read at once would hold them,
// and a drop-down found against it would be the wrong one.
bool WaitForNoDropDown(DesktopSession& session, const std::string& window_id, const RgbPicture& closed, int bar_rows,
                       RgbPicture& settled);

// Clicks the title at columns `title` of the window `window_id` (whose
// picture before is `before`, bar `bar_rows` high) and waits until its
// drop-down shows the same twice in a row; an empty DropDown when none came.
DropDown OpenMenuByMouse(DesktopSession& session, const std::string& window_id, const RgbPicture& before,
                         const std::pair<int, int>& title, int bar_rows);

// Waits until a window's picture shows its drop-down of `items` rows,
// after the keys opened it; an empty DropDown when it never did.
DropDown WaitForDropDown(DesktopSession& session, const std::string& window_id, const RgbPicture& before, size_t items,
                         int bar_rows);

}  // namespace qvrtest
