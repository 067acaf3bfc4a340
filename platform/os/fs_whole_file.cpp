#include "platform/os/fs_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pf {
namespace {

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
  std::string temp = path + ".XXXXXX";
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

}  // namespace pf
