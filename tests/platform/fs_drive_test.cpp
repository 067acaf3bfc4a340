#include "platform/os/fs_drive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/fs_path.h"
#include "tests/support/temp_dir.h"

namespace {

const char kMountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 11:0 / /media/cd\\040one ro,relatime shared:20 - iso9660 /dev/sr0 ro\n"
    "41 22 0:40 / /tmp rw - tmpfs tmpfs rw\n"
    "42 22 11:1 / /media/dvd ro - udf /dev/sr1 ro\n"
    "garbage line\n";

class DriveTable : public ::testing::Test {
 protected:
  void SetUp() override { pf::by_path::SetMountTablePath(dir_.WriteFile("mountinfo", kMountInfo)); }
  void TearDown() override { pf::by_path::SetMountTablePath(""); }
  qvrtest::TempDir dir_;
};

TEST(ParseCdMountPoints, KeepsCdFileSystemsInOrder) {
  EXPECT_EQ(pf::ParseCdMountPoints(kMountInfo), (std::vector<std::string>{"/media/cd one", "/media/dvd"}));
  EXPECT_TRUE(pf::ParseCdMountPoints("").empty());
}

TEST_F(DriveTable, GivesLettersToCdMounts) {
  struct Case {
    int drive;
    pf::DriveKind kind;
    std::string folder;
  } cases[] = {
      {0, pf::DriveKind::kNone, ""},
      {2, pf::DriveKind::kFixed, "/"},
      {3, pf::DriveKind::kCdRom, "/media/cd one"},
      {4, pf::DriveKind::kCdRom, "/media/dvd"},
      {5, pf::DriveKind::kNone, ""},
      {26, pf::DriveKind::kNone, ""},
      {-1, pf::DriveKind::kNone, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::GetDriveKind(c.drive), c.kind) << c.drive;
    std::string folder;
    EXPECT_EQ(pf::GetDriveFolder(c.drive, folder), !c.folder.empty()) << c.drive;
    EXPECT_EQ(folder, c.folder) << c.drive;
  }
  EXPECT_EQ(pf::GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4));
}

TEST_F(DriveTable, TranslatesDriveLettersInGamePaths) {
  std::string out;
  ASSERT_TRUE(pf::GamePathToLinux("D:\\game\\x", out));
  EXPECT_EQ(out, "/media/cd one/game/x");
  ASSERT_TRUE(pf::GamePathToLinux("e:\\", out));
  EXPECT_EQ(out, "/media/dvd");
  EXPECT_FALSE(pf::GamePathToLinux("F:\\game", out));
}

// The file systems a disc carries, by the numbers the kernel gives them,
// and others beside them that are no disc.
TEST(IsRunningFromCd, KnowsTheDiscsFileSystems) {
  struct Case {
    long type;
    bool disc;
  } cases[] = {
      {0x9660, true},       // iso9660
      {0x15013346, true},   // udf
      {0xEF53, false},      // ext2/3/4
      {0x01021994, false},  // tmpfs
      {0x9661, false},      // a neighbour of iso9660's number
      {0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::IsCdFileSystemType(c.type), c.disc) << std::hex << c.type;
}

// The test program is built on a disk, never a disc.
TEST(IsRunningFromCd, TestProgramIsNotOnADisc) { EXPECT_FALSE(pf::IsRunningFromCd()); }

// A program started from a disc, as the kernel would describe its file: no
// test can mount one, so the file system's answers are the test's own.
namespace disc_answers {
std::string asked;
long type = 0;
bool readable = true;
bool Read(const char* path, long* out) {
  asked = path;
  *out = type;
  return readable;
}
}  // namespace disc_answers

TEST(IsRunningFromCd, AsksAboutTheProgramsOwnFileAndKnowsADisc) {
  struct Case {
    const char* what;
    long type;
    bool readable;
    bool from_cd;
  } cases[] = {
      {"an iso9660 disc", 0x9660, true, true},
      {"a udf disc", 0x15013346, true, true},
      {"an ext4 disk", 0xEF53, true, false},
      {"a file system that cannot be read", 0x9660, false, false},
  };
  pf::SetFileSystemTypeReader(disc_answers::Read);
  for (const Case& c : cases) {
    disc_answers::asked.clear();
    disc_answers::type = c.type;
    disc_answers::readable = c.readable;
    EXPECT_EQ(pf::IsRunningFromCd(), c.from_cd) << c.what;
    EXPECT_EQ(disc_answers::asked, "/proc/self/exe") << c.what;
  }
  pf::SetFileSystemTypeReader(nullptr);
  EXPECT_FALSE(pf::IsRunningFromCd());  // statfs again: the test program's disk
}

}  // namespace
