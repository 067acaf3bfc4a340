#include "tests/support/save_folder_lookalikes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_temporary_file.h"
#include "platform/os/fs_whole_file.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {
namespace {

namespace fs = std::filesystem;

// Names a player (or another program) may well give files: backups, edits,
// versions, six-character suffixes, the form qvr's writer once used, and near
// misses of the form it uses now.
constexpr const char* kLookAlikeNames[] = {
    "save0001.dat.backup",
    "setup.xml.backup",
    "memo.txt.before",
    "notes.txt.v2v2v2",
    "thesis.tex.backup",
    "photo.jpg.edited",
    "report.pdf.latest",
    "setup.xml.Ab3xYz",
    "save0002.dat.q9W2e4",
    "setup.xml.XXXXXX",
    "setup.xml.qvr-tmp-Ab3xYz",
    ".setup.xml.qvr-tmp-Ab3xY",
    ".setup.xml.qvr-tmp-Ab3xYz1",
    ".setup.xml.qvr-tmp-Ab3-Yz",
    ".setup.xml.QVR-TMP-Ab3xYz",
    ".setup.xml.qvr-tmp-Ab3xYz.txt",
    ".qvr-tmp-Ab3xYz",
    "notes.backup",
};

// Sets the entry's own times (a link's, not its target's) an hour back.
void Age(const std::string& path) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= 3600;
  const timespec times[2] = {now, now};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string Contents(const std::string& name) { return "the player's own " + name; }

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

SaveFolderLookAlikes::SaveFolderLookAlikes(const std::string& folder, const std::string& outside_folder)
    : folder_(folder), outside_file_(outside_folder + "/outside.dat") {
  fs::create_directories(folder_);
  fs::create_directories(outside_folder);
  const auto plant = [&](const std::string& name, bool old) {
    Write(folder_ + "/" + name, Contents(name));
    if (old) Age(folder_ + "/" + name);
    kept_.push_back(name);
  };
  for (const char* name : kLookAlikeNames) plant(name, true);
  // The exact form, but no regular file of this folder: a link (leading out
  // of the folder), a folder, a file one level down.
  Write(outside_file_, "not in the save folder");
  const std::string link = ".link.dat.qvr-tmp-Zz9yY8";
  fs::create_symlink(outside_file_, folder_ + "/" + link);
  Age(folder_ + "/" + link);
  kept_.push_back(link);
  const std::string sub = ".folder.dat.qvr-tmp-Ab3xYz";
  fs::create_directories(folder_ + "/" + sub);
  plant(sub + "/inside.txt", true);
  Age(folder_ + "/" + sub);
  kept_.push_back(sub);
  fs::create_directories(folder_ + "/sub");
  plant("sub/.setup.xml.qvr-tmp-Ab3xYz", true);
  // A writer's file of a moment ago: it may belong to a copy still writing.
  plant(pf::NewTemporaryName("save0003.dat"), false);

  // qvr's own: a write killed on its way, and a name the writer's own
  // function made, left an hour ago.
  leftovers_.push_back(LeaveInterruptedWrite(folder_, "setup.xml"));
  const std::string named = pf::NewTemporaryName("save0001.dat");
  Write(folder_ + "/" + named, "partial");
  Age(folder_ + "/" + named);
  leftovers_.push_back(named);
}

::testing::AssertionResult SaveFolderLookAlikes::OnlyLeftoversRemoved() const {
  for (const std::string& name : kept_) {
    const std::string path = folder_ + "/" + name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::exists(status)) return ::testing::AssertionFailure() << name << " was removed";
    if (fs::is_regular_file(status) && TempDir::ReadFile(path) != Contents(name))
      return ::testing::AssertionFailure() << name << " was changed";
  }
  if (!fs::is_symlink(folder_ + "/.link.dat.qvr-tmp-Zz9yY8") ||
      !fs::is_directory(folder_ + "/.folder.dat.qvr-tmp-Ab3xYz"))
    return ::testing::AssertionFailure() << "the link or the folder was replaced";
  if (TempDir::ReadFile(outside_file_) != "not in the save folder")
    return ::testing::AssertionFailure() << "the file outside was changed";
  for (const std::string& name : leftovers_) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder_ + "/" + name, error)))
      return ::testing::AssertionFailure() << "the leftover " << name << " is still there";
  }
  return ::testing::AssertionSuccess();
}

std::string LeaveInterruptedWrite(const std::string& folder, const std::string& target) {
  const std::set<std::string> before = NamesIn(folder);
  const pid_t child = fork();
  if (child == 0) {
    // The kernel stops the writer at its 17th byte, with the default action
    // of the signal it raises (and no core file).
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(SIGXFSZ, SIG_DFL);
    pf::by_path::WriteWholeFileAtomically(folder + "/" + target, std::string(1 << 16, 'n'));
    _exit(3);  // the write came back: not what this fixture is for
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
  std::string left;
  for (const std::string& name : NamesIn(folder)) {
    if (before.count(name)) continue;
    EXPECT_TRUE(left.empty()) << "more than one new file: " << left << ", " << name;
    left = name;
  }
  EXPECT_TRUE(pf::IsInterruptedWriteName(left)) << "the writer left \"" << left << "\"";
  if (!left.empty()) Age(folder + "/" + left);
  return left;
}

}  // namespace qvrtest
