// Names far deeper than the descriptors a process may hold: the walk beneath
// a base holds a few descriptors whatever the depth, so a game folder nested
// 1,100 deep reads, writes and checks its names under a limit of a few dozen
// open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os/by_path_files.h"
#include "platform/os/fs_beneath.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDepth = 1100;

// `folder` `count` times, joined by `separator`.
std::string RepeatedFolder(const std::string& folder, int count, const std::string& separator) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? separator : "") + folder;
  return out;
}

// The highest descriptor open now.
int HighestOpenDescriptor() {
  int highest = 2;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  return highest;
}

// What one way of reading gave: the bytes, or what went wrong.
std::string ReadOrSayWhy(int fd) {
  if (fd < 0) return "refused: " + std::string(strerror(errno));
  char bytes[16];
  const ssize_t n = read(fd, bytes, sizeof bytes);
  close(fd);
  return n < 0 ? "unreadable" : std::string(bytes, static_cast<size_t>(n));
}

// Every way through the deep folder, each a line when it fails.
std::string WalkTheDeepFolder(const std::string& game) {
  std::string failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures += what + "\n";
  };
  const std::string deep = RepeatedFolder("d", kDepth, "/");
  // A link at the top that leaves through the game folder's own name and
  // comes back, so the kernel's call refuses the name and the walk goes down
  // the whole depth; a link at the bottom to its own folder by an absolute
  // path, whose end is judged by climbing the whole depth back up; and names
  // in another letter case, which only the walk matches.
  const std::string through_top = "top/" + RepeatedFolder("d", kDepth - 1, "/");
  const std::string through_self = deep + "/self";
  const std::string folded = RepeatedFolder("D", kDepth, "/");

  std::string below;
  expect(pf::ResolveConfinedBelow(game, RepeatedFolder("d", kDepth - 1, "\\") + "\\D\\NEW.TXT", below) &&
             below == deep + "/NEW.TXT",
         "the check of a new name in another case");
  expect(pf::ResolveConfinedBelow(game, "top\\" + RepeatedFolder("d", kDepth - 1, "\\") + "\\file.txt", below),
         "the check through the link at the top");
  for (const std::string& name : {through_top, through_self}) {
    for (auto open : {pf::OpenFileBeneathForReading, pf::OpenFileBeneathForReadingByWalk}) {
      const std::string read = ReadOrSayWhy(open(game, name + "/file.txt"));
      expect(read == "deep", "the read of " + name.substr(0, 8) + ".../file.txt gave " + read);
    }
    expect(pf::WriteWholeFileBeneath(game, name + "/new.txt", "new", pf::FlushToDisk::kNo) == pf::WholeFileResult::kOk,
           "the write through " + name.substr(0, 8));
  }
  for (auto open : {pf::OpenFolderBeneath, pf::OpenFolderBeneathByWalk}) {
    expect(open(game, folded).IsOpen(), "the folder named in another case");
    expect(open(game, deep).IsOpen(), "the folder by its exact name");
  }
  std::string written;
  expect(pf::by_path::ReadWholeFile(game + "/" + deep + "/new.txt", 16, written) == pf::WholeFileResult::kOk &&
             written == "new",
         "the written file is not at the bottom");
  return failures;
}

// Makes kDepth folders "d" one inside the other below `game`, and "file.txt"
// at the bottom; by descriptors, since a path that deep is too long for
// std::filesystem here. The bottom's path.
std::string MakeDeepFolders(const std::string& game) {
  int at = open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < kDepth && at >= 0; ++i) {
    mkdirat(at, "d", 0755);
    const int next = openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = next;
  }
  EXPECT_GE(at, 0);
  const int file = openat(at, "file.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(at);
  return game + "/" + RepeatedFolder("d", kDepth, "/");
}

// Takes the deep folders away again from the bottom up, by descriptors: by
// path, each removal would walk the whole depth again.
void RemoveDeepFolders(const std::string& game) {
  int at = open(game.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  for (int next; at >= 0 && (next = openat(at, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0; ++depth) {
    close(at);
    at = next;
  }
  for (const char* name : {"file.txt", "new.txt", "self"}) unlinkat(at, name, 0);
  for (; depth > 0 && at >= 0; --depth) {
    const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = up;
    unlinkat(at, "d", AT_REMOVEDIR);
  }
  if (at >= 0) close(at);
}

TEST(DeepGameFolder, ItsNamesWorkUnderAFewDozenOpenFiles) {
  qvrtest::TempDir dir;
  const std::string game = dir.Join("game");
  fs::create_directories(game);
  const std::string bottom = MakeDeepFolders(game);
  fs::create_directory_symlink("../game/d", game + "/top");
  ASSERT_EQ(symlink(bottom.c_str(), (bottom + "/self").c_str()), 0);

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // In a child of its own, so the lowered limit binds nothing else.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    const rlim_t limit = static_cast<rlim_t>(HighestOpenDescriptor()) + 1 + 32;
    const rlimit few{limit, limit};
    std::string failures = setrlimit(RLIMIT_NOFILE, &few) == 0 ? WalkTheDeepFolder(game) : "setrlimit failed\n";
    const ssize_t ignored = write(report[1], failures.data(), failures.size());
    (void)ignored;
    _exit(0);
  }
  close(report[1]);
  std::string failures;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(failures, "");
  RemoveDeepFolders(game);
}

}  // namespace
