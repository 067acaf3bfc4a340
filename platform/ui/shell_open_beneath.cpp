#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/descriptor.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/ui/shell_open.h"

namespace pf {
namespace {

bool IsSameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path the opener gets: one that starts with '-' would be read as an
// option, so a relative one starts with "./".
std::string PathForTheOpener(const std::string& base, std::string_view below) {
  std::string path = base.empty() ? std::string(".") : base;
  if (path.back() != '/') path += '/';
  path.append(below);
  return path;
}

// Up to kShellTargetHeadBytes from the start of the file; a read cut short
// is taken up again, a file shorter than that ends it.
std::string ReadHead(int fd) {
  std::string head(kShellTargetHeadBytes, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

}  // namespace

int ShellOpenBeneath(const std::string& base, std::string_view below,
                     const std::function<bool(const ShellOpenTarget&)>& accept) {
  if (below.empty()) return kShellFileNotFound;
  // Every component one entry's name: the name judged is then the last one,
  // and the path handed over holds nothing the opener would read otherwise
  // (an empty or "." part dropped, a trailing '/').
  if (!IsEntryPath(below)) return kShellAccessDenied;
  const Descriptor opened(OpenFileBeneathForReading(base, below));
  if (!opened.IsOpen()) {
    const Descriptor folder = OpenFolderBeneath(base, SplitLastComponent(below).folder);
    return folder.IsOpen() ? kShellFileNotFound : kShellPathNotFound;
  }
  struct stat looked {};
  if (fstat(opened.fd(), &looked) != 0) return kShellAccessDenied;
  ShellOpenTarget target;
  target.name = SplitLastComponent(below).name;
  target.is_folder = S_ISDIR(looked.st_mode);
  if (!target.is_folder && !S_ISREG(looked.st_mode)) return kShellAccessDenied;
  if (!target.is_folder) {
    target.executable = (looked.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    target.head = ReadHead(opened.fd());
  }
  if (!accept(target)) return kShellAccessDenied;
  // The opener follows the path as the system does: it must still lead to
  // what was looked at.
  const std::string path = PathForTheOpener(base, below);
  struct stat now {};
  if (stat(path.c_str(), &now) != 0 || !IsSameEntry(now, looked)) return kShellAccessDenied;
  return by_path::ShellOpen(path);
}

}  // namespace pf
