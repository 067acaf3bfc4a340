#include "platform/os/fs_beneath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "tests/support/folder_touches.h"
#include "tests/support/temp_dir.h"

namespace {

std::set<std::string> EntryNamesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A game folder with links of every kind beside a folder outside it that
// holds a file nobody may read or write through the game.
class LinksInAGameFolder : public ::testing::Test {
 protected:
  LinksInAGameFolder() {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.WriteFile("outside/file.txt", "secret");  // what a leak through a link would read
    dir.WriteFile("game/sub/file.txt", "inside");
    namespace fs = std::filesystem;
    // Another path to the game folder: a link to the folder it is in, as
    // when /home is itself a link.
    fs::create_directory_symlink(dir.path(), dir.Join("alias"));
    fs::create_directory_symlink("../game/sub", dir.Join("outside/back"));
    fs::create_directory_symlink(dir.Join("outside"), game() + "/out");
    fs::create_directory_symlink("../outside", game() + "/rel_out");
    fs::create_symlink(dir.Join("outside/secret.txt"), game() + "/secret");
    fs::create_directory_symlink("../../outside", game() + "/sub/up");
    fs::create_directory_symlink("sub", game() + "/inside");
    // Spelt on the game folder's own path, which has no link on it.
    fs::create_directory_symlink(fs::canonical(game()).string() + "/sub", game() + "/abs_inside");
    fs::create_symlink("sub/file.txt", game() + "/file_link");
    fs::create_symlink(dir.Join("outside/nothing"), game() + "/dangling");
    // Links whose targets lie inside, spelt out through the game folder's
    // own name and back in: judged by its words alone.
    fs::create_directory_symlink("../../game/sub", game() + "/sub/own");
    fs::create_directory_symlink("sub/own", game() + "/chain2");
    fs::create_symlink("../game/sub/file.txt", game() + "/file_own");
    // Links whose targets lie inside only through another link outside,
    // which would have to be read to know: refused.
    fs::create_directory_symlink(dir.Join("alias/game/sub"), game() + "/by_alias");
    fs::create_directory_symlink("by_alias", game() + "/chain");
    fs::create_directory_symlink("../outside/back", game() + "/via_outside");  // out, and a link there back in
    fs::create_symlink(dir.Join("alias/game/sub/file.txt"), game() + "/file_alias");
    // Links that lead out, however they are spelt.
    fs::create_directory_symlink(dir.Join("alias/outside"), game() + "/out_alias");
    fs::create_directory_symlink("rel_out", game() + "/chain_out");
    fs::create_directory_symlink("..", game() + "/round");
    fs::create_symlink(dir.Join("alias/outside/secret.txt"), game() + "/file_out_alias");
    // Links out whose way passes a link outside: reading that link is
    // looking outside.
    fs::create_directory_symlink("outside", dir.Join("outside_link"));
    fs::create_directory_symlink("../outside_link", game() + "/trap");
    fs::create_directory_symlink(dir.Join("outside_link"), game() + "/abs_trap");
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
    {"SUB\\OWN\\File.TXT", "sub/own/file.txt", true},  // folded on the name's own components
    {"By_Alias\\new.txt", "by_alias/new.txt", false},  // inside only through a link outside
    {"file_alias", "file_alias", false},
    {"abs_inside\\..\\sub\\FILE.txt", "sub/file.txt", true},
    {"round\\game\\sub\\file.txt", "round/game/sub/file.txt", false},  // out, and back by name
    {"out_alias\\new.txt", "out_alias/new.txt", false},
    {"file_out_alias", "file_out_alias", false},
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

bool StaysBeneath(const std::string& base, const std::string& relative, pf::BeneathWay way) {
  return pf::GoBeneath(base, relative, pf::BeneathGoal::kFind, way).found;
}

// The walk that stands in for openat2 on older kernels answers the same.
TEST_F(LinksInAGameFolder, TheComponentWalkAnswersAsTheKernelDoes) {
  for (const BeneathCase& c : kBeneathCases) {
    EXPECT_EQ(StaysBeneath(game(), c.on_disk, pf::BeneathWay::kWalkOnly), c.inside) << c.on_disk;
    EXPECT_EQ(StaysBeneath(game(), c.on_disk, pf::BeneathWay::kKernelFirst), c.inside) << c.on_disk;
  }
}

// A NUL inside a name would end it early for the system while the checks
// read the whole: every goal refuses it, both ways.
TEST_F(LinksInAGameFolder, ANameWithANulInsideIsRefused) {
  using namespace std::string_literals;
  for (const std::string& name : {"..\0x"s, "sub/..\0/../x"s, "out\0/x"s, "sub/file.txt\0"s}) {
    for (const pf::BeneathWay way : {pf::BeneathWay::kKernelFirst, pf::BeneathWay::kWalkOnly}) {
      for (const pf::BeneathGoal goal :
           {pf::BeneathGoal::kFind, pf::BeneathGoal::kFolder, pf::BeneathGoal::kFileForReading}) {
        const pf::BeneathAnswer answer = pf::GoBeneath(game(), name, goal, way);
        EXPECT_FALSE(answer.found) << name.size() << " bytes, goal " << static_cast<int>(goal);
        EXPECT_FALSE(answer.opened.IsOpen()) << name.size() << " bytes, goal " << static_cast<int>(goal);
      }
    }
  }
}

// Where a name through a link reaches, or nullptr where it must be refused.
struct RuleCase {
  const char* folder;   // below the game folder, through links
  const char* reaches;  // the real folder below the game folder
};

const RuleCase kRuleCases[] = {
    {"sub", "sub"},           {"inside", "sub"},           {"abs_inside", "sub"},
    {"sub/own", "sub"},        // relative: out through the game folder's own name and back in
    {"chain2", "sub"},         // a link to such a link
    {"by_alias", nullptr},     // absolute, spelt through another path to the game folder: a link outside
    {"chain", nullptr},        // a link to such a link
    {"via_outside", nullptr},  // out, and by a link there back in: that link is outside
    {"out", nullptr},         {"rel_out", nullptr},        {"out_alias", nullptr},
    {"chain_out", nullptr},   {"round/game/sub", nullptr},  // the link leads out; the names after it come back
    {"sub/up", nullptr},      {"dangling", nullptr},
};

constexpr pf::BeneathWay kBothWays[] = {pf::BeneathWay::kKernelFirst, pf::BeneathWay::kWalkOnly};

const char* WayName(pf::BeneathWay way) { return way == pf::BeneathWay::kWalkOnly ? "walk" : "kernel"; }

bool OpensFolder(const pf::Descriptor& opened, const std::string& path) {
  struct stat a {
  }, b{};
  return opened.IsOpen() && fstat(opened.fd(), &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// What the descriptor reads (at most a few bytes); "refused" without one.
std::string ReadAtMostAFewBytes(int fd) {
  if (fd < 0) return "refused";
  char bytes[64];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  return n < 0 ? "unreadable" : std::string(bytes, static_cast<size_t>(n));
}

// The check a script's name gets and every later open of it keep one rule:
// a link is followed when its target, spelt out from where it stands, lies
// inside the game folder (climbing out only along the folder's own path);
// else the check refuses the name, and no open reaches anything, by the
// kernel's call or by the walk alone.
TEST_F(LinksInAGameFolder, TheCheckAndEveryOpenKeepOneRule) {
  for (const RuleCase& c : kRuleCases) {
    const std::string file = std::string(c.folder) + "/file.txt";
    for (pf::BeneathWay way : kBothWays) {
      SCOPED_TRACE(std::string(WayName(way)) + " " + c.folder);
      EXPECT_EQ(StaysBeneath(game(), file, way), c.reaches != nullptr);
      EXPECT_EQ(StaysBeneath(game(), std::string(c.folder) + "/new/made.txt", way), c.reaches != nullptr);
      const pf::BeneathAnswer folder = pf::GoBeneath(game(), c.folder, pf::BeneathGoal::kFolder, way);
      const pf::BeneathAnswer read = pf::GoBeneath(game(), file, pf::BeneathGoal::kFileForReading, way);
      if (c.reaches) {
        EXPECT_TRUE(OpensFolder(folder.opened, game() + "/" + c.reaches));
        EXPECT_EQ(ReadAtMostAFewBytes(read.opened.IsOpen() ? dup(read.opened.fd()) : -1), "inside");
      } else {
        EXPECT_FALSE(folder.opened.IsOpen());
        EXPECT_FALSE(read.opened.IsOpen());
      }
    }
    const std::string written = std::string(c.folder) + "/written.txt";
    EXPECT_EQ(pf::WriteWholeFileBeneath(game(), written, "new"),
              c.reaches ? pf::WholeFileResult::kOk : pf::WholeFileResult::kFailed)
        << c.folder;
    if (c.reaches) {
      const std::string landed = game() + "/" + c.reaches + "/written.txt";
      EXPECT_EQ(qvrtest::TempDir::ReadFile(landed), "new") << c.folder;
      std::filesystem::remove(landed);
    }
  }
  EXPECT_EQ(EntryNamesOf(dir.Join("outside")), (std::set<std::string>{"back", "file.txt", "secret.txt"}));
}

// A link in the file's own place, by the same rule.
TEST_F(LinksInAGameFolder, ALinkToAFileIsReadWhereItLeadsInside) {
  const struct {
    const char* name;
    bool inside;
  } cases[] = {
      {"file_link", true}, {"file_own", true}, {"file_alias", false}, {"secret", false}, {"file_out_alias", false},
  };
  for (const auto& c : cases) {
    for (pf::BeneathWay way : kBothWays) {
      SCOPED_TRACE(std::string(WayName(way)) + " " + c.name);
      EXPECT_EQ(StaysBeneath(game(), c.name, way), c.inside);
      pf::BeneathAnswer read = pf::GoBeneath(game(), c.name, pf::BeneathGoal::kFileForReading, way);
      EXPECT_EQ(ReadAtMostAFewBytes(read.opened.Release()), c.inside ? "inside" : "refused");
    }
  }
}

// A link whose target climbs out is judged by its words before anything it
// names is opened: a link outside on its way is never read, and nothing in
// the folder outside is opened, whatever the goal and whichever way the
// walk goes.
TEST_F(LinksInAGameFolder, ALinkOutIsRefusedBeforeAnythingOutsideIsLookedAt) {
  ASSERT_TRUE(qvrtest::LinkReadsShowIn(dir.path()));
  const std::string outside_link = dir.Join("outside_link");
  qvrtest::SetLinkAccessTimeBack(outside_link);
  qvrtest::FolderTouches touches(dir.Join("outside"));
  ASSERT_TRUE(touches.ok());
  for (const char* name : {"trap", "trap/secret.txt", "trap/new/x.txt", "abs_trap/secret.txt", "sub/up/secret.txt"}) {
    for (pf::BeneathWay way : kBothWays) {
      for (const pf::BeneathGoal goal :
           {pf::BeneathGoal::kFind, pf::BeneathGoal::kFolder, pf::BeneathGoal::kFileForReading}) {
        SCOPED_TRACE(std::string(WayName(way)) + " " + name + " goal " + std::to_string(static_cast<int>(goal)));
        const pf::BeneathAnswer answer = pf::GoBeneath(game(), name, goal, way);
        EXPECT_FALSE(answer.found);
        EXPECT_FALSE(answer.opened.IsOpen());
      }
    }
  }
  EXPECT_TRUE(qvrtest::LinkAccessTimeStillBack(outside_link)) << "a link outside was read";
  EXPECT_EQ(touches.Take(), std::vector<std::string>{});
}

// A base given as a relative path (the game folder is the working folder)
// or through a link of its own is taken as it is: only what lies below it is
// checked.
TEST_F(LinksInAGameFolder, TheBaseItselfMayBeALink) {
  std::filesystem::create_directory_symlink(game(), dir.Join("game_link"));
  const std::string game_link = dir.Join("game_link");
  EXPECT_TRUE(StaysBeneath(game_link, "sub/file.txt", pf::BeneathWay::kKernelFirst));
  EXPECT_TRUE(StaysBeneath(game_link, "inside/file.txt", pf::BeneathWay::kWalkOnly));
  EXPECT_FALSE(StaysBeneath(game_link, "out/secret.txt", pf::BeneathWay::kWalkOnly));
  EXPECT_FALSE(StaysBeneath(game_link, "secret", pf::BeneathWay::kKernelFirst));
}

}  // namespace
