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
    ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
  }

  // Waits until the window has the size and, full, is the engine's own
  // full screen; a window, 800 x 620. The window manager's own full screen
  // shows the same size for a moment before the engine takes it back and
  // enters its own, and a key pressed then would reach an engine still
  // windowed.
  bool WaitForShape(bool full) {
    return session_->WaitFor(
        [&] {
          if (full) return qvrtest::ShowsDemoInFullScreen(*session_, window_id_);
          qvrtest::ScreenRect at;
          return session_->WindowGeometry(window_id_, at) && at.width == kWindowWidth && at.height == kWindowHeight;
        },
        kSwitchLimit, milliseconds(100));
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
  ASSERT_TRUE(session_->GiveKeys(window_id_)) << session_->Describe();
  ASSERT_TRUE(session_->Key("alt+Return"));
  EXPECT_TRUE(WaitForShape(false)) << session_->QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Depths, DesktopWindowSize, testing::Values(24),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace desktop_window_size_test
