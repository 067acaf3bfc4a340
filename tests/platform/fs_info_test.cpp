/*
 * Checks what the platform layer reports about files, folders and disks: attributes, path kinds,
 * sizes, times, search results, free space and the running program's path. The tests that touch
 * the disk build a TempDir of their own, so they share no state and can run in any order. Expected
 * values are set through plain system calls such as chmod, symlink and utime, then read back
 * through the pf functions. Several tests loop over a table of cases, and where cases change the
 * mode of one path, each sets the mode it needs before asking.
 */
#include "platform/os/fs_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>

#include "platform/os/by_path_files.h"
#include "tests/support/temp_dir.h"

namespace {

// The cases reuse one file and one folder. A file counts as read-only only when owner, group and
// others all lack the write bit: 0440 with S_IWOTH is 0442, which the owner cannot write, yet it
// is reported as normal.
TEST(FileAttributes, ReadOnlyComesFromModeBits) {
  qvrtest::TempDir dir;
  std::string file = dir.WriteFile("f.txt", "abc");
  std::string folder = dir.Join("sub");
  ASSERT_TRUE(pf::by_path::MakeFolder(folder));
  struct Case {
    std::string path;
    mode_t mode;
    // Compared as a whole value, so a folder with mode 0555 must carry both the folder and the
    // read-only flag, and no other.
    uint32_t attributes;
  } cases[] = {
      {file, 0644, pf::kFileAttrNormal},   {file, 0444, pf::kFileAttrReadOnly},
      {file, 0400, pf::kFileAttrReadOnly}, {file, 0440 | S_IWOTH, pf::kFileAttrNormal},  // any write bit is enough
      {folder, 0755, pf::kFileAttrFolder}, {folder, 0555, pf::kFileAttrFolder | pf::kFileAttrReadOnly},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    EXPECT_EQ(pf::by_path::GetFileAttributes(c.path), c.attributes) << std::oct << c.mode;
  }
  // A missing path gives a value of its own, so callers must compare with it before testing single
  // flags.
  EXPECT_EQ(pf::by_path::GetFileAttributes(dir.Join("missing")), pf::kInvalidFileAttributes);
  chmod(folder.c_str(), 0755);
}

TEST(FileAttributes, SetNormalGivesOwnerWriteAndReadOnlyTakesEveryWriteBit) {
  qvrtest::TempDir dir;
  std::string file = dir.WriteFile("f.txt", "abc");
  // Starts with all three write bits set, which chmod does regardless of the umask, so the next
  // step shows that none of them survives.
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  ASSERT_TRUE(pf::by_path::SetFileAttributes(file, pf::kFileAttrReadOnly));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  ASSERT_TRUE(pf::by_path::SetFileAttributes(file, pf::kFileAttrNormal));
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Not a full undo: 0666 became 0444, and normal adds only the owner's 0200, giving 0644. The
  // write bits of group and others stay lost.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(pf::by_path::GetFileAttributes(file), pf::kFileAttrNormal);
  EXPECT_FALSE(pf::by_path::SetFileAttributes(dir.Join("missing"), pf::kFileAttrNormal));
}

TEST(PathKind, FilesFoldersAndSizes) {
  qvrtest::TempDir dir;
  std::string file = dir.WriteFile("a/b.bin", std::string(300, 'x'));
  EXPECT_EQ(pf::GetPathKind(file), pf::PathKind::kFile);
  EXPECT_EQ(pf::GetPathKind(dir.Join("a")), pf::PathKind::kFolder);
  EXPECT_EQ(pf::GetPathKind(dir.Join("nothing")), pf::PathKind::kMissing);
  EXPECT_EQ(pf::GetPathKind(""), pf::PathKind::kMissing);
  // Starts at a value that is not the file's size, so the 300 below must have been written by the
  // call.
  uint64_t size = 1;
  EXPECT_TRUE(pf::by_path::GetFileSize(file, size));
  EXPECT_EQ(size, 300u);
  EXPECT_FALSE(pf::by_path::GetFileSize(dir.Join("a"), size));
  EXPECT_FALSE(pf::by_path::MakeFolder(dir.Join("a")));    // exists
  EXPECT_FALSE(pf::by_path::MakeFolder(dir.Join("x/y")));  // no parent
}

// A name counts as taken by anything that stands under it: a link that
// leads nowhere too, so a writer that skips taken names never writes
// through one.
TEST(PathKind, NameExistsForALinkThatLeadsNowhere) {
  qvrtest::TempDir dir;
  const std::string file = dir.WriteFile("f.txt", "abc");
  const std::string dangling = dir.Join("dangling");
  ASSERT_EQ(symlink(dir.Join("gone").c_str(), dangling.c_str()), 0);
  EXPECT_TRUE(pf::NameExists(file));
  EXPECT_TRUE(pf::NameExists(dangling));
  // The kind is that of the link's target, which is gone, while NameExists looks at the link
  // itself. The two answers differ on purpose for a dangling link.
  EXPECT_EQ(pf::GetPathKind(dangling), pf::PathKind::kMissing);
  EXPECT_FALSE(pf::NameExists(dir.Join("gone")));
  EXPECT_FALSE(pf::NameExists(""));
}

// Whether a folder takes new files is read from its mode bits for this
// process's user, as for root too.
TEST(FolderModeAllowsWrite, ReadsTheModeBitsOfTheOwner) {
  qvrtest::TempDir dir;
  const std::string folder = dir.Join("sub");
  const std::string file = dir.WriteFile("f.txt", "abc");
  ASSERT_TRUE(pf::by_path::MakeFolder(folder));
  struct Case {
    std::string path;
    mode_t mode;
    bool writable;
  } cases[] = {
      {folder, 0755, true},
      {folder, 0555, false},
      {folder, 0577, false},  // the group's and others' bits are not the owner's
      {file, 0644, false},    // a file is no folder
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    EXPECT_EQ(pf::FolderModeAllowsWrite(c.path), c.writable) << c.path << " " << std::oct << c.mode;
  }
  EXPECT_FALSE(pf::FolderModeAllowsWrite(dir.Join("missing")));
  chmod(folder.c_str(), 0755);
}

TEST(MatchSearchPattern, FollowsSystemRules) {
  struct Case {
    std::string pattern, name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},
      {"*.*", "a.b.c", true},
      {"*", "x", true},
      {"*.SAV", "slot1.sav", true},
      {"*.sav", "slot1.sav2", false},
      {"save??.dat", "SAVE01.DAT", true},
      {"save??.dat", "save1.dat", false},
      {"data.*", "data", true},
      {"data.*", "database", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"?.txt", "\x83\x5C.txt", true},
      {"\x83\x5C*", "\x83\x5C\x95\x5C", true},
      {"\x83\x7C", "\x83\x5C", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pf::MatchSearchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The order ignores letter case first: "b.SAV" comes before "Dir.sav", though the byte "D" is
// smaller than "b". Names equal but for case, "A.sav" and "a.SAV", are ordered by their bytes, so
// the result does not depend on the order in which the system lists the folder.
TEST(SearchFolder, MatchesAndSortsDeterministically) {
  qvrtest::TempDir dir;
  dir.WriteFile("b.SAV", "12");
  dir.WriteFile("A.sav", "1");
  dir.WriteFile("c.txt", "");
  dir.WriteFile("ソ.sav", "123");
  dir.WriteFile("a.SAV", "");
  ASSERT_TRUE(pf::by_path::MakeFolder(dir.Join("Dir.sav")));
  std::vector<pf::FolderEntry> found;
  ASSERT_TRUE(pf::by_path::SearchFolder(dir.path(), "*.sav", found));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].name, "A.sav");
  EXPECT_EQ(found[1].name, "a.SAV");
  EXPECT_EQ(found[2].name, "b.SAV");
  EXPECT_EQ(found[2].size, 2u);
  EXPECT_EQ(found[3].name, "Dir.sav");
  EXPECT_TRUE(found[3].is_folder);
  EXPECT_EQ(found[3].attributes, pf::kFileAttrFolder);
  // Written to disk under its UTF-8 name, the file comes back in the game's encoding, and its lead
  // byte 83 sorts after the ASCII names.
  EXPECT_EQ(found[4].name, "\x83\x5C.sav");
  EXPECT_EQ(found[4].size, 3u);
  EXPECT_FALSE(pf::by_path::SearchFolder(dir.Join("missing"), "*.*", found));
  // The list still held five entries from the search above, so a failed search must clear it.
  EXPECT_TRUE(found.empty());
}

TEST(FileTimes, ModificationTimeIsLocal) {
  qvrtest::TempDir dir;
  std::string file = dir.WriteFile("f", "");
  tm when{};
  when.tm_year = 2008 - 1900;
  // tm counts months from 0 and years from 1900, while LocalTime holds them as written: 2 here is
  // March and comes back as 3.
  when.tm_mon = 2;
  when.tm_mday = 14;
  when.tm_hour = 9;
  when.tm_min = 30;
  when.tm_sec = 5;
  // Lets mktime work out daylight saving itself. As mktime reads local time, the test holds in any
  // time zone.
  when.tm_isdst = -1;
  utimbuf times{mktime(&when), mktime(&when)};
  ASSERT_EQ(utime(file.c_str(), &times), 0);
  pf::LocalTime out{};
  ASSERT_TRUE(pf::by_path::GetModificationTime(file, out));
  EXPECT_EQ(out.year, 2008);
  EXPECT_EQ(out.month, 3);
  EXPECT_EQ(out.day, 14);
  EXPECT_EQ(out.hour, 9);
  EXPECT_EQ(out.minute, 30);
  EXPECT_EQ(out.second, 5);
  EXPECT_EQ(out.day_of_week, 5);  // a Friday
  EXPECT_FALSE(pf::by_path::GetModificationTime(dir.Join("missing"), out));
}

TEST(DiskSpace, ReportsTheFileSystemAndFailsForMissingPaths) {
  qvrtest::TempDir dir;
  pf::DiskSpace space{};
  ASSERT_TRUE(pf::GetDiskSpace(dir.path(), space));
  EXPECT_GT(space.total_bytes, 0u);
  EXPECT_LE(space.free_bytes, space.total_bytes);
  EXPECT_EQ(space.free_bytes, space.free_blocks * space.block_size);
  EXPECT_FALSE(pf::GetDiskSpace(dir.Join("missing/x"), space));
  // The failed call resets the figures from the successful one.
  EXPECT_EQ(space.total_bytes, 0u);
}

TEST(ProgramPath, NamesThisTestProgram) {
  std::string path = pf::GetProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("qvr_platform_tests"), std::string::npos);
}

}  // namespace
