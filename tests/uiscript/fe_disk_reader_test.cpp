// The UI script's own reader of files below the game folder, while another
// thread keeps swapping a folder on the way for a link that leads out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/folder_link_flipper.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "uiscript/fe_script_source.h"

namespace {

// The name is checked while "race" is the real folder or the link; whichever
// it is by the time of the read, the bytes are the inside file's or none.
TEST(FeDiskReader, AReadNeverFollowsALinkSwappedInAfterTheCheck) {
  constexpr int kReads = 2000;
  qvrtest::TempDir dir;
  dir.WriteFile("game/race/r.fes", "inside");
  dir.WriteFile("outside/r.fes", "secret");
  qvrtest::WorkingFolder working;
  working.Enter(dir.Join("game"));
  int inside = 0, leaked = 0;
  {
    qvrtest::FolderLinkFlipper flipper(dir.Join("game/race"), dir.Join("game/parked"), dir.Join("outside"),
                                       10 * kReads);
    for (int i = 0; i < kReads; ++i) {
      uint8_t bytes[16];
      const int64_t size = qn::ReadFEFileFromDisk(nullptr, "race\\r.fes", bytes, sizeof bytes);
      if (size <= 0) continue;
      const std::string read(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
      if (read == "inside") ++inside;
      if (read == "secret") ++leaked;
    }
    flipper.Stop();
    EXPECT_GT(flipper.links_made(), 0);
  }
  working.Leave();
  EXPECT_EQ(leaked, 0);
  EXPECT_GT(inside, 0);
}

}  // namespace
