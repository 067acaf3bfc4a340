#include "platform/os/fs_beneath.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/fs_path.h"
#include "tests/support/temp_dir.h"

namespace {

// A game folder with links of every kind beside a folder outside it that
// holds a file nobody may read or write through the game.
class LinksInAGameFolder : public ::testing::Test {
 protected:
  LinksInAGameFolder() {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.WriteFile("game/sub/file.txt", "inside");
    namespace fs = std::filesystem;
    fs::create_directory_symlink(dir.Join("outside"), game() + "/out");
    fs::create_directory_symlink("../outside", game() + "/rel_out");
    fs::create_symlink(dir.Join("outside/secret.txt"), game() + "/secret");
    fs::create_directory_symlink("../../outside", game() + "/sub/up");
    fs::create_directory_symlink("sub", game() + "/inside");
    fs::create_directory_symlink(game() + "/sub", game() + "/abs_inside");
    fs::create_symlink("sub/file.txt", game() + "/file_link");
    fs::create_symlink(dir.Join("outside/nothing"), game() + "/dangling");
  }
  std::string game() const { return dir.Join("game"); }
  qvrtest::TempDir dir;
};

struct BeneathCase {
  const char* game_name;  // as a script gives it
  const char* on_disk;    // the same below the folder, as resolved
  bool inside;
};

const BeneathCase kBeneathCases[] = {
    {"out\\w.txt", "out/w.txt", false},            // a link to a folder outside, in the middle
    {"OUT\\W.TXT", "out/W.TXT", false},            // found by its folded name
    {"out", "out", false},                         // the same link at the end
    {"out\\secret.txt", "out/secret.txt", false},  // a file outside through it
    {"rel_out\\secret.txt", "rel_out/secret.txt", false},
    {"secret", "secret", false},                          // a link to a file outside, at the end
    {"sub\\up\\secret.txt", "sub/up/secret.txt", false},  // a link deeper in the path
    {"sub\\up\\new\\x.txt", "sub/up/new/x.txt", false},
    {"dangling", "dangling", false},                // what is made through it would land outside
    {"inside\\file.txt", "inside/file.txt", true},  // links that stay inside
    {"inside\\new.txt", "inside/new.txt", true},
    {"abs_inside\\file.txt", "abs_inside/file.txt", true},
    {"file_link", "file_link", true},
    {"sub\\file.txt", "sub/file.txt", true},  // no link at all
    {"new\\deeper\\x.txt", "new/deeper/x.txt", true},
};

TEST_F(LinksInAGameFolder, ConfinedNamesNeverLeaveTheFolderThroughALink) {
  for (const BeneathCase& c : kBeneathCases) {
    std::string out;
    EXPECT_EQ(pf::ResolveConfinedPath(game(), c.game_name, out), c.inside) << c.game_name;
    if (c.inside) {
      EXPECT_EQ(out, game() + "/" + c.on_disk) << c.game_name;
    } else {
      EXPECT_TRUE(out.empty()) << c.game_name;
    }
  }
}

// The walk that stands in for openat2 on older kernels answers the same.
TEST_F(LinksInAGameFolder, TheComponentWalkAnswersAsTheKernelDoes) {
  for (const BeneathCase& c : kBeneathCases) {
    EXPECT_EQ(pf::StaysBeneathByWalk(game(), c.on_disk), c.inside) << c.on_disk;
    EXPECT_EQ(pf::StaysBeneath(game(), c.on_disk), c.inside) << c.on_disk;
  }
}

// A base given as a relative path (the game folder is the working folder)
// or through a link of its own is taken as it is: only what lies below it is
// checked.
TEST_F(LinksInAGameFolder, TheBaseItselfMayBeALink) {
  std::filesystem::create_directory_symlink(game(), dir.Join("game_link"));
  EXPECT_TRUE(pf::StaysBeneath(dir.Join("game_link"), "sub/file.txt"));
  EXPECT_TRUE(pf::StaysBeneathByWalk(dir.Join("game_link"), "inside/file.txt"));
  EXPECT_FALSE(pf::StaysBeneathByWalk(dir.Join("game_link"), "out/secret.txt"));
  EXPECT_FALSE(pf::StaysBeneath(dir.Join("game_link"), "secret"));
}

}  // namespace
