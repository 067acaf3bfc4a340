// The UI script's own reader of files below the game folder, while another
// thread keeps swapping a folder on the way for a link that leads out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/folder_link_flipper.h"
#include "tests/support/temp_dir.h"
#include "uiscript/fe_script_source.h"

namespace {

// The name is checked while "race" is the real folder or the link; whichever
// it is by the time of the read, the bytes are the inside file's or none.
TEST(FeDiskReader, AReadNeverFollowsALinkSwappedInAfterTheCheck) {
  constexpr int kReads = 2000;
  qvrtest::TempDir dir;
  dir.WriteFile("game/race/r.fes", "inside");
  dir.WriteFile("outside/r.fes", "secret");
  const qvrtest::RaceReads reads = qvrtest::ReadWhileFolderLinkFlips(dir, kReads, [] {
    uint8_t bytes[16];
    const int64_t size = qn::ReadFEFileFromDisk(nullptr, "race\\r.fes", bytes, sizeof bytes);
    if (size <= 0) return qvrtest::RaceRead::Nothing;
    const std::string read(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    if (read == "inside") return qvrtest::RaceRead::Inside;
    return read == "secret" ? qvrtest::RaceRead::Outside : qvrtest::RaceRead::Nothing;
  });
  EXPECT_TRUE(reads.race.reached) << reads.race;
  EXPECT_EQ(reads.outside, 0);
  EXPECT_GT(reads.inside, 0);
}

}  // namespace
