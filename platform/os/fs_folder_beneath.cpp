#include "platform/os/fs_folder_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/os/fs_path.h"

namespace pf {
namespace {

// As many links as the kernel itself follows in one name.
constexpr int kMaxLinksOnTheWay = 40;

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FolderHandle OpenBase(const std::string& base) {
  return FolderHandle(open(base.empty() ? "." : base.c_str(), kFolderOpenFlags));
}

// Pushes the components of `path` so that the first comes off the back first.
void PushComponentsReversed(std::string_view path, std::vector<std::string>& pending) {
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) pending.emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

// The entry of the open folder equal to `name` without regard to case (the
// byte-wise smallest of several); empty when none is. The work is the
// folder's size.
std::string FindFoldedEntryIn(int folder_fd, std::string_view name) {
  const int listing = openat(folder_fd, ".", kFolderOpenFlags);
  if (listing < 0) return {};
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return {};
  }
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringAsciiCase(entry_name, name) && (best.empty() || entry_name < best)) best = entry_name;
  }
  closedir(dir);
  return best;
}

std::string RealPathOf(const std::string& path) {
  char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

// What an absolute link target leaves below `folder` (an absolute path);
// false when it lies elsewhere.
bool StripFolder(std::string_view target, std::string_view folder, std::string_view& rest) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty() || folder.front() != '/') return false;
  if (folder == "/") {
    rest = target;
    return true;
  }
  if (!target.starts_with(folder)) return false;
  const std::string_view after = target.substr(folder.size());
  if (!after.empty() && after.front() != '/') return false;
  rest = after;
  return true;
}

// The walk. `folders` holds every folder from the base down to where the walk
// stands, so ".." goes back up the walk's own way and never above the base.
// With `file_flags` >= 0 the last component is opened as a file with those
// flags (a link there is followed as one on the way is) and its descriptor
// is the answer; else every component is a folder and the last folder is.
// Without `fold_case` every component must match exactly.
int WalkBeneath(FolderHandle base_folder, const std::string& base, std::string_view below, int file_flags,
                bool fold_case) {
  if (!base_folder.IsOpen()) return -1;
  std::vector<FolderHandle> folders;
  folders.push_back(std::move(base_folder));
  std::vector<std::string> pending;
  PushComponentsReversed(below, pending);
  std::string base_real;
  int links = 0;
  // Each step takes one component; only a link adds components, and links
  // are counted, so the work is bounded by the name and kMaxLinksOnTheWay.
  while (!pending.empty()) {
    std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (folders.size() == 1) return -1;
      folders.pop_back();
      continue;
    }
    const bool as_file = file_flags >= 0 && pending.empty();
    const int flags = (as_file ? file_flags | O_CLOEXEC : kFolderOpenFlags) | O_NOFOLLOW;
    const int at = folders.back().fd();
    int fd = openat(at, part.c_str(), flags);
    if (fd < 0 && errno == ENOENT && fold_case) {
      part = FindFoldedEntryIn(at, part);
      if (part.empty()) return -1;
      fd = openat(at, part.c_str(), flags);
    }
    if (fd >= 0 && as_file) return fd;
    if (fd >= 0) {
      folders.emplace_back(fd);
      continue;
    }
    if (errno != ELOOP && errno != ENOTDIR) return -1;
    // A link, or no folder at all. A link is read where it stands now, and
    // the walk goes on through its target's components from here.
    char target[PATH_MAX];
    const ssize_t length = readlinkat(at, part.c_str(), target, sizeof target);
    if (length < 0 && errno == EINVAL) {
      // No link: a file where a folder was named, which the caller hears as
      // the open by path would have answered.
      errno = ENOTDIR;
      return -1;
    }
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || ++links > kMaxLinksOnTheWay) return -1;
    std::string_view rest(target, static_cast<size_t>(length));
    if (rest.front() == '/') {
      if (base_real.empty()) base_real = RealPathOf(base);
      // Inside the base by its real path, or by the path it was given.
      if (!StripFolder(rest, base_real, rest) && !StripFolder(rest, base, rest)) return -1;
      folders.resize(1);
    }
    PushComponentsReversed(rest, pending);
  }
  // A name that ends in a folder (".", "..") names no file.
  if (file_flags >= 0) return -1;
  return folders.back().Release();
}

// The kernel's own resolution of a name that is exact and free of links; -1
// for anything else (a link on the way, a name in another case, a rename the
// kernel saw meanwhile, a kernel without the call), which the walk decides.
int AskKernelBeneath(const FolderHandle& base_folder, std::string_view below, int flags) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const std::string name = below.empty() ? std::string(".") : std::string(below);
  const long fd = syscall(SYS_openat2, base_folder.fd(), name.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)base_folder;
  (void)below;
  (void)flags;
  return -1;
#endif
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) close(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int FolderHandle::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FolderHandle OpenFolderBeneathByWalk(const std::string& base, std::string_view below) {
  return FolderHandle(WalkBeneath(OpenBase(base), base, below, -1, true));
}

FolderHandle OpenFolderBeneath(const std::string& base, std::string_view below) {
  FolderHandle base_folder = OpenBase(base);
  if (!base_folder.IsOpen()) return {};
  const int fd = AskKernelBeneath(base_folder, below, kFolderOpenFlags);
  if (fd >= 0) return FolderHandle(fd);
  return FolderHandle(WalkBeneath(std::move(base_folder), base, below, -1, true));
}

int OpenFileBeneathForReading(const std::string& base, std::string_view below) {
  if (below.empty()) return -1;
  FolderHandle base_folder = OpenBase(base);
  if (!base_folder.IsOpen()) return -1;
  // Without blocking: a FIFO in place of the file must not stall the reader.
  constexpr int kFileFlags = O_RDONLY | O_NONBLOCK;
  const int fd = AskKernelBeneath(base_folder, below, kFileFlags);
  if (fd >= 0) return fd;
  return WalkBeneath(std::move(base_folder), base, below, kFileFlags, false);
}

int OpenFileBeneathForReadingByWalk(const std::string& base, std::string_view below) {
  if (below.empty()) return -1;
  return WalkBeneath(OpenBase(base), base, below, O_RDONLY | O_NONBLOCK, false);
}

FolderAndName SplitLastComponent(std::string_view below) {
  const size_t slash = below.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), below};
  return {below.substr(0, slash), below.substr(slash + 1)};
}

std::string MatchEntryName(const FolderHandle& folder, std::string_view name) {
  const std::string exact(name);
  struct stat st {};
  if (!folder.IsOpen() || fstatat(folder.fd(), exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  std::string found = FindFoldedEntryIn(folder.fd(), name);
  return found.empty() ? exact : found;
}

}  // namespace pf
