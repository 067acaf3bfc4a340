// The walk looks at a name's last component without following it, and opens
// it for real only afterwards: a link swapped in for the file between the
// look and the open must be refused by the open itself, never followed out
// of the game folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os/fs_folder_beneath.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/race_until.h"
#include "tests/support/temp_dir.h"

namespace fs_beneath_last_open_race_test {

namespace fs = std::filesystem;

// What the descriptor reads (at most a few bytes); "refused" without one.
std::string ReadAndClose(int fd) {
  if (fd < 0) return "refused";
  char bytes[64];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  return n < 0 ? "unreadable" : std::string(bytes, static_cast<size_t>(n));
}

// The file is named through a link inside the game to a file deep below it:
// at the file the walk stands in the link's target, and before it opens the
// file it confirms, by climbing, that the deep folder lies inside the game.
// The climb holds the look at the file and its open far enough apart that
// the flips land between them in many of the reads.
TEST(FileBeneathRace, ALinkSwappedInForTheFileAfterItsLookIsNeverFollowed) {
  constexpr int kAttempts = 2000;
  constexpr int kDepth = 64;
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game");
  std::string deep;
  for (int i = 0; i < kDepth; ++i) deep += "d/";
  dir.WriteFile("game/" + deep + "r.txt", "inside");
  dir.WriteFile("outside/r.txt", "secret");
  fs::create_symlink(deep + "r.txt", game + "/deep_file");
  int inside = 0, leaked = 0;
  {
    qvrtest::FolderLinkFlipper flipper(game + "/" + deep + "r.txt", game + "/" + deep + "parked",
                                       dir.Join("outside/r.txt"));
    const qvrtest::RaceResult race = qvrtest::RaceUntil(flipper.Goal(kAttempts, qvrtest::kFlipsToMeet), [&] {
      flipper.Look();
      const std::string read = ReadAndClose(pf::OpenFileBeneathForReadingByWalk(game, "deep_file"));
      if (read == "inside") ++inside;
      if (read == "secret") ++leaked;
    });
    flipper.Stop();
    EXPECT_TRUE(race.reached) << race;
  }
  EXPECT_EQ(leaked, 0) << inside << " reads inside";
  EXPECT_GT(inside, 0);
}

}  // namespace fs_beneath_last_open_race_test
