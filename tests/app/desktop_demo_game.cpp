/*
 * Prepares a private copy of the demo, starts qvr in it on a test desktop, and judges from window
 * pixels what state it is in. CopyDemoGame must come first, since the paths it returns feed both
 * the start and its environment. StartDemoOnDesktop then hands back the window id that
 * ShowsDemoInFullScreen reads.
 */
#include "tests/app/desktop_demo_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/ui/window.h"
#include "tests/app/desktop_menu_reading.h"
#include "tests/app/headless_game.h"

namespace qvrtest {

DemoGameCopy CopyDemoGame(const TempDir& dir, const XmlKeys& player_settings) {
  DemoGameCopy copy{dir.Join("game"), dir.Join(kDesktopSaveFolder), DesktopDataHome(dir).second};
  std::filesystem::create_directories(copy.save);
  // Without the recursive option this copies just the files directly in the demo's folder, and an
  // error throws.
  std::filesystem::copy(QVR_DEMO_GAME_DIR, copy.game);
  std::string startup = TempDir::ReadFile(copy.game + "/startup.xml");
  // Changes the first match only. A missing match is recorded as a test failure and leaves the
  // text as it was, so the copying goes on.
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = startup.find(from);
    EXPECT_NE(at, std::string::npos) << "the demo's startup.xml has no " << from;
    if (at != std::string::npos) startup.replace(at, from.size(), to);
  };
  // The process id separates test processes and the counter separates copies within one: the
  // second copy made by process 1234 gets qvr_desktop_1234_2.
  static int copies = 0;
  replace("<mutex>qvr_demo</mutex>",
          "<mutex>qvr_desktop_" + std::to_string(getpid()) + "_" + std::to_string(++copies) + "</mutex>");
  replace("</APP>", std::string("</APP><FOLDER><save>") + kSmallGameSaveFolder + "</save></FOLDER>");
  // StartDemoOnDesktop finds the window by this title, so a changed title is reported here rather
  // than as a timeout there.
  EXPECT_NE(startup.find(std::string("<title>") + kDemoTitle + "</title>"), std::string::npos);
  dir.WriteFile("game/startup.xml", startup);
  if (!player_settings.empty())
    dir.WriteFile(std::string(kDesktopSaveFolder) + "/setup.xml", SettingsXml(player_settings));
  return copy;
}

std::string StartDemoOnDesktop(DesktopSession& session, const DemoGameCopy& game, bool windowed,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  constexpr auto kStartLimit = kDesktopStartLimit;
  if (!session.StartQvr(QVR_BINARY_PATH, game.game, DemoRunEnv(game, env))) {
    ADD_FAILURE() << session.last_tool_error();
    return "";
  }
  const std::string window = session.WaitForWindow(kDemoTitle, kStartLimit);
  if (window.empty()) {
    ADD_FAILURE() << "no game window\n" << session.Describe();
    return "";
  }
  if (!windowed) return window;
  // A window exists before its menu is drawn, so poll until at least four titles can be made out;
  // a failed read counts as not yet. This wait has its own limit, on top of the one for the
  // window.
  const bool titles_drawn = session.WaitFor(
      [&] {
        RgbPicture picture;
        return session.ReadWindow(window, picture) && MenuTitleSpans(picture, pf::kMenuBarHeight).size() >= 4;
      },
      kStartLimit);
  if (!titles_drawn) {
    ADD_FAILURE() << "the menu bar shows no titles\n" << session.QvrLog();
    return "";
  }
  return window;
}

std::vector<std::pair<std::string, std::string>> DemoRunEnv(
    const DemoGameCopy& game, const std::vector<std::pair<std::string, std::string>>& more) {
  std::vector<std::pair<std::string, std::string>> env = {{"XDG_DATA_HOME", game.data_home}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

XmlKeys WindowedDemoSettings() { return {{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}; }

bool ShowsDemoInFullScreen(DesktopSession& session, const std::string& window) {
  const int width = session.options().width, height = session.options().height;
  RgbPicture picture;
  if (!session.ReadWindow(window, picture) || picture.left != 0 || picture.top != 0 || picture.width != width ||
      picture.height != height) {
    return false;
  }
  // Black columns beside the scaled game (a pixel either way for its scaled
  // edge), and the game drawn into each corner of its place (the demo's
  // picture is dark there, but not black). The window manager's full screen
  // holds the window's smaller picture where it was, which leaves one or
  // the other of these out.
  const int picture_width = 800 * height / 600;
  // On a 1920 x 1080 screen the picture is 1440 wide, so first is 240 and end 1680. Columns 0-238
  // and 1681-1919 must be black, while 239 and 1680 may be either. On a 4:3 screen first is 0 and
  // no column is tested.
  const int first = (width - picture_width) / 2, end = first + picture_width;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if ((x < first - 1 || x > end) && picture.At(x, y) != 0) return false;
    }
  }
  // Far enough in to miss the scaled edge: at 1920 x 1080 the samples are at x 243 and 1676, y 3
  // and 1076.
  constexpr int kInset = 3;
  for (const int x : {first + kInset, end - 1 - kInset}) {
    for (const int y : {kInset, height - 1 - kInset}) {
      if (picture.At(x, y) == 0) return false;
    }
  }
  return true;
}

}  // namespace qvrtest
