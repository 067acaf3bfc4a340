// The first click of a player whose pointer rests where the window appears:
// the demo's title has its start button in the middle of the window, and
// the pointer stands there, still, from before the window shows. One click,
// with no motion before it, must press the button and start the story.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/ui/window.h"
#include "tests/app/desktop_demo_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/temp_dir.h"

namespace desktop_first_click_test {

using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
// The story's first picture replaces the title within a second or two.
constexpr auto kStoryLimit = qvrtest::kDesktopStepLimit;

// How many of the picture's pixels differ between two reads of the window.
size_t ChangedPixels(const qvrtest::RgbPicture& a, const qvrtest::RgbPicture& b) {
  if (a.width != b.width || a.height != b.height) return a.pixels.size();
  size_t changed = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
  return changed;
}

class DesktopFirstClick : public testing::TestWithParam<bool> {};

TEST_P(DesktopFirstClick, AClickWithoutMotionPressesTheButtonUnderThePointer) {
  const bool window_manager = GetParam();
  const std::string missing = qvrtest::DesktopSession::MissingTools(window_manager);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  qvrtest::DesktopOptions options;
  options.width = kScreenWidth;
  options.height = kScreenHeight;
  options.window_manager = window_manager;
  qvrtest::DesktopSession session(dir.Join("desk"), options);
  ASSERT_TRUE(session.ok()) << session.error();
  // The window's client area is centred on the screen, and so is the
  // title's start button in it.
  ASSERT_TRUE(session.MoveTo(kScreenWidth / 2, kScreenHeight / 2));
  const std::string window =
      qvrtest::StartDemoOnDesktop(session, qvrtest::CopyDemoGame(dir, qvrtest::WindowedDemoSettings()), true);
  ASSERT_FALSE(window.empty());
  qvrtest::ScreenRect at;
  ASSERT_TRUE(session.WindowGeometry(window, at));
  ASSERT_TRUE(at.x < kScreenWidth / 2 && at.x + at.width > kScreenWidth / 2 && at.y < kScreenHeight / 2 &&
              at.y + at.height > kScreenHeight / 2)
      << "the window does not lie under the pointer";

  // The title, held still.
  qvrtest::RgbPicture title, now;
  const bool still = session.WaitFor(
      [&] {
        const qvrtest::RgbPicture previous = title;
        return session.ReadWindow(window, title) && !previous.pixels.empty() && ChangedPixels(previous, title) == 0;
      },
      kStoryLimit, milliseconds(200));
  ASSERT_TRUE(still) << "the title never holds still";

  ASSERT_TRUE(session.Click());
  // The story's picture replaces most of the title.
  const bool story = session.WaitFor(
      [&] { return session.ReadWindow(window, now) && ChangedPixels(title, now) > title.pixels.size() / 4; },
      kStoryLimit, milliseconds(200));
  EXPECT_TRUE(story) << "the click did not press the start button\n" << session.QvrLog();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopFirstClick, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "Openbox" : "Bare");
});

}  // namespace desktop_first_click_test
