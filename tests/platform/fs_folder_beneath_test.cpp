#include "platform/os/fs_folder_beneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/os/file_io.h"
#include "platform/os/fs_temporary_file.h"
#include "platform/os/fs_whole_file.h"
#include "tests/support/folder_link_flipper.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using OpenBeneath = pf::Descriptor (*)(const std::string&, std::string_view);

struct BeneathWay {
  const char* name;
  OpenBeneath open;
};

// The kernel's call where there is one (with the walk behind it), and the
// walk alone, which older kernels get.
const BeneathWay kBeneathWays[] = {{"kernel", pf::OpenFolderBeneath}, {"walk", pf::OpenFolderBeneathByWalk}};

bool IsSameFolder(const pf::Descriptor& folder, const std::string& path) {
  struct stat opened {
  }, expected{};
  return folder.IsOpen() && fstat(folder.fd(), &opened) == 0 && stat(path.c_str(), &expected) == 0 &&
         opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino;
}

// A game folder with links of every kind beside a folder outside it.
class FoldersBeneathAGame : public ::testing::Test {
 protected:
  FoldersBeneathAGame() {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.WriteFile("game/sub/deep/file.txt", "inside");
    fs::create_directory_symlink(dir.Join("outside"), game() + "/out");
    fs::create_directory_symlink("../outside", game() + "/rel_out");
    fs::create_directory_symlink("../..", game() + "/sub/up2");
    fs::create_directory_symlink("..", game() + "/sub/up1");
    fs::create_directory_symlink("sub", game() + "/inside");
    fs::create_directory_symlink("deep", game() + "/sub/down");
    fs::create_directory_symlink(game() + "/sub", game() + "/abs_inside");
    fs::create_directory_symlink("/proc/self/cwd", game() + "/magic");
    fs::create_directory_symlink("loop_b", game() + "/loop_a");
    fs::create_directory_symlink("loop_a", game() + "/loop_b");
    fs::create_directory_symlink(dir.Join("outside/nothing"), game() + "/dangling");
  }
  std::string game() const { return dir.Join("game"); }
  qvrtest::TempDir dir;
};

struct FolderCase {
  const char* below;
  const char* reached;  // below the game folder; null: refused
};

const FolderCase kFolderCases[] = {
    {"", ""},                         // the base itself
    {"sub", "sub"},                   // no link at all
    {"SUB/Deep", "sub/deep"},         // found without regard to case
    {"inside", "sub"},                // a link that stays inside
    {"Inside/DEEP", "sub/deep"},      // the same found by its folded name
    {"abs_inside/deep", "sub/deep"},  // an absolute link into the game folder
    {"sub/down", "sub/deep"},         // a link deeper in the name
    {"sub/up1/sub", "sub"},           // ".." in a link that stays inside
    {"out", nullptr},                 // a link to a folder outside
    {"OUT", nullptr},
    {"rel_out", nullptr},
    {"sub/up2/outside", nullptr},  // ".." in a link that climbs out
    {"magic", nullptr},            // a link the kernel would resolve by magic
    {"loop_a", nullptr},           // links that lead round in a circle
    {"dangling", nullptr},
    {"missing", nullptr},
    {"sub/deep/file.txt", nullptr},  // no folder
};

TEST_F(FoldersBeneathAGame, OpensOnlyFoldersInsideWhateverTheLinksOnTheWay) {
  for (const BeneathWay& way : kBeneathWays) {
    for (const FolderCase& c : kFolderCases) {
      const pf::Descriptor folder = way.open(game(), c.below);
      if (c.reached) {
        EXPECT_TRUE(IsSameFolder(folder, game() + "/" + c.reached)) << way.name << " " << c.below;
      } else {
        EXPECT_FALSE(folder.IsOpen()) << way.name << " " << c.below;
      }
    }
  }
}

TEST_F(FoldersBeneathAGame, EntriesAreMatchedWithoutRegardToCase) {
  dir.WriteFile("game/sub/Data.BIN", "x");
  dir.WriteFile("game/sub/data.bin", "y");
  const pf::Descriptor sub = pf::OpenFolderBeneath(game(), "sub");
  EXPECT_EQ(pf::MatchEntryName(sub, "data.bin"), "data.bin");  // the exact name wins
  EXPECT_EQ(pf::MatchEntryName(sub, "DATA.bin"), "Data.BIN");  // else the byte-wise smallest
  EXPECT_EQ(pf::MatchEntryName(sub, "DOWN"), "down");          // a link is named, not followed
  EXPECT_EQ(pf::MatchEntryName(sub, "New.txt"), "New.txt");    // nothing there: as given
}

// A file written beneath the base lands in the folder the name leads to;
// where the name leads out, nothing is written anywhere.
TEST_F(FoldersBeneathAGame, WholeFilesAreWrittenOnlyBeneathTheBase) {
  EXPECT_EQ(pf::WriteWholeFileBeneath(game(), "INSIDE/Deep/File.txt", "new"), pf::WholeFileResult::kOk);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(game() + "/sub/deep/file.txt"), "new");
  for (const char* below : {"out/w.txt", "sub/up2/outside/w.txt", "missing/w.txt", "sub/deep/file.txt/w.txt"}) {
    EXPECT_EQ(pf::WriteWholeFileBeneath(game(), below, "bad"), pf::WholeFileResult::kFailed) << below;
  }
  EXPECT_FALSE(fs::exists(dir.Join("outside/w.txt")));
  EXPECT_EQ(pf::WriteWholeFileBeneath(game(), "sub/down", "replaced"), pf::WholeFileResult::kFailed);  // a folder
}

