#include "platform/os/fs_file_beneath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/fs_whole_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A game folder with a file, a read-only file, a folder, links that stay
// inside and links that lead out to a folder of files with the same names.
class FilesBeneathAGame : public ::testing::Test {
 protected:
  FilesBeneathAGame() {
    dir.WriteFile("outside/secret.txt", "secret");
    dir.WriteFile("game/sub/file.txt", "inside");
    dir.WriteFile("game/locked.txt", "locked");
    fs::permissions(game() + "/locked.txt", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(game() + "/folder");
    fs::create_directory_symlink(dir.Join("outside"), game() + "/out");
    fs::create_directory_symlink("sub", game() + "/inside");
    fs::create_symlink(dir.Join("outside/secret.txt"), game() + "/secret.txt");
    fs::create_symlink("sub/file.txt", game() + "/file_link");
  }
  std::string game() const { return dir.Join("game"); }
  std::string Read(const std::string& below) const { return qvrtest::TempDir::ReadFile(game() + "/" + below); }
  qvrtest::TempDir dir;
};

// Each open by its access and disposition: what it must do to the name, and
// that nothing outside is ever written.
TEST_F(FilesBeneathAGame, OpensWriteOnlyRegularFilesBeneathTheBase) {
  using pf::FileAccess;
  using pf::FileDisposition;
  struct Case {
    const char* below;
    FileAccess access;
    FileDisposition disposition;
    bool opens;
  } cases[] = {
      {"sub/file.txt", FileAccess::kRead, FileDisposition::kOpenExisting, true},
      {"inside/file.txt", FileAccess::kRead, FileDisposition::kOpenExisting, true},
      {"file_link", FileAccess::kRead, FileDisposition::kOpenExisting, true},  // a link inside
      {"secret.txt", FileAccess::kRead, FileDisposition::kOpenExisting, false},
      {"out/secret.txt", FileAccess::kRead, FileDisposition::kOpenExisting, false},
      {"sub/new.txt", FileAccess::kWrite, FileDisposition::kCreateNew, true},
      {"sub/file.txt", FileAccess::kWrite, FileDisposition::kCreateNew, false},  // exists
      {"inside/made.txt", FileAccess::kWrite, FileDisposition::kCreateAlways, true},
      {"sub/file.txt", FileAccess::kWrite, FileDisposition::kOpenAlways, true},
      {"sub/gone.txt", FileAccess::kWrite, FileDisposition::kTruncateExisting, false},
      {"sub/file.txt", FileAccess::kWrite, FileDisposition::kNone, false},
      {"locked.txt", FileAccess::kWrite, FileDisposition::kOpenAlways, false},  // read-only, also to root
      {"locked.txt", FileAccess::kRead, FileDisposition::kOpenAlways, true},
      {"folder", FileAccess::kWrite, FileDisposition::kOpenAlways, false},
      {"file_link", FileAccess::kWrite, FileDisposition::kOpenAlways, false},  // never written through
      {"secret.txt", FileAccess::kWrite, FileDisposition::kCreateAlways, false},
      {"out/secret.txt", FileAccess::kWrite, FileDisposition::kOpenAlways, false},
      {"out/new.txt", FileAccess::kWrite, FileDisposition::kCreateNew, false},
      {"missing/new.txt", FileAccess::kWrite, FileDisposition::kCreateNew, false},
      {"sub/..", FileAccess::kWrite, FileDisposition::kOpenAlways, false},
  };
  for (const Case& c : cases) {
    pf::FileHandle file;
    EXPECT_EQ(pf::OpenFileBeneath(file, game(), c.below, c.access, c.disposition), c.opens) << c.below;
    EXPECT_EQ(file.IsOpen(), c.opens) << c.below;
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("outside/secret.txt")), "secret");
  EXPECT_FALSE(fs::exists(dir.Join("outside/new.txt")));
  EXPECT_TRUE(fs::exists(game() + "/sub/made.txt"));
  EXPECT_EQ(Read("sub/file.txt"), "inside");  // opened for writing, never truncated
}

