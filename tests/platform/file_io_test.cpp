/*
 * Checks the file layer on real files in temporary folders: what each disposition does to a
 * missing or existing file, how reads and writes report their counts, and what rename and remove
 * accept. The first test carries one handle through a chain of opens, so each step relies on the
 * file contents and the handle state left by the step before. The others each set up their own
 * folder, one with a read-only file and one with a size limit standing in for a full disk.
 */
#include "platform/os/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/by_path_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

// Clears every write bit: read-only as the engine sees it, also to root.
void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  // The remove option takes away just these bits, so 0644 becomes 0444; without it the call would
  // replace the whole mode.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST(FileIoTest, DispositionsCreateOpenAndTruncateAsNumbered) {
  qvrtest::TempDir dir;
  std::string path = dir.Join("f.bin");
  pf::FileHandle f;
  // With no file there yet, opening and truncating both fail, and kNone does not create one
  // either, or kCreateNew below would be refused.
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting));
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kTruncateExisting));
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kNone));
  ASSERT_TRUE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kCreateNew));
  EXPECT_EQ(f.Write("abcdef", 6), 6);
  f.Close();
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kCreateNew)) << "exists";
  ASSERT_TRUE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kOpenAlways));
  EXPECT_EQ(f.Size(), 6);
  // The handle is still open from the step before; OpenFile is expected to take it over without a
  // Close.
  ASSERT_TRUE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kTruncateExisting));
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Write("0123456789", 10), 10);
  EXPECT_TRUE(f.Sync());
  ASSERT_TRUE(pf::by_path::OpenFile(f, path, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting));
  char buffer[16] = {};
  // Four bytes from offset 6 of "0123456789" are "6789".
  EXPECT_EQ(f.ReadAt(buffer, 4, 6), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(f.Read(buffer, 3), 3) << "ReadAt leaves the file offset alone";
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(f.SeekTo(9), 9);
  // One byte is left after offset 9, so a request for 16 returns 1. The next returns 0 for end of
  // file, distinct from -1 for failure.
  EXPECT_EQ(f.Read(buffer, 16), 1);
  EXPECT_EQ(f.Read(buffer, 16), 0);
  EXPECT_EQ(f.ReadAt(buffer, 4, 100), 0);
  EXPECT_EQ(f.Write("x", 1), -1) << "opened for reading";
  EXPECT_FALSE(pf::by_path::OpenFile(f, dir.path(), pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting))
      << "a folder";
  // The handle was open on f.bin before the folder was tried, so a failed open must leave it
  // closed and not on the old file.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Read(buffer, 1), -1);
}

TEST(FileIoTest, ReadOnlyModeBitsRefuseWritersEvenToRoot) {
  qvrtest::TempDir dir;
  std::string path = dir.WriteFile("ro", "data");
  MakeReadOnly(path);
  pf::FileHandle f;
  // Root normally passes the kernel's permission check, so the refusal has to come from the mode
  // bits being looked at.
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kOpenExisting));
  EXPECT_FALSE(pf::by_path::OpenFile(f, path, pf::FileAccess::kWrite, pf::FileDisposition::kCreateAlways));
  EXPECT_TRUE(pf::by_path::OpenFile(f, path, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting));
}

TEST(FileIoTest, AFullDiskGivesAShortWriteThenAFailure) {
  qvrtest::TempDir dir;
  pf::FileHandle f;
  ASSERT_TRUE(pf::by_path::OpenFile(f, dir.Join("w"), pf::FileAccess::kWrite, pf::FileDisposition::kCreateAlways));
  {
    // The block ends the limit before the last write, which has to succeed.
    qvrtest::ScopedFileSizeLimit full(5);
    EXPECT_EQ(f.Write("abcdefgh", 8), 5);
    // The file is already at 5 bytes, so nothing fits and the result is -1, not 0. The offset
    // stays at 5, which is why the later "ijk" follows "abcde" directly.
    EXPECT_EQ(f.Write("ijk", 3), -1);
  }
  EXPECT_EQ(f.Write("ijk", 3), 3);
  f.Close();
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("w")), "abcdeijk");
}

TEST(FileIoTest, RemoveAndRenameFilesButNeverFolders) {
  qvrtest::TempDir dir;
  std::string a = dir.WriteFile("a", "new");
  std::string b = dir.WriteFile("b", "old");
  // The target exists, and its old content is replaced.
  EXPECT_TRUE(pf::by_path::RenameFile(a, b));
  EXPECT_EQ(qvrtest::TempDir::ReadFile(b), "new");
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(pf::by_path::RenameFile(a, b)) << "source gone";
  EXPECT_TRUE(pf::by_path::SyncFolder(dir.path()));
  std::filesystem::create_directory(dir.Join("sub"));
  EXPECT_FALSE(pf::by_path::RemoveFile(dir.Join("sub")));
  // Success here also shows that the failed rename above left b in place.
  EXPECT_TRUE(pf::by_path::RemoveFile(b));
  EXPECT_FALSE(pf::by_path::RemoveFile(b));
}

}  // namespace