using OpenFileBeneath = int (*)(const std::string&, std::string_view);

const struct {
  const char* name;
  OpenFileBeneath open;
} kFileBeneathWays[] = {{"kernel", pf::OpenFileBeneathForReading}, {"walk", pf::OpenFileBeneathForReadingByWalk}};

// What the descriptor reads (at most a few bytes); "refused" without one.
std::string ReadThrough(int fd) {
  if (fd < 0) return "refused";
  char bytes[64];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  return n < 0 ? "unreadable" : std::string(bytes, static_cast<size_t>(n));
}

TEST_F(FoldersBeneathAGame, FilesAreReadOnlyFromBeneathTheBase) {
  fs::create_symlink("deep/file.txt", game() + "/sub/file_link");
  fs::create_symlink(dir.Join("outside/secret.txt"), game() + "/secret");
  fs::create_symlink("../../outside/secret.txt", game() + "/sub/rel_secret");
  const struct {
    const char* below;
    const char* read;
  } cases[] = {
      {"sub/deep/file.txt", "inside"},
      {"SUB/Deep/FILE.txt", "refused"},  // the name is resolved before it is opened
      {"inside/deep/file.txt", "inside"},
      {"sub/file_link", "inside"},
      {"abs_inside/deep/file.txt", "inside"},
      {"out/secret.txt", "refused"},
      {"secret", "refused"},
      {"sub/rel_secret", "refused"},
      {"sub/up2/outside/secret.txt", "refused"},
      {"missing.txt", "refused"},
  };
  for (const auto& way : kFileBeneathWays) {
    for (const auto& c : cases) EXPECT_EQ(ReadThrough(way.open(game(), c.below)), c.read) << way.name << " " << c.below;
  }
  // A folder opens, but is no file to read.
  pf::FileHandle handle;
  EXPECT_FALSE(handle.OpenForReadingBeneath(game(), "sub/deep"));
  EXPECT_TRUE(handle.OpenForReadingBeneath(game(), "inside/file_link"));
}

// Names of what a folder below the game holds, at any depth, links not
// followed.
std::vector<std::string> EntriesBelow(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

bool HasTemporaryFile(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.find(pf::kTemporaryFileMark) != std::string::npos) return true;
  }
  return false;
}

// While another thread keeps swapping a folder of the game for a link to a
// folder outside, every folder opened beneath the game is the real one, and
// every file written there lands in it: nothing ever appears outside.
TEST(FolderBeneathRace, ALinkSwappedInMeanwhileIsNeverFollowed) {
  constexpr int kAttempts = 2000;
  for (const BeneathWay& way : kBeneathWays) {
    qvrtest::TempDir dir;
    const std::string game = dir.Join("game"), outside = dir.Join("outside");
    fs::create_directories(game + "/race");
    fs::create_directories(outside);
    struct stat real {};
    ASSERT_EQ(stat((game + "/race").c_str(), &real), 0);
    int attempts = 0, opened = 0, written = 0, strays = 0;
    std::string last_written;
    {
      qvrtest::FolderLinkFlipper flipper(game + "/race", game + "/parked", outside);
      const qvrtest::RaceResult race = qvrtest::RaceUntil(flipper.Goal(kAttempts, qvrtest::kFlipsToMeet), [&] {
        flipper.Look();
        const std::string text = std::to_string(attempts++);
        const pf::Descriptor folder = way.open(game, "race");
        struct stat st {};
        if (!folder.IsOpen() || fstat(folder.fd(), &st) != 0) return;
        ++opened;
        if (st.st_ino != real.st_ino) ++strays;
        if (pf::WriteWholeFileInFolder(folder, "w.txt", text, pf::FlushToDisk::kNo) == pf::WholeFileResult::kOk) {
          ++written;
          last_written = text;
        }
      });
      flipper.Stop();
      EXPECT_TRUE(race.reached) << way.name << ": " << race;
    }
    EXPECT_EQ(strays, 0) << way.name;
    EXPECT_GT(opened, 0) << way.name;
    EXPECT_TRUE(EntriesBelow(outside).empty()) << way.name;
    EXPECT_FALSE(HasTemporaryFile(EntriesBelow(game))) << way.name;
    // Every write that reported success went to the real folder, the last
    // one last.
    ASSERT_GT(written, 0) << way.name;
    EXPECT_EQ(qvrtest::TempDir::ReadFile(game + "/race/w.txt"), last_written) << way.name;
  }
}

// The same swapping never lets a read through the link reach the file
// outside that has the same name.
TEST(FolderBeneathRace, AReadNeverFollowsALinkSwappedInMeanwhile) {
  constexpr int kAttempts = 2000;
  for (const auto& way : kFileBeneathWays) {
    qvrtest::TempDir dir;
    const std::string game = dir.Join("game");
    dir.WriteFile("game/race/r.txt", "inside");
    dir.WriteFile("outside/r.txt", "secret");
    int inside = 0, leaked = 0;
    {
      qvrtest::FolderLinkFlipper flipper(game + "/race", game + "/parked", dir.Join("outside"));
      const qvrtest::RaceResult race = qvrtest::RaceUntil(flipper.Goal(kAttempts, qvrtest::kFlipsToMeet), [&] {
        flipper.Look();
        const std::string read = ReadThrough(way.open(game, "race/r.txt"));
        if (read == "inside") ++inside;
        if (read == "secret") ++leaked;
      });
      flipper.Stop();
      EXPECT_TRUE(race.reached) << way.name << ": " << race;
    }
    EXPECT_EQ(leaked, 0) << way.name;
    EXPECT_GT(inside, 0) << way.name;
  }
}

}  // namespace
