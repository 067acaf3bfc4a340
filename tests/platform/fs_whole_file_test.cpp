/*
 * Tests reading a whole file under a size limit, reading one by a name confined to a base folder,
 * and replacing one atomically. Results are judged by the returned WholeFileResult, by the bytes
 * left in the output string and, for writes, by the number of entries in the folder, which would
 * show a temporary file left behind.
 */
#include "platform/os/fs_whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/os/by_path_files.h"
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
  // The length is passed because the text holds a NUL: without it the string would end after "x"
  // and the limits of 3 and 2 below would test nothing.
  std::string file = dir.WriteFile("a.bin", std::string("x\0y", 3));
  std::string out;
  EXPECT_EQ(pf::by_path::ReadWholeFile(file, 3, out), WholeFileResult::kOk);
  EXPECT_EQ(out, std::string("x\0y", 3));
  // One byte over the limit gives no partial content: the three bytes read before are cleared from
  // `out` too.
  EXPECT_EQ(pf::by_path::ReadWholeFile(file, 2, out), WholeFileResult::kTooLarge);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pf::by_path::ReadWholeFile(dir.Join("missing"), 10, out), WholeFileResult::kMissing);
  // A path that goes on below a regular file counts as missing, not as a failure.
  EXPECT_EQ(pf::by_path::ReadWholeFile(dir.Join("a.bin/below"), 10, out), WholeFileResult::kMissing);
  EXPECT_EQ(pf::by_path::ReadWholeFile(dir.path(), 10, out), WholeFileResult::kMissing);  // a folder
}

// Beneath a base, a name reads as by path while it stays inside; a link that
// leads out, or out and back, reads nothing.
TEST(WholeFile, ReadsBeneathTheBaseOnly) {
  qvrtest::TempDir dir;
  dir.WriteFile("game/sub/a.bin", "abc");
  dir.WriteFile("outside/secret.txt", "secret");
  const std::string game = dir.Join("game");
  std::filesystem::create_symlink("sub/a.bin", game + "/inside_link");
  std::filesystem::create_symlink(dir.Join("outside/secret.txt"), game + "/secret");
  std::filesystem::create_directory_symlink("../outside", game + "/out");
  // This link leads back to the parent of the base, so round_trip/game/sub/a.bin ends at a file
  // inside it, yet the way there leaves the base and must be refused.
  std::filesystem::create_directory_symlink(dir.path(), game + "/round_trip");
  // Refused: no bytes, and an answer other than kOk (missing or failed, as
  // the way out was found).
  constexpr auto kRefused = static_cast<WholeFileResult>(-1);
  const struct {
    const char* below;
    uint64_t limit;
    WholeFileResult result;
    const char* bytes;
  } cases[] = {
      {"sub/a.bin", 3, WholeFileResult::kOk, "abc"},
      {"inside_link", 3, WholeFileResult::kOk, "abc"},
      {"sub/a.bin", 2, WholeFileResult::kTooLarge, ""},
      {"sub/missing", 10, WholeFileResult::kMissing, ""},
      {"sub/a.bin/below", 10, WholeFileResult::kMissing, ""},
      {"sub", 10, WholeFileResult::kMissing, ""},  // a folder
      {"secret", 10, kRefused, ""},
      {"out/secret.txt", 10, kRefused, ""},
      {"round_trip/game/sub/a.bin", 10, kRefused, ""},
      {"../outside/secret.txt", 10, kRefused, ""},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that a refused or missing name proves the output was cleared.
    std::string out = "stale";
    const WholeFileResult result = pf::ReadWholeFileBeneath(game, c.below, c.limit, out);
    // kRefused is -1, a marker of this table only, so it is never compared with the answer itself;
    // the answer just has to differ from kOk.
    if (c.result == kRefused) {
      EXPECT_NE(result, WholeFileResult::kOk) << c.below;
    } else {
      EXPECT_EQ(result, c.result) << c.below;
    }
    EXPECT_EQ(out, c.bytes) << c.below;
  }
}

TEST(WholeFile, ReplacesKeepingTheModeAndLeavesNoTemporaryFile) {
  qvrtest::TempDir dir;
  std::string file = dir.Join("setup.xml");
  ASSERT_EQ(pf::by_path::WriteWholeFileAtomically(file, "one"), WholeFileResult::kOk);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // 0600 differs from the 0644 a new file gets, so seeing it after the second write shows that the
  // mode came from the replaced file.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(pf::by_path::WriteWholeFileAtomically(file, "two!"), WholeFileResult::kOk);
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "two!");
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WholeFile, AFailedWriteKeepsThePreviousFile) {
  qvrtest::TempDir dir;
  std::string file = dir.Join("setup.xml");
  ASSERT_EQ(pf::by_path::WriteWholeFileAtomically(file, "previous"), WholeFileResult::kOk);
  {
    // The limit lasts for this scope only. 4096 bytes can't fit in 16, so the write breaks off
    // midway, and the checks after it run without the limit.
    qvrtest::ScopedFileSizeLimit full_disk(16);
    EXPECT_EQ(pf::by_path::WriteWholeFileAtomically(file, std::string(4096, 'n')), WholeFileResult::kFailed);
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "previous");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
  EXPECT_EQ(pf::by_path::WriteWholeFileAtomically(dir.Join("no/such/folder"), "x"), WholeFileResult::kFailed);
  EXPECT_EQ(pf::by_path::WriteWholeFileAtomically(dir.path(), "x"), WholeFileResult::kFailed);  // a folder
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

}  // namespace
