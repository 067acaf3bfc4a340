/*
 * Wraps one Linux descriptor in an owner whose transfers loop until the request is met, and offers
 * by-path opening, removal, renaming and folder flushing. Both opens shown here end in
 * HoldRegularFile, which judges the descriptor itself and leaves the handle closed on refusal.
 * Opening, moving into and closing a handle all replace its descriptor, so these must not run
 * while another thread is using the same handle.
 */
#include "platform/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/os/by_path_files.h"
#include "platform/os/clock.h"
#include "platform/os/file_open_flags.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_info.h"

namespace pf {
namespace {

// One system call moves at most this much; larger transfers loop.
constexpr uint64_t kMaxChunk = 1u << 30;

}  // namespace

// The access picks the direction and the disposition adds creation or truncation: kWrite with
// kCreateNew gives O_WRONLY, O_CLOEXEC, O_CREAT and O_EXCL. kNone has no case of its own and ends
// in the default.
int OpenFileFlags(FileAccess access, FileDisposition disposition, bool& ok) {
  ok = true;
  int flags = (access == FileAccess::kRead ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
  switch (disposition) {
    case FileDisposition::kCreateNew: return flags | O_CREAT | O_EXCL;
    case FileDisposition::kCreateAlways: return flags | O_CREAT | O_TRUNC;
    case FileDisposition::kOpenExisting: return flags;
    case FileDisposition::kOpenAlways: return flags | O_CREAT;
    case FileDisposition::kTruncateExisting: return flags | O_TRUNC;
    default: ok = false; return 0;
  }
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool FileHandle::HoldRegularFile(int fd) {
  // The old file goes first, so a failed open leaves the handle closed, not on its former file.
  Close();
  if (fd < 0) return false;
  struct stat st {};
  // fstat asks about the file actually opened, whatever its path names by now.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool FileHandle::OpenForReadingBeneath(const std::string& base, std::string_view below) {
  return HoldRegularFile(OpenFileBeneathForReading(base, below));
}

bool FileHandle::Close() {
  if (fd_ < 0) return false;
  int result = close(fd_);
  // Forgotten even when close reports an error: Linux has usually freed the number by then, and a
  // second close could hit a file opened since.
  fd_ = -1;
  return result == 0;
}

int64_t FileHandle::Read(void* buffer, uint64_t count) {
  if (fd_ < 0) return -1;
  uint64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    // A 2.5 GiB request takes at least three rounds: 1 GiB, 1 GiB and 0.5 GiB.
    uint64_t chunk = count - done < kMaxChunk ? count - done : kMaxChunk;
    ssize_t n = read(fd_, out + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // Bytes already moved win over the error, so a short count can mean a failure as well as the
    // end of the file.
    if (n < 0) return done ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t FileHandle::Write(const void* buffer, uint64_t count) {
  if (fd_ < 0) return -1;
  uint64_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    uint64_t chunk = count - done < kMaxChunk ? count - done : kMaxChunk;
    ssize_t n = write(fd_, in + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // A failure midway also ends the loop, so callers must compare the result with `count` to know
    // that everything was written.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  // Writing zero bytes succeeds with 0; only a non-empty request that moved nothing is a failure.
  if (done == 0 && count > 0) return -1;
  return static_cast<int64_t>(done);
}

int64_t FileHandle::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  // off_t is signed, so a larger offset would turn negative in the cast.
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  uint64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    uint64_t chunk = count - done < kMaxChunk ? count - done : kMaxChunk;
    ssize_t n = pread(fd_, out + done, chunk, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done ? static_cast<int64_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// An offset past the end is accepted for a regular file; seeking alone does not change its size.
int64_t FileHandle::SeekTo(uint64_t offset) {
  if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  off_t result = lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t FileHandle::Size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileHandle::ModificationTime(LocalTime& out) const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  // Nanoseconds are cut to whole milliseconds: 123456789 becomes 123.
  out = ToLocalTime(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1000000));
  return true;
}

bool FileHandle::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

namespace by_path {

bool OpenFile(FileHandle& file, const std::string& path, FileAccess access, FileDisposition disposition) {
  file.Close();
  bool ok = false;
  int flags = OpenFileFlags(access, disposition, ok);
  if (!ok || path.empty()) return false;
  struct stat st {};
  // A failed stat is not yet an error: open decides, since some dispositions create the file.
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  // Root may write anything; the read-only attribute is the mode bits alone.
  if (exists && access == FileAccess::kWrite && IsReadOnlyMode(st.st_mode)) return false;
  // Opened without blocking: a FIFO or a device put in place of the file
  // after the check above would otherwise wait for a peer for ever.
  return file.HoldRegularFile(open(path.c_str(), flags | O_NONBLOCK, 0644));
}

bool RemoveFile(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder can be removed, and unlink takes the link
  // and leaves its target.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

// An existing file at `to` is replaced in one step; a rename across file systems fails.
bool RenameFile(const std::string& from, const std::string& to) {
  return !from.empty() && !to.empty() && rename(from.c_str(), to.c_str()) == 0;
}

// Syncing a file does not necessarily save its directory entry; flushing the folder makes a
// creation, rename or removal in it last through a crash.
bool SyncFolder(const std::string& path) {
  int fd = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace by_path

}  // namespace pf
