// Full screen on a real X server, both ways, as a player switches it: from
// the view menu (over full screen the menu bar comes when the pointer
// touches the top row, drawn scaled with the picture, and must take clicks
// where it is drawn) and by Alt+Enter; with and without a window manager,
// which may grant or move windows its own way.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/app/desktop_menu_reading.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_full_screen_test {

using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The demo's window: its 800 x 600 client and the menu bar above it.
constexpr int kWindowWidth = 800, kWindowHeight = 600 + pf::kMenuBarHeight;
// The view menu is the bar's second; full screen its first command, the
// window its second.
constexpr size_t kViewMenu = 1, kViewItems = 4, kFullScreenItem = 0, kWindowItem = 1;
constexpr auto kSwitchLimit = qvrtest::kDesktopStepLimit;

struct FullScreenCase {
  const char* name;
  bool window_manager;
  int depth;
};

class DesktopFullScreen : public testing::TestWithParam<FullScreenCase> {
 protected:
  void SetUp() override {
    const std::string missing = qvrtest::DesktopSession::MissingTools(GetParam().window_manager);
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
    qvrtest::DesktopOptions options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.depth = GetParam().depth;
    options.window_manager = GetParam().window_manager;
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    window_id_ =
        qvrtest::StartDemoOnDesktop(*session_, qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings()), true);
    ASSERT_FALSE(window_id_.empty());
  }

  // Waits until the game's window covers the screen (or is a window again).
  bool WaitForFullScreen(bool full) {
    return session_->WaitFor(
        [&] {
          qvrtest::ScreenRect at;
          if (!session_->WindowGeometry(window_id_, at)) return false;
          if (full) return at.x == 0 && at.y == 0 && at.width == kScreenWidth && at.height == kScreenHeight;
          return at.width == kWindowWidth && at.height == kWindowHeight;
        },
        kSwitchLimit, milliseconds(100));
  }

  // Opens the view menu of a bar `bar_rows` high over the columns from
  // `first_column` to `end_column` and clicks its `item`.
  void ChooseFromViewMenu(int bar_rows, size_t item, int first_column = 0, int end_column = -1) {
    qvrtest::RgbPicture before;
    ASSERT_TRUE(session_->ReadWindow(window_id_, before));
    const auto titles = qvrtest::MenuTitleSpans(before, bar_rows, first_column, end_column);
    ASSERT_EQ(titles.size(), 4u) << "the bar's titles are not all there";
    const qvrtest::DropDown view = qvrtest::OpenMenuByMouse(*session_, window_id_, before, titles[kViewMenu], bar_rows);
    ASSERT_EQ(view.item_rows.size(), kViewItems) << session_->QvrLog();
    ASSERT_TRUE(session_->MoveTo(view.rect.x + view.rect.width / 2, view.item_rows[item]));
    ASSERT_TRUE(session_->Click());
  }

  qvrtest::TempDir dir_;
  std::unique_ptr<qvrtest::DesktopSession> session_;
  std::string window_id_;
};

TEST_P(DesktopFullScreen, TheViewMenuSwitchesToFullScreenAndBack) {
  ChooseFromViewMenu(pf::kMenuBarHeight, kFullScreenItem);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitForFullScreen(true)) << session_->QvrLog();

  // The 800 x 600 picture fills the screen's height, between black bars:
  // the bar is drawn over it scaled by 800 / 600, and only once the pointer
  // touches the top row.
  const int bar_rows = pf::kMenuBarHeight * kScreenHeight / 600;
  const int picture_width = 800 * kScreenHeight / 600;
  const int first_column = (kScreenWidth - picture_width) / 2, end_column = first_column + picture_width;
  ASSERT_TRUE(session_->MoveTo(kScreenWidth / 2, 0));
  const bool bar_shown = session_->WaitFor(
      [&] {
        qvrtest::RgbPicture picture;
        return session_->ReadWindow(window_id_, picture) &&
               qvrtest::MenuTitleSpans(picture, bar_rows, first_column, end_column).size() == 4;
      },
      kSwitchLimit, milliseconds(100));
  ASSERT_TRUE(bar_shown) << "the menu bar does not come over full screen";
  ChooseFromViewMenu(bar_rows, kWindowItem, first_column, end_column);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitForFullScreen(false)) << session_->QvrLog();
}

TEST_P(DesktopFullScreen, AltEnterSwitchesToFullScreenAndBack) {
  // The keys go to the window that has the focus, as a player's would; a
  // window manager may move the focus while the window changes its shape.
  ASSERT_TRUE(session_->Xdotool({"windowfocus", "--sync", window_id_}));
  ASSERT_TRUE(session_->Key("alt+Return"));
  ASSERT_TRUE(WaitForFullScreen(true)) << session_->QvrLog();
  ASSERT_TRUE(session_->Xdotool({"windowfocus", "--sync", window_id_}));
  ASSERT_TRUE(session_->Key("alt+Return"));
  EXPECT_TRUE(WaitForFullScreen(false)) << session_->QvrLog();
}

// At a first start the player is asked for full screen or a window; a
// player who closes the question with the window manager's close (Alt+F4 in
// openbox) gets the window.
TEST(DesktopFirstStart, ClosingTheScreenModeQuestionChoosesTheWindow) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(true);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  qvrtest::DesktopOptions options;
  options.window_manager = true;
  qvrtest::DesktopSession session(dir.Join("desk"), options);
  ASSERT_TRUE(session.ok()) << session.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir);  // no player's settings: a first start
  ASSERT_TRUE(session.StartQvr(QVR_BINARY_PATH, game.game)) << session.last_tool_error();
  const std::string question = session.WaitForWindow("画面モードを選択してください", qvrtest::kDesktopStartLimit);
  ASSERT_FALSE(question.empty()) << "no screen-mode question\n" << session.QvrLog();
  ASSERT_TRUE(session.Xdotool({"windowactivate", "--sync", question}));
  ASSERT_TRUE(session.Key("alt+F4"));
  const std::string window = session.WaitForWindow(qvrtest::kDemoTitle, qvrtest::kDesktopStepLimit);
  ASSERT_FALSE(window.empty()) << session.QvrLog();
  // The window, not full screen.
  qvrtest::ScreenRect at;
  const bool windowed = session.WaitFor(
      [&] { return session.WindowGeometry(window, at) && at.width == kWindowWidth && at.height == kWindowHeight; },
      kSwitchLimit, milliseconds(100));
  EXPECT_TRUE(windowed) << "the game's window is " << at.width << " x " << at.height << "\n" << session.QvrLog();
}

const FullScreenCase kCases[] = {
    {"Bare24", false, 24},
    {"Openbox24", true, 24},
    {"Openbox16", true, 16},
};

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFullScreen, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FullScreenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace desktop_full_screen_test
