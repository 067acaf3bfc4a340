#include "platform/os/fs_whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

using pf::WholeFileResult;

size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(WholeFile, ReadsWithinTheLimitOnly) {
  qvrtest::TempDir dir;
  std::string file = dir.WriteFile("a.bin", std::string("x\0y", 3));
  std::string out;
  EXPECT_EQ(pf::ReadWholeFile(file, 3, out), WholeFileResult::kOk);
  EXPECT_EQ(out, std::string("x\0y", 3));
  EXPECT_EQ(pf::ReadWholeFile(file, 2, out), WholeFileResult::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pf::ReadWholeFile(dir.Join("missing"), 10, out), WholeFileResult::kMissing);
  EXPECT_EQ(pf::ReadWholeFile(dir.Join("a.bin/below"), 10, out), WholeFileResult::kMissing);
  EXPECT_EQ(pf::ReadWholeFile(dir.path(), 10, out), WholeFileResult::kMissing);  // a folder
}

TEST(WholeFile, ReplacesKeepingTheModeAndLeavesNoTemporaryFile) {
  qvrtest::TempDir dir;
  std::string file = dir.Join("setup.xml");
  ASSERT_EQ(pf::WriteWholeFileAtomically(file, "one"), WholeFileResult::kOk);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(pf::WriteWholeFileAtomically(file, "two!"), WholeFileResult::kOk);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "two!");
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WholeFile, AFailedWriteKeepsThePreviousFile) {
  qvrtest::TempDir dir;
  std::string file = dir.Join("setup.xml");
  ASSERT_EQ(pf::WriteWholeFileAtomically(file, "previous"), WholeFileResult::kOk);
  {
    qvrtest::ScopedFileSizeLimit full_disk(16);
    EXPECT_EQ(pf::WriteWholeFileAtomically(file, std::string(4096, 'n')), WholeFileResult::kFailed);
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "previous");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  EXPECT_EQ(pf::WriteWholeFileAtomically(dir.Join("no/such/folder"), "x"), WholeFileResult::kFailed);
  EXPECT_EQ(pf::WriteWholeFileAtomically(dir.path(), "x"), WholeFileResult::kFailed);  // a folder
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace
