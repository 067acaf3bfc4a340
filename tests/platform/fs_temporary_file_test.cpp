#include "platform/os/fs_temporary_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/by_path_files.h"
#include "platform/os/descriptor.h"
#include "platform/os/fs_whole_file.h"
#include "tests/support/save_folder_lookalikes.h"
#include "tests/support/temp_dir.h"

namespace {

// The clean-up of the folder at `path`, opened as a caller opens it.
std::vector<std::string> CleanUpLeftoversIn(const std::string& path) {
  const pf::Descriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return pf::RemoveInterruptedWritesIn(folder, 60);
}

// The writer's names for targets of every shape, a name too long for the
// form among them, all have the form the clean-up takes, within one file
// name; and the clean-up takes names of that form only (the rest of this
// list, as the look-alike folder below shows, stays).
TEST(TemporaryFileName, EveryNameTheWriterMakesHasTheOneForm) {
  const std::string targets[] = {
      "setup.xml", "save0001.dat", "info.txt", "noext", ".hidden", "ぬえかさとら.dat", std::string(NAME_MAX, 'L')};
  for (const std::string& target : targets) {
    const std::string name = pf::NewTemporaryName(target);
    EXPECT_TRUE(pf::IsInterruptedWriteName(name)) << name;
    EXPECT_LE(name.size(), size_t{NAME_MAX}) << name;
    EXPECT_EQ(name.rfind("." + target.substr(0, 32), 0), 0u) << name;
    EXPECT_NE(pf::NewTemporaryName(target), name) << "a fresh name each time";
  }
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".setup.xml.qvr-tmp-Ab3xYz", true},
      {".a.qvr-tmp-000000", true},
      {"setup.xml.Ab3xYz", false},
      {".setup.xml.qvr-tmp-Ab3xY", false},
      {".qvr-tmp-Ab3xYz", false},
      {".setup.xml.qvr-tmp-Ab3xY/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::IsInterruptedWriteName(c.name), c.ours) << c.name;
}

// A folder a player also keeps files in: the look-alikes, links, folders and
// young files all stay; the leftovers of a write killed midway, and of a
// name the writer's own function made, go, and are named in the answer.
TEST(TemporaryFileCleanUp, TakesTheWritersLeftoversAndNothingElse) {
  qvrtest::TempDir dir;
  const qvrtest::SaveFolderLookAlikes folder(dir.Join("Documents"), dir.Join("elsewhere"));
  ASSERT_EQ(folder.leftovers().size(), 2u);
  std::vector<std::string> removed = CleanUpLeftoversIn(dir.Join("Documents"));
  std::vector<std::string> expected = folder.leftovers();
  std::sort(removed.begin(), removed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_TRUE(folder.OnlyLeftoversRemoved());
  EXPECT_TRUE(CleanUpLeftoversIn(dir.Join("Documents")).empty());
  EXPECT_TRUE(CleanUpLeftoversIn(dir.Join("missing")).empty());
}

// A write cut short keeps the previous file, and its leftover is the only
// new entry: of the form the clean-up takes.
TEST(TemporaryFileCleanUp, AnInterruptedWriteKeepsThePreviousFile) {
  qvrtest::TempDir dir;
  const std::string file = dir.WriteFile("save/setup.xml", "previous");
  const std::string left = qvrtest::LeaveInterruptedWrite(dir.Join("save"), "setup.xml");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "previous");
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("save/" + left)).size(), 16u) << "cut at the size limit";
  EXPECT_EQ(CleanUpLeftoversIn(dir.Join("save")), std::vector<std::string>{left});
  EXPECT_EQ(qvrtest::TempDir::ReadFile(file), "previous");
}

// The target is replaced within the folder the writer opened: a name of the
// longest length a file may have is written too (its temporary name is cut
// short, not refused).
TEST(TemporaryFileBeside, ReplacesTheTargetInItsFolder) {
  qvrtest::TempDir dir;
  const std::string long_name(NAME_MAX, 's');
  for (const std::string& name : {std::string("save0001.dat"), long_name}) {
    const std::string path = dir.Join(name);
    ASSERT_EQ(pf::by_path::WriteWholeFileAtomically(path, "first"), pf::WholeFileResult::kOk) << name.size();
    ASSERT_EQ(pf::by_path::WriteWholeFileAtomically(path, "second", pf::FlushToDisk::kNo), pf::WholeFileResult::kOk);
    EXPECT_EQ(qvrtest::TempDir::ReadFile(path), "second");
  }
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  {
    pf::TemporaryFileBeside abandoned(folder, "save0001.dat");
    ASSERT_TRUE(abandoned.IsOpen());
    EXPECT_TRUE(std::filesystem::exists(dir.Join(abandoned.name())));
    EXPECT_TRUE(abandoned.Write("never used"));
  }
  close(folder);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "an abandoned temporary file is removed with its object";
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("save0001.dat")), "second");
}

}  // namespace
