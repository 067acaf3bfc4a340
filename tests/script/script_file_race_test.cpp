// A script's file, written while another thread keeps swapping a folder on
// its way for a link that leads out of the save folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/fs_temporary_file.h"
#include "script/script_file_access.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool HoldsATemporaryFile(const std::string& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().find(pf::kTemporaryFileMark) != std::string::npos) return true;
  }
  return false;
}

// Each write is checked and opened as a script's is, written and closed; the
// name was inside when it was checked, and the write lands in the folder it
// was checked against or fails, whatever stands at that name by the time of
// the close.
TEST(ScriptFileRace, AWriteNeverFollowsALinkSwappedInAfterTheCheck) {
  constexpr int kWrites = 2000;
  qvrtest::TempDir dir;
  const std::string save = dir.Join("save"), outside = dir.Join("outside");
  const qvrtest::SaveFolderBaseFor base(save);
  fs::create_directories(save + "/race");
  fs::create_directories(outside);
  const std::string name = save + "\\race\\w.txt";
  int attempts = 0, confined = 0, written = 0, failed = 0;
  std::string last_written;
  testing::internal::CaptureStderr();
  {
    qvrtest::FolderLinkFlipper flipper(save + "/race", save + "/parked", outside);
    const qvrtest::RaceResult race = qvrtest::RaceUntil(flipper.Goal(kWrites, qvrtest::kFlipsToMeet), [&] {
      flipper.Look();
      const std::string text = "write " + std::to_string(attempts++);
      qn::ScriptFilePlace place;
      if (!qn::ConfineScriptFile(save.c_str(), name.c_str(), place)) return;
      ++confined;
      qn::ReplaceOnCloseFile file;
      if (!file.Prepare(place, name.c_str())) {
        ++failed;
        return;
      }
      ASSERT_EQ(file.Write(text.data(), static_cast<uint32_t>(text.size())), static_cast<int32_t>(text.size()));
      if (file.Close() == 1) {
        ++written;
        last_written = text;
      } else {
        ++failed;
      }
    });
    flipper.Stop();
    EXPECT_TRUE(race.reached) << race;
  }
  testing::internal::GetCapturedStderr();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(HoldsATemporaryFile(dir.path()));
  EXPECT_EQ(written + failed, confined);
  // Every write that answered success went to the real folder, the last one
  // last.
  ASSERT_GT(written, 0);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(save + "/race/w.txt"), last_written);
}

}  // namespace
