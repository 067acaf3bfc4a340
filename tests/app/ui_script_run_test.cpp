// A UI script in the real qvr, headless: the start script sets a game
// variable, makes an image list and a UI-script task and has it load and
// start a script with one button at the centre of the screen, a layer of
// the image list. The window server clicks the
// centre; the button's PUSH_L block ends the UI script with an exit code
// computed from the game variable, and the start script, which reads the
// task's exit code every frame, quits only on that code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "authoring/fes_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_script_start.h"

namespace {

// Sets game variable 5 to 42 for the UI script.
constexpr const char* kUiGameVariables = R"(
  push 16
  native 209 4    ; the game variables
  push 5
  push 42
  native 211 8    ; variable 5 = 42, for the UI script
)";

// Writes the game: a start script that runs the UI script "menu" from the
// lines on a canvas the size of the screen and quits on its exit code 3,
// the 40 x 40 picture "okbtn" and the further pictures given.
void WriteUiGame(const qvrtest::TempDir& dir, const std::vector<std::string>& menu,
                 const std::map<std::string, std::string>& pictures = {}) {
  qvrtest::XmlKeys keys = qvrtest::TiledScreenKeys();
  keys.insert(keys.end(), {{"INT/int01/int", "ui.int"},
                           {"INT/int01/ext", "fes"},
                           {"INT/int01/name", "fes"},
                           {"INT/int02/int", "image.int"},
                           {"INT/int02/ext", "hg3"},
                           {"INT/int02/name", "image"},
                           {"KEYCUSTOMIZE/key00/name", "decide"},
                           {"KEYCUSTOMIZE/key00/mouse1", "1"}});
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("ui script run", keys),
                          {{"START.QNS", qvrtest::UiScriptStartScript({"menu", 3, kUiGameVariables, 320, 240})}});
  qvrauthor::ArchiveWriter scripts;
  scripts.Add("MENU.FES", qvrauthor::FesText(menu));
  scripts.WriteTo(dir.Join("game/ui.int"));
  qvrauthor::ArchiveWriter images;
  images.Add("OKBTN.HG3", qvrtest::SolidHg3Picture(40, 40, 0xFF20C040u));
  for (const auto& [name, bytes] : pictures) images.Add(name, bytes);
  images.WriteTo(dir.Join("game/image.int"));
}

TEST(UiScriptRun, AClickOnTheUIScriptsButtonEndsItWithTheCodeTheStartScriptWaitsFor) {
  qvrtest::TempDir dir;
  // The button covers the centre of the 320 x 240 screen; its exit code is
  // the game variable the start script set, less 39. The full-screen PLANE
  // shows the image list's canvas.
  WriteUiGame(dir, {"#DEFINE", "PLANE view", "BUTTON ok", "#OBJECT SIZE POS PRI DISP", "view 320,240 0,0 1 1",
                    "#OBJECT FILE POS PRI DISP", "ok okbtn 140,100 1 1", "#START", "wait 1000", "#ok.PUSH_L",
                    "$6 = $5 - 39", "exit $6"});

  const qvrtest::HeadlessRun run =
      qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_CLICK_EVERY=3 QVR_FRAME_EVERY=1", 30);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("not available yet"), std::string::npos) << run.log;
  // The player saw the button at its place.
  ASSERT_FALSE(run.frames.empty()) << run.log;
  EXPECT_EQ(qvrtest::FramePixel(run.frames.back(), 160, 120), 0x20C040) << run.frames.back();
  EXPECT_NE(qvrtest::FramePixel(run.frames.back(), 100, 120), 0x20C040);
}

// The button starts with no picture, hidden, in the corner: only its
// object commands give it its picture, show it and move it to the centre,
// where the window server's click finds it. Its PUSH_L block reads its
// place back into variables and makes the exit code from them.
TEST(UiScriptRun, ObjectCommandsPutTheButtonWhereTheClickFindsIt) {
  qvrtest::TempDir dir;
  WriteUiGame(dir,
              {"#DEFINE", "BUTTON ok", "#OBJECT PRI", "ok 1", "#START", "ok load okbtn", "ok pos 150", "ok pos 150 110",
               "ok disp", "ok enable 1", "wait 1000", "#ok.PUSH_L", "ok getpos 8 9", "$6 = $8 + $9 - 257", "exit $6"});

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_CLICK_EVERY=2", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
}

