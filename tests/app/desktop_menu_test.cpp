// The main window's menu bar on a real X server, used as a player uses it:
// every menu of the bar opens below it with all its items and no separator
// at its top or bottom, and commands are chosen from it with the mouse. The
// screen is read back and the drop-down found as the part of it that opening
// the menu changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/app/desktop_menu_reading.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_menu_test {

using std::chrono::milliseconds;

constexpr auto kShowLimit = qvrtest::kDesktopStepLimit;

class DesktopMenus : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string missing = qvrtest::DesktopSession::MissingTools(false);
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  }

  // Starts the demo in a window with its menu bar shown.
  void StartDemo(const qvrtest::DesktopOptions& options) {
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings());
    window_id_ = qvrtest::StartDemoOnDesktop(*session_, game, true);
    ASSERT_FALSE(window_id_.empty());
    ASSERT_TRUE(session_->WindowGeometry(window_id_, window_)) << session_->last_tool_error();
  }

  std::vector<std::pair<int, int>> Titles() {
    qvrtest::RgbPicture bar;
    EXPECT_TRUE(session_->ReadWindow(window_id_, bar));
    return qvrtest::MenuTitleSpans(bar, pf::kMenuBarHeight);
  }

  // Clicks a title of the bar and waits for its drop-down to show still.
  qvrtest::DropDown OpenByMouse(const std::pair<int, int>& title) {
    EXPECT_TRUE(session_->ReadWindow(window_id_, last_before_));
    return qvrtest::OpenMenuByMouse(*session_, window_id_, last_before_, title, pf::kMenuBarHeight);
  }

  // Waits until nothing shows below the bar but the game's picture.
  bool WaitUntilClosed() {
    qvrtest::RgbPicture now;
    return qvrtest::WaitForNoDropDown(*session_, window_id_, last_before_, pf::kMenuBarHeight, now);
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
  // The room above each menu's first item and below its last.
  std::vector<std::pair<int, int>> margins;
  for (size_t m = 0; m < titles.size(); ++m) {
    SCOPED_TRACE(kMenus[m].title);
    const qvrtest::DropDown menu = OpenByMouse(titles[m]);
    ASSERT_EQ(menu.item_rows.size(), kMenus[m].items) << session_->QvrLog();
    EXPECT_GE(menu.rect.y, window_.y + pf::kMenuBarHeight);
    margins.push_back({menu.item_rows.front() - menu.rect.y, menu.rect.y + menu.rect.height - menu.item_rows.back()});
    // A second click on the title closes it, leaving the game's picture.
    ASSERT_TRUE(session_->Click());
    ASSERT_TRUE(WaitUntilClosed()) << "the menu stays open";
  }
  // No menu begins or ends with a separator: the help menu without its
  // manual is as tight as the settings menu, which never had one. (Letters
  // sit a pixel higher or lower in their rows.)
  constexpr int kLetterSlack = 2;
  for (size_t m = 1; m < margins.size(); ++m) {
    SCOPED_TRACE(kMenus[m].title);
    EXPECT_NEAR(margins[m].first, margins[0].first, kLetterSlack) << "the room above the first item";
    EXPECT_NEAR(margins[m].second, margins[0].second, kLetterSlack) << "the room below the last item";
  }
}

// The menus' ground lit under the pointer's item: a blue.
bool IsLit(uint32_t rgb) { return qvrtest::Channel(rgb, 0) > qvrtest::Channel(rgb, 2) + 60; }
// A letter's pixel, dark on the light ground (as the menu reading takes it).
bool IsInk(uint32_t rgb) {
  return qvrtest::Channel(rgb, 0) + qvrtest::Channel(rgb, 1) + qvrtest::Channel(rgb, 2) < 240;
}

// Each drop-down's items have room inside its border: the text stands off
// the left border, and the last item, lit under the pointer, ends above the
// bottom border with a row of the menu's ground between.
TEST_P(DesktopMenus, ItemsHaveRoomInsideTheDropDownsBorder) {
  qvrtest::DesktopOptions options;
  options.depth = GetParam();
  StartDemo(options);
  if (HasFatalFailure()) return;
  const std::vector<std::pair<int, int>> titles = Titles();
  ASSERT_EQ(titles.size(), std::size(kMenus));
  for (size_t m = 0; m < titles.size(); ++m) {
    SCOPED_TRACE(kMenus[m].title);
    const qvrtest::DropDown menu = OpenByMouse(titles[m]);
    ASSERT_EQ(menu.item_rows.size(), kMenus[m].items) << session_->QvrLog();
    ASSERT_TRUE(session_->MoveTo(menu.rect.x + menu.rect.width / 2, menu.item_rows.back()));
    // The picture once the last item is lit at the pointer.
    qvrtest::RgbPicture lit;
    const auto last_item_lit = [&] {
      if (!session_->ReadWindow(window_id_, lit)) return false;
      const int y = menu.item_rows.back() - lit.top;
      for (int x = menu.rect.x - lit.left; x < menu.rect.x - lit.left + menu.rect.width; ++x)
        if (IsLit(lit.At(x, y))) return true;
      return false;
    };
    ASSERT_TRUE(session_->WaitFor(last_item_lit, kShowLimit, milliseconds(100))) << "the last item never lit";
    const int left = menu.rect.x - lit.left, right = left + menu.rect.width - 1;
    const int top = menu.rect.y - lit.top, bottom = top + menu.rect.height - 1;
    int first_ink = right, lowest_lit = -1;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        if (IsInk(lit.At(x, y))) first_ink = std::min(first_ink, x);
        if (IsLit(lit.At(x, y))) lowest_lit = std::max(lowest_lit, y);
      }
    }
    // The border is the drop-down's outermost column and row.
    EXPECT_GE(first_ink - left, 4) << "the items' text touches the left border";
    EXPECT_LE(lowest_lit, bottom - 2) << "the last item's lit ground runs into the bottom border";
    ASSERT_TRUE(session_->MoveTo(titles[m].first + lit.left, lit.top + pf::kMenuBarHeight / 2));
    ASSERT_TRUE(session_->Click());
    ASSERT_TRUE(WaitUntilClosed()) << "the menu stays open";
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DesktopMenus, testing::Values(24, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace desktop_menu_test
