/*
 * Hands a path, an address or a program name to another process and answers with a result code
 * without waiting for that process to end. A file request meets its test hook first, then the
 * check that the path exists; a program request meets its own hook, and an address has none. What
 * remains goes to the spawner if one is set, else is only printed in a headless run, else reaches
 * posix_spawnp.
 */
#include "platform/ui/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/os/console_note.h"
#include "platform/ui/headless_options.h"

extern char** environ;

namespace pf {

namespace {

// Guards the three hooks below. Each is copied out under the lock and called after its release, so
// a hook may itself set hooks without a deadlock.
std::mutex g_mutex;
std::function<int(const std::string&)> g_opener;
std::function<int(const std::string&)> g_starter;
ShellSpawner g_spawner;

// The child is reaped aside, so the caller never waits for it.
void ReapAside(pid_t child) {
  // Without waitpid the ended child would stay a zombie while this process runs. Its status is
  // dropped, so an opener that starts and then fails still counts as kShellOpened.
  std::thread([child] {
    int status = 0;
    waitpid(child, &status, 0);
  }).detach();
}

ShellSpawner Spawner() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_spawner;
}

// Starts xdg-open with the target as its one argument; headless runs only
// tell what would have been opened.
int StartOpener(const std::string& target) {
  if (ShellSpawner spawner = Spawner()) return spawner({"xdg-open", target});
  if (ProcessHeadlessOptions().headless) {
    pf::ConsoleNote("open \"%s\"", target.c_str());
    return kShellOpened;
  }
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return kShellNoOpener;
  // The opener hands the target to a program and ends.
  ReapAside(child);
  return kShellOpened;
}

}  // namespace

void SetShellSpawnerForTesting(ShellSpawner spawner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_spawner = std::move(spawner);
}

void SetShellOpenerForTesting(std::function<int(const std::string& path)> opener) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opener = std::move(opener);
}

int by_path::ShellOpen(const std::string& path) {
  std::function<int(const std::string&)> opener;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    opener = g_opener;
  }
  if (opener) return opener(path);
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    // A missing path is sorted by its parent: for "/a/b.txt" the slash is at 2, and the answer is
    // kShellFileNotFound if "/a" is a folder, else kShellPathNotFound. A name without a slash, or
    // an empty one, gives kShellFileNotFound.
    const size_t slash = path.rfind('/');
    struct stat parent {};
    const bool folder_there = slash != std::string::npos && slash > 0 &&
                              stat(path.substr(0, slash).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
    return folder_there || slash == std::string::npos ? kShellFileNotFound : kShellPathNotFound;
  }
  return StartOpener(path);
}

int ShellOpenAddress(const std::string& address) {
  if (address.empty()) return kShellFileNotFound;
  return StartOpener(address);
}

void SetProgramStarterForTesting(std::function<int(const std::string& program)> starter) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_starter = std::move(starter);
}

int StartProgram(const std::string& program) {
  std::function<int(const std::string&)> starter;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    starter = g_starter;
  }
  if (starter) return starter(program);
  if (program.empty()) return kShellFileNotFound;
  if (ShellSpawner spawner = Spawner()) return spawner({program});
  if (ProcessHeadlessOptions().headless) {
    pf::ConsoleNote("start \"%s\"", program.c_str());
    return kShellOpened;
  }
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawnp returns the error number and does not report through errno, so the result itself
  // is compared with ENOENT.
  const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ);
  if (error == ENOENT) return kShellFileNotFound;
  if (error != 0) return kShellNoOpener;
  ReapAside(child);
  return kShellOpened;
}

}  // namespace pf