// A screen of 30,000 buttons: all but the last are small dots spread over
// the screen's left part; the last, above them all at the centre, is the one
// the window server's click finds. Its PUSH_L block reads the place of a
// button in the middle of the list, (0, 132), into the exit code the start
// script waits for.
TEST(UiScriptRun, AScreenOfThirtyThousandButtonsLoadsAndItsTopButtonTakesTheClick) {
  constexpr int kButtons = 30000;
  std::vector<std::string> menu = {"#DEFINE", "PLANE view"};
  for (int i = 0; i < kButtons; ++i) menu.push_back("BUTTON b" + std::to_string(i));
  menu.insert(menu.end(), {"#OBJECT SIZE POS PRI DISP", "view 320,240 0,0 1 1", "#OBJECT FILE POS PRI DISP ENABLE"});
  for (int i = 0; i < kButtons - 1; ++i) {
    std::string line = "b";
    line.append(std::to_string(i)).append(" dot ").append(std::to_string(i % 100)).append(",");
    menu.push_back(line.append(std::to_string(i % 236)).append(" 2 1 1"));
  }
  const std::string top = "b" + std::to_string(kButtons - 1);
  menu.insert(menu.end(), {top + " okbtn 140,100 3 1 1", "#START", "wait 100000", "#" + top + ".PUSH_L",
                           "b15000 getpos 8 9", "$6 = $8 + $9 - 129", "exit $6"});
  qvrtest::TempDir dir;
  WriteUiGame(dir, menu, {{"DOT.HG3", qvrtest::SolidHg3Picture(4, 4, 0xFF2040C0u)}});

  const qvrtest::HeadlessRun run =
      qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_CLICK_EVERY=3 QVR_FRAME_EVERY=1", 240);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  // The player saw the top button at its place.
  ASSERT_FALSE(run.frames.empty()) << run.log;
  EXPECT_EQ(qvrtest::FramePixel(run.frames.back(), 160, 120), 0x20C040) << run.frames.back();
}

// Lines of 4 MiB between two short lines: a subtraction whose operands
// stand 4 MiB of blanks apart, and one followed by a comment of 4 MiB. Only a
// line read and evaluated whole gives the exit code the start script waits
// for.
TEST(UiScriptRun, FourMebibyteLinesAreEvaluatedWhole) {
  constexpr size_t kLong = size_t{4} << 20;
  const std::string cases[] = {"$6 = $5 -" + std::string(kLong, ' ') + "39",
                               "$6 = $5 - 39 // " + std::string(kLong, 'c')};
  for (const std::string& line : cases) {
    qvrtest::TempDir dir;
    WriteUiGame(dir, {"#START", "$6 = 1", line, "$6 = $6 + 0", "exit $6"});
    const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 240, false);
    EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << line.substr(0, 16) << run.log;
    EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  }
}

// A UI script whose main block holds one word of 4 MiB, a line no line
// buffer holds, before the lines of a menu that waits for the player: the
// block runs again every frame, the long line with it. The console names
// the line once, by its head; the rest of the block runs meanwhile ($7
// counts its runs), and the click at game frame 150 finds the button, whose
// exit code (3 only once the block has run 30 times) ends the game.
TEST(UiScriptRun, AWordOfFourMebibytesIsReportedOnceByItsHeadAndTheMenuRunsOn) {
  const std::string word(size_t{4} << 20, 'x');
  qvrtest::TempDir dir;
  WriteUiGame(dir, {"#DEFINE", "PLANE view", "BUTTON ok", "#OBJECT SIZE POS PRI DISP", "view 320,240 0,0 1 1",
                    "#OBJECT FILE POS PRI DISP", "ok okbtn 140,100 1 1", "#START", word, "$7 = $7 + 1", "wait 1",
                    "#ok.PUSH_L", "$6 = $5 - 39 + ($7 < 30) * 100", "exit $6"});

  const qvrtest::HeadlessRun run =
      qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no QVR_CLICK_AT=150:160,120", 240, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log.substr(0, 4096);
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log.substr(0, 4096);
  const std::string report = "行が長すぎます > " + word.substr(0, 512) + "... (4194304 bytes)\n";
  const size_t first = run.log.find(report);
  EXPECT_NE(first, std::string::npos) << run.log.substr(0, 4096);
  EXPECT_EQ(run.log.find("行が長すぎます", first + 1), std::string::npos) << run.log.substr(0, 4096);
  EXPECT_LT(run.log.size(), size_t{64} << 10);
}

}  // namespace
