// Where the engine's questions stand on a player's desktop and what they
// show: the quit question over full screen stands in the middle of the
// display the game fills, with a window manager and without; the screen-mode
// question of a first start shows its question in the box, where a desktop
// without a window manager (and so without captions) still shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/desktop_demo_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"

namespace desktop_dialog_placement_test {

using std::chrono::milliseconds;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr auto kShowLimit = qvrtest::kDesktopStepLimit;
constexpr char kQuitCaption[] = "終了";
constexpr char kScreenModeCaption[] = "画面モードを選択してください";

class DesktopQuitQuestion : public testing::TestWithParam<bool> {};

// Alt+Enter takes the demo to full screen; Alt+F4 (the window manager's
// close, or the game's own key without one) asks whether to quit. The box
// stands in the middle of the screen, and Escape keeps the game.
TEST_P(DesktopQuitQuestion, StandsInTheMiddleOfTheScreenOverFullScreen) {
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
  const std::string window =
      qvrtest::StartDemoOnDesktop(session, qvrtest::CopyDemoGame(dir, qvrtest::WindowedDemoSettings()), true);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(session.GiveKeys(window)) << "the game's window never had the keys\n" << session.Describe();
  ASSERT_TRUE(session.Key("alt+Return"));
  // Alt+F4 is pressed once the engine shows its own full screen and the
  // window has the keys again (a window manager may move them while the
  // window changes shape): a player's key then must ask, the first time.
  ASSERT_TRUE(
      session.WaitFor([&] { return qvrtest::ShowsDemoInFullScreen(session, window); }, kShowLimit, milliseconds(100)))
      << "the engine's full screen never showed\n"
      << session.Describe();
  ASSERT_TRUE(session.GiveKeys(window)) << "the full screen never had the keys\n" << session.Describe();
  ASSERT_TRUE(session.Key("alt+F4"));
  const std::string box = session.WaitForWindow(kQuitCaption, kShowLimit);
  ASSERT_FALSE(box.empty()) << "Alt+F4 over full screen asked nothing\n" << session.Describe();
  // A window manager's frame adds a caption above the box: its inside is
  // then lower by half the caption's height.
  const int slack_y = window_manager ? 24 : 2;
  qvrtest::ScreenRect box_at;
  const bool centred = session.WaitFor(
      [&] {
        if (!session.WindowGeometry(box, box_at)) return false;
        const int centre_x = box_at.x + box_at.width / 2, centre_y = box_at.y + box_at.height / 2;
        return std::abs(centre_x - kScreenWidth / 2) <= 2 && centre_y >= kScreenHeight / 2 - 2 &&
               centre_y <= kScreenHeight / 2 + slack_y;
      },
      kShowLimit, milliseconds(100));
  EXPECT_TRUE(centred) << "the box is at " << box_at.x << "," << box_at.y << " " << box_at.width << "x" << box_at.height
                       << "\n"
                       << session.QvrLog();
  ASSERT_TRUE(session.GiveKeys(box)) << "the question never had the keys\n" << session.Describe();
  ASSERT_TRUE(session.Key("Escape"));
  EXPECT_TRUE(session.WaitFor([&] { return session.WaitForWindow(kQuitCaption, milliseconds(1)).empty(); }, kShowLimit,
                              milliseconds(100)))
      << session.Describe();
  EXPECT_TRUE(session.QvrRunning()) << session.QvrLog();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DesktopQuitQuestion, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Openbox" : "Bare");
                         });

// Dark pixels: the letters of a text on the dialogs' light ground (the
// buttons' frames are lighter).
bool Ink(uint32_t rgb) { return qvrtest::Channel(rgb, 0) + qvrtest::Channel(rgb, 1) + qvrtest::Channel(rgb, 2) < 300; }

// The bands of rows with ink, from the top: a line of text, a row of
// buttons' words. Rows without ink part them.
std::vector<std::pair<int, int>> InkBands(const qvrtest::RgbPicture& picture) {
  std::vector<std::pair<int, int>> bands;
  bool in_band = false;
  for (int y = 0; y < picture.height; ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width && !ink; ++x) ink = Ink(picture.At(x, y));
    if (ink && !in_band) bands.push_back({y, y});
    if (ink) bands.back().second = y;
    in_band = ink;
  }
  return bands;
}

// Without a window manager the box has no caption: the question must be
// read in the box, a line of text above the row of buttons.
TEST(DesktopFirstStartQuestion, ShowsItsQuestionInTheBoxWithoutAWindowManager) {
  const std::string missing = qvrtest::DesktopSession::MissingTools(false);
  if (!missing.empty()) GTEST_SKIP() << "no real-desktop tools: " << missing;
  qvrtest::TempDir dir;
  qvrtest::DesktopSession session(dir.Join("desk"), qvrtest::DesktopOptions{});
  ASSERT_TRUE(session.ok()) << session.error();
  const qvrtest::DemoGameCopy game = qvrtest::CopyDemoGame(dir);  // no player's settings: a first start
  ASSERT_TRUE(session.StartQvr(QVR_BINARY_PATH, game.game, qvrtest::DemoRunEnv(game))) << session.last_tool_error();
  const std::string question = session.WaitForWindow(kScreenModeCaption, qvrtest::kDesktopStartLimit);
  ASSERT_FALSE(question.empty()) << "no screen-mode question\n" << session.QvrLog();
  qvrtest::RgbPicture shown;
  std::vector<std::pair<int, int>> bands;
  // The box draws its first frames as it appears.
  session.WaitFor(
      [&] {
        if (!session.ReadWindow(question, shown)) return false;
        bands = InkBands(shown);
        return bands.size() >= 2;
      },
      kShowLimit, milliseconds(200));
  ASSERT_EQ(bands.size(), 2u) << "the box shows no line of text above its buttons";
  // The question is a line of the dialog font, a whole line of it.
  const int line = bands[0].second - bands[0].first + 1;
  EXPECT_GE(line, 8);
  EXPECT_LE(line, 16);
  // The window, as a player who closes the question gets it.
  ASSERT_TRUE(session.GiveKeys(question)) << "the question never had the keys\n" << session.Describe();
  ASSERT_TRUE(session.Key("Escape"));
  EXPECT_FALSE(session.WaitForWindow(qvrtest::kDemoTitle, kShowLimit).empty()) << session.QvrLog();
}

}  // namespace desktop_dialog_placement_test
