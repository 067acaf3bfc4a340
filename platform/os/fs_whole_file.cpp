#include "platform/os/fs_whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pf {
namespace {

// The temporary file's name: the target's name and a dot, then the six
// characters mkstemp puts in place of these.
constexpr char kTemporarySuffix[] = ".XXXXXX";
constexpr size_t kRandomLength = 6;

bool IsRandomCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failed close (a late write error on some file systems).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

WholeFileResult ReadWholeFile(const std::string& path, uint64_t max_size, std::string& out) {
  out.clear();
  // Without blocking: a FIFO in place of the file must not stall the reader.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? WholeFileResult::kMissing : WholeFileResult::kFailed;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return WholeFileResult::kFailed;
  if (!S_ISREG(st.st_mode)) return WholeFileResult::kMissing;
  if (static_cast<uint64_t>(st.st_size) > max_size) return WholeFileResult::kTooLarge;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return WholeFileResult::kFailed;
    }
    if (n == 0) break;  // the file shrank while being read
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return WholeFileResult::kOk;
}

WholeFileResult WriteWholeFileAtomically(const std::string& path, std::string_view bytes) {
  mode_t mode = 0644;
  struct stat old;
  if (::stat(path.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return WholeFileResult::kFailed;
    mode = old.st_mode & 07777;
  }
  // A new file of a unique name (created exclusively, never through a link
  // someone left at a guessable name), private until it is complete.
  std::string temp = path + kTemporarySuffix;
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return WholeFileResult::kFailed;
  bool ok = WriteAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    // The rename itself reaches the disk with the folder's entry.
    Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return WholeFileResult::kOk;
  }
  ::unlink(temp.c_str());
  return WholeFileResult::kFailed;
}

bool IsStaleTemporaryName(std::string_view name) {
  // "<target>.<six>": the target itself has a name and an extension of its
  // own (setup.xml, save0001.dat), so a file a game names "notes.backup" is
  // never taken for one.
  if (name.size() < kRandomLength + 4 || name[name.size() - kRandomLength - 1] != '.') return false;
  for (size_t i = name.size() - kRandomLength; i < name.size(); ++i) {
    if (!IsRandomCharacter(name[i])) return false;
  }
  const std::string_view target = name.substr(0, name.size() - kRandomLength - 1);
  const size_t dot = target.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < target.size();
}

size_t RemoveStaleTemporaryFiles(const std::string& folder, uint32_t min_age_seconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  size_t removed = 0;
  // One pass over the folder's entries: the work is the folder's size.
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!IsStaleTemporaryName(name)) continue;
    struct stat st {};
    // Regular files only, never through a link, and only ones no writer can
    // still be busy with.
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now.tv_sec - st.st_mtim.tv_sec < static_cast<time_t>(min_age_seconds)) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace pf
