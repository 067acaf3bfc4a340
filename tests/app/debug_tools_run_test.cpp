// The authors' debug tools in the real qvr, headless: the start script makes
// the scene debug view, the scene list and the message list as its children
// and opens them through their natives. Answered like a player in their own
// windows, the debug view's variable editor (a double-click on variable 2,
// 77 typed, OK) changes the script's variable, and the scene list (the
// scene-list view, a double-click on the entry "Hero's day" of the game's
// scenelist.csv) asks the script to run scene02 after setting string
// variable 5 to "hero". The script quits only when all of it has arrived,
// with those values, while its frames go on; every question is answered
// "no", so nothing else ends the run with 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "tests/app/headless_game.h"
#include "tests/support/debug_tool_script_lines.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/settings_xml.h"
#include "tests/support/temp_dir.h"

namespace {

// Data: G4 the scene list, G8 this task, G12 the message list, G16 the
// debug view, G20 a variable read back, G24 1 once the scene came, G128 the event record (sender, code,
// p1, p2), G160 the string variable read back, G600 a graphics record.
const std::string kDebugToolsStartScript = std::string(R"(
.globals 1024
.string 32 "SCENES"
.string 48 "scene02"
.string 64 "hero"
.string 80 "MESSAGES"
.string 96 "DEBUG"
.string 112 "history line"
  native 68 0
  popto G8
  push 6
  native 209 4
)") + qvrtest::kOpenDebugViewLines + R"(
  push G16
  push 600
  native 281 8
  push G16
  push 112
  native 282 8
)" + qvrtest::kMakeSceneListLines + qvrtest::kOpenMessageListLines +
                                           R"(
  push G12
  push 0
  native 571 8
  push G12
  native 572 4
  push G4
  native 287 4
  push G4
  push 1
  native 288 8
wait:
  push 128
  native 71 4
  jz @check
  eq G132 -65520
  jz @check
  push G140
  push 48
  native 19 8
  jnz @check
  push 5
  push 160
  native 277 8
  jz @check
  push 160
  push 64
  native 19 8
  jnz @check
  set G24 1
  drop
check:
  push 2
  native 210 4
  popto G20
  eq G20 77
  jz @wait
  eq G24 1
  jz @wait
)" + qvrtest::kQuitWithoutAsking;

TEST(DebugToolsRun, AnEditedVariableAndAChosenSceneReachTheScript) {
  qvrtest::TempDir dir;
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("debug tools run"), {{"START.QNS", kDebugToolsStartScript}});
  dir.WriteFile("game/scenelist.csv", "// the authors' list\nOpening,scene01\nHero's day,hero,scene02,5\n");

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(
      dir, "QVR_MSGBOX_ANSWER=no QVR_DIALOG_ANSWER='207:1148##2;208:1154=77,1;209:1166,1160##1'", 60,
      /*dump_frames=*/false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run));
  const std::string& log = run.log;
  const std::string home = dir.Join("home");
  EXPECT_EQ(log.find("not available yet"), std::string::npos) << log;
  EXPECT_EQ(log.find("message box"), std::string::npos) << log;
  // The tool kept its state for the next run, in the player's registry.
  const std::string registry = qvrtest::TempDir::ReadFile(home + "/.config/qvr/registry.xml");
  EXPECT_NE(registry.find("qvrdebug"), std::string::npos) << registry;
}

}  // namespace