// Appending makes the file when missing and always writes after its last
// byte; a link in its place, inside or out, is never appended through.
TEST_F(FilesBeneathAGame, AppendsAfterTheLastByteAndNeverThroughALink) {
  for (const char* line : {"one\n", "two\n"}) {
    pf::FileHandle file;
    ASSERT_TRUE(pf::OpenFileForAppendingBeneath(file, game(), "inside/log.txt"));
    ASSERT_EQ(file.SeekTo(0), 0);  // the position does not matter
    ASSERT_EQ(file.Write(line, 4), 4);
  }
  EXPECT_EQ(Read("sub/log.txt"), "one\ntwo\n");
  for (const char* refused : {"secret.txt", "out/secret.txt", "file_link", "locked.txt", "folder", "out/log.txt"}) {
    pf::FileHandle file;
    EXPECT_FALSE(pf::OpenFileForAppendingBeneath(file, game(), refused)) << refused;
  }
  EXPECT_EQ(qvrtest::TempDir::ReadFile(dir.Join("outside/secret.txt")), "secret");
  EXPECT_FALSE(fs::exists(dir.Join("outside/log.txt")));
  EXPECT_EQ(Read("locked.txt"), "locked");
}

// Removal takes a file or the link itself, never a folder and never what a
// link leads to; attributes are given to the entry and never through a link.
TEST_F(FilesBeneathAGame, RemovesAndChangesOnlyTheEntryBeneathTheBase) {
  EXPECT_FALSE(pf::RemoveFileBeneath(game(), "folder"));
  EXPECT_FALSE(pf::RemoveFileBeneath(game(), "out/secret.txt"));
  EXPECT_FALSE(pf::RemoveFileBeneath(game(), "sub/missing.txt"));
  EXPECT_TRUE(pf::RemoveFileBeneath(game(), "secret.txt"));
  EXPECT_FALSE(fs::is_symlink(game() + "/secret.txt"));
  EXPECT_TRUE(fs::exists(dir.Join("outside/secret.txt")));
  EXPECT_TRUE(pf::RemoveFileBeneath(game(), "inside/file.txt"));
  EXPECT_FALSE(fs::exists(game() + "/sub/file.txt"));

  const auto mode = [](const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  const auto outside_mode = mode(dir.Join("outside/secret.txt"));
  EXPECT_FALSE(pf::SetFileAttributesBeneath(game(), "out/secret.txt", pf::kFileAttrReadOnly));
  fs::create_symlink(dir.Join("outside/secret.txt"), game() + "/again.txt");
  EXPECT_FALSE(pf::SetFileAttributesBeneath(game(), "again.txt", pf::kFileAttrReadOnly));
  EXPECT_EQ(mode(dir.Join("outside/secret.txt")), outside_mode);
  EXPECT_TRUE(pf::SetFileAttributesBeneath(game(), "locked.txt", pf::kFileAttrNormal));
  EXPECT_NE(mode(game() + "/locked.txt") & S_IWUSR, 0u);
  EXPECT_TRUE(pf::SetFileAttributesBeneath(game(), "folder", pf::kFileAttrReadOnly));
  EXPECT_EQ(mode(game() + "/folder") & 0222, 0u);
}

// A listing beneath the base names a link as what it leads to where that is
// inside, and leaves out a link out (or to nothing) and a folder out.
TEST_F(FilesBeneathAGame, ListsLinksOnlyWhereTheyLeadInside) {
  fs::create_symlink(dir.Join("outside/nothing"), game() + "/dangling");
  std::vector<pf::FolderEntry> found;
  ASSERT_TRUE(pf::SearchFolderBeneath(game(), "", "*.*", found));
  std::vector<std::string> names;
  for (const pf::FolderEntry& e : found) names.push_back(e.name + (e.is_folder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"file_link", "folder/", "inside/", "locked.txt", "sub/"}));
  EXPECT_FALSE(pf::SearchFolderBeneath(game(), "out", "*.*", found));
  ASSERT_TRUE(pf::SearchFolderBeneath(game(), "inside", "*.txt", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "file.txt");
  EXPECT_EQ(found[0].size, 6u);
}

// The system ends a name at its first NUL: a last component with one inside
// is refused by every way that changes a file, so that "..\0x" never reaches
// the folder above the base (nor "file.txt\0x" the file itself).
TEST_F(FilesBeneathAGame, ALastNameWithANulInsideIsRefused) {
  using namespace std::string_literals;
  const auto modes = [&] {
    std::vector<fs::perms> seen;
    for (const std::string& path : {dir.path(), game(), game() + "/sub", game() + "/sub/file.txt"})
      seen.push_back(fs::status(path).permissions());
    return seen;
  };
  const auto before = modes();
  const std::function<bool(const std::string&)> ways[] = {
      [&](const std::string& n) { return pf::SetFileAttributesBeneath(game(), n, pf::kFileAttrReadOnly); },
      [&](const std::string& n) { return pf::RemoveFileBeneath(game(), n); },
      [&](const std::string& n) {
        pf::FileHandle file;
        return pf::OpenFileBeneath(file, game(), n, pf::FileAccess::kWrite, pf::FileDisposition::kOpenAlways);
      },
      [&](const std::string& n) {
        pf::FileHandle file;
        return pf::OpenFileForAppendingBeneath(file, game(), n);
      },
      [&](const std::string& n) { return pf::WriteWholeFileBeneath(game(), n, "new") == pf::WholeFileResult::kOk; },
  };
  for (const std::string& name : {"..\0x"s, "sub/..\0x"s, ".\0x"s, "sub/file.txt\0x"s, "sub/file.txt\0"s}) {
    for (size_t way = 0; way < std::size(ways); ++way)
      EXPECT_FALSE(ways[way](name)) << "way " << way << ", " << name.size() << " bytes";
  }
  EXPECT_EQ(modes(), before);
  EXPECT_EQ(Read("sub/file.txt"), "inside");
}

// A look at a name finds what an open of it would: the entry, or what a
// link leads to inside; a link out, or to nothing, is missing, and nothing
// of its target comes back.
TEST_F(FilesBeneathAGame, LooksAtWhatStandsBeneathTheBaseOnly) {
  using namespace std::string_literals;
  fs::create_symlink(dir.Join("nowhere"), game() + "/dangling");
  fs::last_write_time(game() + "/sub/file.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  const struct {
    std::string below;
    pf::PathKind kind;
    uint64_t size;
    uint32_t attributes;
  } cases[] = {
      {"sub/file.txt", pf::PathKind::kFile, 6, pf::kFileAttrNormal},
      {"SUB/File.TXT", pf::PathKind::kFile, 6, pf::kFileAttrNormal},
      {"locked.txt", pf::PathKind::kFile, 6, pf::kFileAttrReadOnly},
      {"folder", pf::PathKind::kFolder, 0, pf::kFileAttrFolder},
      {"file_link", pf::PathKind::kFile, 6, pf::kFileAttrNormal},
      {"inside/file.txt", pf::PathKind::kFile, 6, pf::kFileAttrNormal},
      {"secret.txt", pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
      {"out/secret.txt", pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
      {"out", pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
      {"dangling", pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
      {"sub/missing.txt", pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
      {"sub/file.txt\0x"s, pf::PathKind::kMissing, 0, pf::kInvalidFileAttributes},
  };
  for (const auto& c : cases) {
    pf::EntryLook look;
    EXPECT_EQ(pf::LookBeneath(game(), c.below, look), c.kind != pf::PathKind::kMissing) << c.below;
    EXPECT_EQ(look.kind, c.kind) << c.below;
    EXPECT_EQ(look.size, c.size) << c.below;
    EXPECT_EQ(look.attributes, c.attributes) << c.below;
  }
  // The date is the file's own, through a link inside as well.
  const std::time_t now = std::time(nullptr);
  const int this_year = std::localtime(&now)->tm_year + 1900;
  for (const char* below : {"sub/file.txt", "file_link"}) {
    pf::EntryLook look;
    ASSERT_TRUE(pf::LookBeneath(game(), below, look)) << below;
    EXPECT_LT(look.modified.year, this_year) << below;
  }
}

}  // namespace
