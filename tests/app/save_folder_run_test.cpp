// The real qvr started on a game whose save folder is a folder the player
// also keeps files of their own in.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/headless_game.h"
#include "tests/support/save_folder_lookalikes.h"
#include "tests/support/temp_dir.h"

namespace {

// The start-up removes what interrupted writes of qvr left there, says so,
// and leaves every other file (backups, edits, names that merely look like a
// temporary file, links, folders) as it was.
TEST(SaveFolderRun, StartUpRemovesOnlyQvrsOwnLeftovers) {
  qvrtest::TempDir dir;
  const std::string documents = dir.Join("home/Documents");
  const qvrtest::SaveFolderLookAlikes folder(documents, dir.Join("elsewhere"));
  qvrtest::WriteSmallGame(dir, qvrtest::SmallGameKeys("save folder test", {{"FOLDER/save", documents}}),
                          {{"START.QNS", qvrtest::kQuitWithoutAsking}});
  const qvrtest::HeadlessRun run = qvrtest::RunHeadlessQvr(dir, "QVR_MSGBOX_ANSWER=no", 30, false);
  EXPECT_TRUE(qvrtest::ExitedCleanly(run)) << run.log;
  EXPECT_TRUE(folder.OnlyLeftoversRemoved());
  for (const std::string& name : folder.leftovers()) {
    EXPECT_NE(run.log.find("qvr: removed " + documents + "/" + name + ", left by an interrupted write"),
              std::string::npos)
        << run.log;
  }
}

}  // namespace
