// The main window's menu bar on a real X server, used as a player uses it:
// every menu of the bar opens below it with all its items, and commands are
// chosen from it with the mouse. The screen is read back and the drop-down
// found as the part of it that opening the menu changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_menu_test {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Starting the demo takes a few seconds; a sanitizer build on a loaded
// machine may take many times that.
constexpr seconds kStartLimit{120};
constexpr milliseconds kShowLimit{15000};

// A text pixel of the menus: their letters are black on a light ground.
bool IsInk(uint32_t rgb) {
  return qvrtest::Channel(rgb, 0) + qvrtest::Channel(rgb, 1) + qvrtest::Channel(rgb, 2) < 240;
}

// The titles of the bar at the top of a window's picture, from left to
// right, as spans of columns with ink in the bar's rows; gaps inside a title are narrower than between titles.
std::vector<std::pair<int, int>> TitleSpans(const qvrtest::RgbPicture& bar) {
  constexpr int kTitleGap = 8;
  std::vector<std::pair<int, int>> spans;
  int last_ink = -1000;
  for (int x = 0; x < bar.width; ++x) {
    bool ink = false;
    for (int y = 0; y < std::min(bar.height, pf::kMenuBarHeight) && !ink; ++y) ink = IsInk(bar.At(x, y));
    if (!ink) continue;
    if (x - last_ink > kTitleGap) spans.push_back({x, x});
    spans.back().second = x;
    last_ink = x;
  }
  return spans;
}

struct DropDown {
  qvrtest::ScreenRect rect;    // on the screen
  std::vector<int> item_rows;  // the screen row at the middle of each item's text
};

// The drop-down below the bar: the changed pixels between `before` and
// `after` under the bar (both the window's rectangle), and in it the rows
// of text, one per item.
DropDown FindDropDown(const qvrtest::RgbPicture& before, const qvrtest::RgbPicture& after) {
  DropDown found;
  int x0 = after.width, x1 = -1, y0 = after.height, y1 = -1;
  for (int y = pf::kMenuBarHeight; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return found;
  found.rect = {after.left + x0, after.top + y0, x1 - x0 + 1, y1 - y0 + 1};
  int band_start = -1;
  for (int y = y0; y <= y1 + 1; ++y) {
    bool ink = false;
    for (int x = x0; x <= x1 && y <= y1 && !ink; ++x) ink = IsInk(after.At(x, y));
    if (ink && band_start < 0) band_start = y;
    if (!ink && band_start >= 0) {
      found.item_rows.push_back(after.top + (band_start + y - 1) / 2);
      band_start = -1;
    }
  }
  return found;
}

class DesktopMenus : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string missing = qvrtest::DesktopSession::MissingTools(false);
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  }

  // Starts the demo in a window and waits until its menu bar shows.
  void StartDemo(const qvrtest::DesktopOptions& options) {
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings());
    ASSERT_TRUE(session_->StartQvr(QVR_BINARY_PATH, game.game)) << session_->last_tool_error();
    window_id_ = session_->WaitForWindow(qvrtest::kDemoTitle, kStartLimit);
    ASSERT_FALSE(window_id_.empty()) << "no game window\n" << session_->QvrLog();
    ASSERT_TRUE(session_->WindowGeometry(window_id_, window_)) << session_->last_tool_error();
    const bool titles_drawn = session_->WaitFor(
        [&] {
          qvrtest::RgbPicture bar;
          return session_->ReadWindow(window_id_, bar) && TitleSpans(bar).size() >= 4;
        },
        kShowLimit);
    ASSERT_TRUE(titles_drawn) << "the menu bar shows no titles\n" << session_->QvrLog();
  }

  std::vector<std::pair<int, int>> Titles() {
    qvrtest::RgbPicture bar;
    EXPECT_TRUE(session_->ReadWindow(window_id_, bar));
    return TitleSpans(bar);
  }

  // Clicks a title of the bar and waits for its drop-down to show still.
  DropDown OpenByMouse(const std::pair<int, int>& title) {
    qvrtest::RgbPicture before, after;
    EXPECT_TRUE(session_->ReadWindow(window_id_, before));
    last_before_ = before;
    EXPECT_TRUE(session_->MoveTo(window_.x + (title.first + title.second) / 2, window_.y + pf::kMenuBarHeight / 2));
    EXPECT_TRUE(session_->Click());
    DropDown shown, previous;
    session_->WaitFor(
        [&] {
          if (!session_->ReadWindow(window_id_, after)) return false;
          previous = shown;
          shown = FindDropDown(before, after);
          // Twice the same: the drop-down is drawn whole.
          return !shown.item_rows.empty() && shown.item_rows == previous.item_rows;
        },
        kShowLimit, milliseconds(100));
    return shown;
  }

  // Waits until nothing shows below the bar but the game's picture.
  bool WaitUntilClosed() {
    return session_->WaitFor(
        [&] {
          qvrtest::RgbPicture now;
          return session_->ReadWindow(window_id_, now) && FindDropDown(last_before_, now).item_rows.empty();
        },
        kShowLimit, milliseconds(100));
  }

  qvrtest::TempDir dir_;
  qvrtest::RgbPicture last_before_;
  std::unique_ptr<qvrtest::DesktopSession> session_;
  std::string window_id_;
  qvrtest::ScreenRect window_;
};

struct MenuCase {
  const char* title;
  size_t items;
};
// The demo names no manual, so the help menu has no manual command.
const MenuCase kMenus[] = {{"system", 3}, {"view", 4}, {"settings", 2}, {"help", 3}};

TEST_P(DesktopMenus, EveryMenuOpensBelowTheBarWithAllItsItems) {
  qvrtest::DesktopOptions options;
  options.depth = GetParam();
  StartDemo(options);
  if (HasFatalFailure()) return;
  const std::vector<std::pair<int, int>> titles = Titles();
  ASSERT_EQ(titles.size(), std::size(kMenus));
  for (size_t m = 0; m < titles.size(); ++m) {
    SCOPED_TRACE(kMenus[m].title);
    const DropDown menu = OpenByMouse(titles[m]);
    EXPECT_EQ(menu.item_rows.size(), kMenus[m].items) << session_->QvrLog();
    EXPECT_GE(menu.rect.y, window_.y + pf::kMenuBarHeight);
    // A second click on the title closes it, leaving the game's picture.
    ASSERT_TRUE(session_->Click());
    ASSERT_TRUE(WaitUntilClosed()) << "the menu stays open";
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DesktopMenus, testing::Values(24, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace desktop_menu_test
