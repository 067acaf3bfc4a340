#include "tests/app/desktop_demo_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/ui/window.h"
#include "tests/app/desktop_menu_reading.h"

namespace qvrtest {

DemoGameCopy CopyDemoGame(const TempDir& dir, const XmlKeys& player_settings) {
  DemoGameCopy copy{dir.Join("game"), dir.Join("save")};
  std::filesystem::create_directories(copy.save);
  std::filesystem::copy(QVR_DEMO_GAME_DIR, copy.game);
  std::string startup = TempDir::ReadFile(copy.game + "/startup.xml");
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = startup.find(from);
    EXPECT_NE(at, std::string::npos) << "the demo's startup.xml has no " << from;
    if (at != std::string::npos) startup.replace(at, from.size(), to);
  };
  static int copies = 0;
  replace("<mutex>qvr_demo</mutex>",
          "<mutex>qvr_desktop_" + std::to_string(getpid()) + "_" + std::to_string(++copies) + "</mutex>");
  replace("</APP>", "</APP><FOLDER><save>" + copy.save + "</save></FOLDER>");
  EXPECT_NE(startup.find(std::string("<title>") + kDemoTitle + "</title>"), std::string::npos);
  dir.WriteFile("game/startup.xml", startup);
  if (!player_settings.empty()) dir.WriteFile("save/setup.xml", SettingsXml(player_settings));
  return copy;
}

std::string StartDemoOnDesktop(DesktopSession& session, const DemoGameCopy& game, bool windowed,
                               const std::vector<std::pair<std::string, std::string>>& env) {
  constexpr auto kStartLimit = kDesktopStartLimit;
  if (!session.StartQvr(QVR_BINARY_PATH, game.game, env)) {
    ADD_FAILURE() << session.last_tool_error();
    return "";
  }
  const std::string window = session.WaitForWindow(kDemoTitle, kStartLimit);
  if (window.empty()) {
    ADD_FAILURE() << "no game window\n" << session.Describe();
    return "";
  }
  if (!windowed) return window;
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

XmlKeys WindowedDemoSettings() { return {{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}; }

}  // namespace qvrtest
