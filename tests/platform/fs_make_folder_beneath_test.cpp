/*
 * Checks that MakeFolderBeneath makes the missing folders of a name below a base, hands back a
 * descriptor of the last one, and refuses names that lead elsewhere. The fixture lays out a root
 * with links beside an outside folder, built afresh for each test. Successful cases are checked by
 * comparing the descriptor with the expected path; refused ones by their error code and by listing
 * the trees before and after.
 */
#include "platform/os/fs_make_folder_beneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Everything below a folder, each entry with its kind: any folder made
// outside shows.
std::map<std::string, bool> EntriesBelowForMaking(const std::string& folder) {
  std::map<std::string, bool> seen;
  // The iterator does not descend into linked folders, so the looping links end the walk safely
  // and outside entries never show up under the root. The link flag reveals a link that was
  // replaced by a real folder.
  for (const auto& e : fs::recursive_directory_iterator(folder)) seen[e.path().string()] = e.is_symlink();
  return seen;
}

// Compares device and inode, since an inode number is unique only within one file system. IsOpen
// comes first so that fstat is never asked about a closed descriptor.
bool OpensTheMadeFolder(const pf::Descriptor& folder, const std::string& path) {
  struct stat opened {
  }, expected{};
  return folder.IsOpen() && fstat(folder.fd(), &opened) == 0 && stat(path.c_str(), &expected) == 0 &&
         S_ISDIR(expected.st_mode) && opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino;
}

// A root of save folders with links of every kind, beside a folder outside.
class FoldersMadeBeneathARoot : public ::testing::Test {
 protected:
  // Links may be made before their targets exist, which the loop and the dangling link rely on.
  FoldersMadeBeneathARoot() {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.WriteFile("root/Maker/Old/setup.xml", "<document/>");
    dir.WriteFile("root/a file", "not a folder");
    fs::create_directory_symlink(dir.Join("outside"), root() + "/out");
    fs::create_directory_symlink("../outside", root() + "/rel_out");
    fs::create_directory_symlink("Maker", root() + "/alias");
    fs::create_directory_symlink(dir.Join("outside/nothing"), root() + "/dangling");
    fs::create_directory_symlink("loop_b", root() + "/loop_a");
    fs::create_directory_symlink("loop_a", root() + "/loop_b");
  }
  std::string root() const { return dir.Join("root"); }
  qvrtest::TempDir dir;
};

TEST_F(FoldersMadeBeneathARoot, MissingFoldersAreMadeAndTheLastIsOpened) {
  struct Case {
    const char* below;
    const char* made;  // the folder opened, below the root
  } cases[] = {
      {"", ""},
      {"Maker/Old", "Maker/Old"},
      {"maker/old", "Maker/Old"},  // found whatever the letter case
      {"Maker/New", "Maker/New"},
      {"Fresh/deeper/still", "Fresh/deeper/still"},
      {"alias/Game", "Maker/Game"},  // a link that stays beneath the root is followed
      {"ぬえかさとら/qvr", "ぬえかさとら/qvr"},
  };
  for (const Case& c : cases) {
    // Starts at -1, so the 0 expected below proves that success writes the error too.
    int error = -1;
    const pf::Descriptor folder = pf::MakeFolderBeneath(root(), c.below, &error);
    const std::string expected = *c.made ? root() + "/" + c.made : root();
    EXPECT_TRUE(OpensTheMadeFolder(folder, expected)) << c.below;
    EXPECT_EQ(error, 0) << c.below;
  }
  EXPECT_FALSE(fs::exists(root() + "/maker")) << "no second folder in another letter case";
}

// The codes tell the reasons apart: EXDEV for a link leading out, ELOOP for a circle, EINVAL for a
// name with an empty, "." or ".." part. "Maker/../out" therefore gives EINVAL, not EXDEV.
TEST_F(FoldersMadeBeneathARoot, NothingIsMadeThroughALinkOutOrInTheWayOfAFile) {
  const auto outside_before = EntriesBelowForMaking(dir.Join("outside"));
  const auto root_before = EntriesBelowForMaking(root());
  struct Case {
    const char* below;
    int error;  // 0: any error
  } cases[] = {
      {"out/Game", EXDEV},     {"rel_out/Game", EXDEV}, {"out", EXDEV},     {"dangling/Game", 0},
      {"loop_a/Game", ELOOP},  {"a file/Game", 0},      {"a file", 0},      {"Maker/../out", EINVAL},
      {"Maker//Game", EINVAL}, {"./Maker", EINVAL},     {"Maker/", EINVAL},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_FALSE(pf::MakeFolderBeneath(root(), c.below, &error).IsOpen()) << c.below;
    if (c.error != 0) {
      EXPECT_EQ(error, c.error) << c.below;
    } else {
      EXPECT_NE(error, 0) << c.below;
    }
  }
  // Compared after the whole table, so a folder left behind by any refused case shows up here.
  EXPECT_EQ(EntriesBelowForMaking(dir.Join("outside")), outside_before);
  EXPECT_EQ(EntriesBelowForMaking(root()), root_before);
}

// Only names below the base are made; the base itself must already exist.
TEST_F(FoldersMadeBeneathARoot, AMissingBaseIsNotMade) {
  int error = 0;
  EXPECT_FALSE(pf::MakeFolderBeneath(dir.Join("no root"), "Game", &error).IsOpen());
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs::exists(dir.Join("no root")));
}

}  // namespace
