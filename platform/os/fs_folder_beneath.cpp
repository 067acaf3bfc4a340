/*
 * Serves requests to open a folder or file below a base through GoBeneath, and does the splitting,
 * checking and case matching of names that go with them. The paired openers differ only in the
 * BeneathWay they pass on. To work on an entry itself, a caller splits off the last component,
 * opens the folder part and looks the name up in that open folder with MatchEntryName.
 */
#include "platform/os/fs_folder_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/os/fs_beneath.h"
#include "platform/os/fs_path.h"

namespace pf {
namespace {

Descriptor OpenFolder(const std::string& base, std::string_view below, BeneathWay way) {
  return std::move(GoBeneath(base, below, BeneathGoal::kFolder, way).opened);
}

int OpenFileForReading(const std::string& base, std::string_view below, BeneathWay way) {
  // An empty name is the base itself, which is no file.
  if (below.empty()) return -1;
  return GoBeneath(base, below, BeneathGoal::kFileForReading, way).opened.Release();
}

}  // namespace

Descriptor OpenFolderBeneath(const std::string& base, std::string_view below) {
  return OpenFolder(base, below, BeneathWay::kKernelFirst);
}

Descriptor OpenFolderBeneathByWalk(const std::string& base, std::string_view below) {
  return OpenFolder(base, below, BeneathWay::kWalkOnly);
}

int OpenFileBeneathForReading(const std::string& base, std::string_view below) {
  return OpenFileForReading(base, below, BeneathWay::kKernelFirst);
}

int OpenFileBeneathForReadingByWalk(const std::string& base, std::string_view below) {
  return OpenFileForReading(base, below, BeneathWay::kWalkOnly);
}

FolderAndName SplitLastComponent(std::string_view below) {
  const size_t slash = below.rfind('/');
  // "a/b/c" gives "a/b" and "c"; "c" gives an empty folder and "c". Both views point into the
  // caller's text, which must outlive them.
  if (slash == std::string_view::npos) return {std::string_view(), below};
  return {below.substr(0, slash), below.substr(slash + 1)};
}

bool IsEntryName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsEntryPath(std::string_view below) {
  while (true) {
    const size_t slash = below.find('/');
    // Without a slash left, substr takes the whole rest, so the last component is checked before
    // the loop ends. In "a/" the rest is empty and the path is refused.
    if (!IsEntryName(below.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    below.remove_prefix(slash + 1);
  }
}

std::string MatchEntryName(const Descriptor& folder, std::string_view name) {
  const std::string exact(name);
  struct stat st {};
  // The exact spelling wins, so where "Save" and "save" both exist each is reached by its own
  // name.
  if (!folder.IsOpen() || fstatat(folder.fd(), exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  std::string found = FindFoldedEntry(folder.fd(), name);
  return found.empty() ? exact : found;
}

}  // namespace pf
