// The game's window keeps the size the start-up gives it on a desktop with a
// window manager: the manager's full-screen request (a key of its own here)
// becomes the engine's own full screen, the same as the view menu's, and
// its maximise is refused. Never is the picture left in a corner of a
// larger window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_window_size_test {

using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kWindowWidth = 800, kWindowHeight = 600 + pf::kMenuBarHeight;
constexpr auto kSwitchLimit = qvrtest::kDesktopStepLimit;

class DesktopWindowSize : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string missing = qvrtest::DesktopSession::MissingTools(true);
    if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
    qvrtest::DesktopOptions options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.depth = GetParam();
    options.window_manager = true;
    session_ = std::make_unique<qvrtest::DesktopSession>(dir_.Join("desk"), options);
    ASSERT_TRUE(session_->ok()) << session_->error();
    window_id_ =
        qvrtest::StartDemoOnDesktop(*session_, qvrtest::CopyDemoGame(dir_, qvrtest::WindowedDemoSettings()), true);
    ASSERT_FALSE(window_id_.empty());
    // The window manager's keys act on the window it holds active.
    ASSERT_TRUE(session_->Activate(window_id_)) << session_->Describe();
  }

  // Waits until the window has the size and its whole picture is the
  // engine's: full screen, the scaled game between black bars with nothing
  // else; a window, 800 x 620. The window manager's own full screen shows
  // the same size for a moment before the engine takes it back and enters
  // its own, and a key pressed then would reach an engine still windowed.
  bool WaitForShape(bool full) {
    return session_->WaitFor(
        [&] {
          qvrtest::ScreenRect at;
          if (!session_->WindowGeometry(window_id_, at)) return false;
          if (!full) return at.width == kWindowWidth && at.height == kWindowHeight;
          return at.x == 0 && at.y == 0 && at.width == kScreenWidth && at.height == kScreenHeight &&
                 ShowsTheScaledGameBetweenBlackBars();
        },
        kSwitchLimit, milliseconds(100));
  }

  // The 800 x 600 game scaled to the screen's height: black columns beside
  // it (a pixel either way for the scaled edge), and drawn into each corner
  // of its place (the demo's picture is dark there, but not black). The
  // window manager's full screen holds the window's smaller picture where it
  // was, which leaves one or the other of these out.
  bool ShowsTheScaledGameBetweenBlackBars() {
    constexpr int kPictureWidth = 800 * kScreenHeight / 600;
    constexpr int kFirst = (kScreenWidth - kPictureWidth) / 2, kEnd = kFirst + kPictureWidth;
    qvrtest::RgbPicture picture;
    if (!session_->ReadWindow(window_id_, picture) || picture.width != kScreenWidth ||
        picture.height != kScreenHeight) {
      return false;
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if ((x < kFirst - 1 || x > kEnd) && picture.At(x, y) != 0) return false;
      }
    }
    constexpr int kInset = 3;
    for (const int x : {kFirst + kInset, kEnd - 1 - kInset}) {
      for (const int y : {kInset, kScreenHeight - 1 - kInset}) {
        if (picture.At(x, y) == 0) return false;
      }
    }
    return true;
  }

  qvrtest::TempDir dir_;
  std::unique_ptr<qvrtest::DesktopSession> session_;
  std::string window_id_;
};

TEST_P(DesktopWindowSize, TheWindowManagersFullScreenIsTheEnginesOwn) {
  ASSERT_TRUE(session_->Key("super+F11"));
  ASSERT_TRUE(WaitForShape(true)) << session_->QvrLog();
  // It is the engine's full screen: the engine's way back leaves it, as
  // from the menu's full screen.
  ASSERT_TRUE(session_->Xdotool({"windowfocus", "--sync", window_id_}));
  ASSERT_TRUE(session_->Key("alt+Return"));
  EXPECT_TRUE(WaitForShape(false)) << session_->QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Depths, DesktopWindowSize, testing::Values(24),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace desktop_window_size_test
