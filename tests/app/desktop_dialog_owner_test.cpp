// A dialog of the game window belongs to it on the player's desktop: the
// window the X server shows for the dialog names the game's window as the
// one it is for (WM_TRANSIENT_FOR), which is what keeps a window manager
// from burying the dialog behind the game and lets it place the dialog over
// the game and minimise the two together.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/headless_game.h"
#include "tests/support/desktop_session.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace desktop_dialog_owner_test {

using qvrtest::DesktopOptions;
using qvrtest::DesktopSession;

constexpr char kOwnerGameTitle[] = "owner test";

// The X id in xprop's answer for a window property ("WM_TRANSIENT_FOR(WINDOW):
// window id # 0x400007"), or 0 when the window has no such property.
unsigned long WindowInProperty(const std::string& answer) {
  const size_t at = answer.find("# ");
  if (at == std::string::npos) return 0;
  return std::stoul(answer.substr(at + 2), nullptr, 0);
}

struct OwnedDialogCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> env;
  const char* keys;  // pressed in the game's window once it has them; "" for none
  const char* title;
};

void PrintTo(const OwnedDialogCase& c, std::ostream* out) { *out << c.what; }

class DesktopDialogOwner : public ::testing::TestWithParam<OwnedDialogCase> {};

TEST_P(DesktopDialogOwner, TheDialogsWindowIsMarkedAsTheGameWindows) {
  const OwnedDialogCase& c = GetParam();
  const std::string missing = DesktopSession::MissingTools(false, {"xprop"});
  if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
  qvrtest::TempDir dir;
  // Windowed from the start, so that no first-start question comes first.
  qvrtest::WriteSmallGame(
      dir,
      qvrtest::SmallGameKeys(kOwnerGameTitle, {{"APP/mutex", qvrtest::UniqueInstanceName("qvr_owner")},
                                               {"FOLDER/save", qvrtest::kSmallGameSaveFolder}}),
      {{"START.QNS", R"(
top:
  native 65 0
  jmp @top
)"}});
  dir.WriteFile(std::string(qvrtest::kDesktopSaveFolder) + "/setup.xml",
                qvrtest::SettingsXml({{"WINDOW/fullscreen", "0"}, {"WINDOW/setmode", "1"}}));

  DesktopSession desk(dir.Join("desk"), DesktopOptions{});
  ASSERT_TRUE(desk.ok()) << desk.error();
  std::vector<std::pair<std::string, std::string>> env = c.env;
  env.push_back(qvrtest::DesktopDataHome(dir));
  ASSERT_TRUE(desk.StartQvr(QVR_BINARY_PATH, dir.Join("game"), env)) << desk.last_tool_error();
  const std::string game = desk.WaitForWindow(kOwnerGameTitle, qvrtest::kDesktopStartLimit);
  ASSERT_FALSE(game.empty()) << desk.Describe();
  if (*c.keys != '\0') {
    ASSERT_TRUE(desk.WaitForKeys(game)) << desk.Describe();
    ASSERT_TRUE(desk.Key(c.keys));
  }
  const std::string dialog = desk.WaitForWindow(c.title, qvrtest::kDesktopStepLimit);
  ASSERT_FALSE(dialog.empty()) << desk.Describe();

  std::string answer;
  ASSERT_TRUE(desk.RunTool({"xprop", "-id", dialog, "WM_TRANSIENT_FOR"}, &answer)) << desk.last_tool_error();
  EXPECT_EQ(WindowInProperty(answer), std::stoul(game, nullptr, 0)) << "xprop: " << answer << "game window " << game;
  EXPECT_TRUE(desk.QvrRunning()) << desk.QvrLog();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DesktopDialogOwner,
    ::testing::Values(OwnedDialogCase{"QuitQuestion", {}, "alt+F4", "終了"},
                      OwnedDialogCase{"SettingsSheet", {{"QVR_MENU_PICK", "1:40027"}}, "", "ゲーム環境設定"}),
    [](const ::testing::TestParamInfo<OwnedDialogCase>& info) { return std::string(info.param.what); });

}  // namespace desktop_dialog_owner_test
