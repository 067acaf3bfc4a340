// System commands of a UI script in the real qvr, headless: the start script
// makes a save container, hands its handle to the UI script through a game
// variable and starts the script. The script writes the container as a
// numbered save, tests that save, draws a number, reads the gallery table of
// the game folder, and ends with an exit code it builds in a string
// variable of the start script; the start script quits only on that code.
#include <gtest/gtest.h>

#include <string>

#include "authoring/archive_writer.h"
#include "authoring/fes_writer.h"
#include "core/save_container.h"
#include "tests/app/headless_game.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/seen_table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_script_start.h"

namespace {

// Makes the save container and hands its handle to the UI script.
constexpr const char* kSystemGameVariables = R"(
  push 16
  native 209 4    ; the game variables
  push 7
  native 238 4    ; a save container with user value 7
  popto G16
  push 5
  push G16
  native 211 8    ; variable 5 = its handle, for the UI script
)";

TEST(UiSystemCommandsRun, SavesGalleryAndStringCommandsWorkInsideTheEngine) {
  qvrtest::TempDir dir;
  const std::string save = dir.Join(qvrtest::kHeadlessSaveFolder);
  const qvrtest::XmlKeys keys = {{"FOLDER/save", qvrtest::kSmallGameSaveFolder},
                                 {"INT/int01/int", "ui.int"},
                                 {"INT/int01/ext", "fes"},
                                 {"INT/int01/name", "fes"}};
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("ui system commands", keys),
                          {{"START.QNS", qvrtest::UiScriptStartScript({"sys", 153, kSystemGameVariables})}});
  dir.WriteFile("game/gallery.tbl", qvrtest::SeenBlob({{7, {{"Scene1", {"ev10", "ev11", "ev12"}}}}}));
  // Exit code 100 x (the save exists with user value 7) + 10 x (a draw
  // from 5 to 5) + (the gallery entry's picture count), through "$str2".
  qvrauthor::ArchiveWriter scripts;
  scripts.Add("SYS.FES", qvrauthor::FesText({"#START", "datasave 3 $5", "saveexist 3 6 7", "rand 7 5 5",
                                             "cgreg_init none.dat 1 gallery.tbl", "cgregmax Scene1 8 7",
                                             "strvar 2 %d ($6*100+$7*10+$8)", "exit $str2", "wait 1000"}));
  scripts.WriteTo(dir.Join("game/ui.int"));

  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_EQ(run.log.find("message box"), std::string::npos) << run.log;
  const qvrtest::SaveFolderBaseFor base(save);
  qnSaveContainer written;
  ASSERT_EQ(written.ReadFile(save.c_str(), "save0003.dat"), 1);
  EXPECT_EQ(written.GetUserValue(), 7u);
}

}  // namespace
