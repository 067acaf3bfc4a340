#include "platform/os/fs_temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace pf {
namespace {

constexpr size_t kRandomLength = 6;
constexpr char kRandomAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kAlphabetSize = sizeof(kRandomAlphabet) - 1;
// Room for the target inside one file name: the leading dot, the mark and the
// random part take the rest.
constexpr size_t kMaxTargetInName = NAME_MAX - 1 - kTemporaryFileMark.size() - kRandomLength;
// A name already taken is tried again with fresh characters; this many
// collisions in a row mean something else is wrong.
constexpr int kMaxNameTries = 100;

bool IsRandomCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

uint64_t MixBits(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Six random bytes from the kernel; without its pool (very early in a boot),
// bits of the clock, the process and a counter, which the exclusive create
// makes safe all the same.
void FillRandom(unsigned char (&bytes)[kRandomLength]) {
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bytes)) return;
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t bits = MixBits(static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<uint64_t>(getpid()) << 48) ^ counter.fetch_add(1));
  for (unsigned char& b : bytes) {
    b = static_cast<unsigned char>(bits);
    bits >>= 8;
  }
}

}  // namespace

std::string NewTemporaryName(std::string_view target_name) {
  unsigned char random[kRandomLength];
  FillRandom(random);
  std::string name = ".";
  name.append(target_name.substr(0, kMaxTargetInName));
  name.append(kTemporaryFileMark);
  for (unsigned char b : random) name.push_back(kRandomAlphabet[b % kAlphabetSize]);
  return name;
}

bool IsInterruptedWriteName(std::string_view name) {
  // "." + a target of at least one character + the mark + six characters.
  constexpr size_t kFixed = 1 + kTemporaryFileMark.size() + kRandomLength;
  if (name.size() <= kFixed || name.front() != '.') return false;
  const std::string_view random = name.substr(name.size() - kRandomLength);
  for (char c : random) {
    if (!IsRandomCharacter(c)) return false;
  }
  const std::string_view mark = name.substr(name.size() - kRandomLength - kTemporaryFileMark.size());
  return mark.substr(0, kTemporaryFileMark.size()) == kTemporaryFileMark;
}

TemporaryFileBeside::TemporaryFileBeside(int folder_fd, std::string_view target_name)
    : folder_fd_(folder_fd), target_(target_name) {
  for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
    name_ = NewTemporaryName(target_);
    fd_ = openat(folder_fd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) name_.clear();
}

TemporaryFileBeside::~TemporaryFileBeside() {
  if (fd_ >= 0) close(fd_);
  if (!name_.empty() && !renamed_) unlinkat(folder_fd_, name_.c_str(), 0);
}

bool TemporaryFileBeside::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool TemporaryFileBeside::ReplaceTarget(uint32_t mode, FlushToDisk flush) {
  if (fd_ < 0) return false;
  bool ok = fchmod(fd_, static_cast<mode_t>(mode & 07777)) == 0;
  if (ok && flush == FlushToDisk::kYes) ok = fsync(fd_) == 0;
  // A failed close may be a late write error on some file systems.
  const int fd = fd_;
  fd_ = -1;
  ok = close(fd) == 0 && ok;
  if (!ok || renameat(folder_fd_, name_.c_str(), folder_fd_, target_.c_str()) != 0) return false;
  renamed_ = true;
  // The rename itself reaches the disk with the folder's entry.
  if (flush == FlushToDisk::kYes) fsync(folder_fd_);
  return true;
}

std::vector<std::string> RemoveInterruptedWritesIn(const Descriptor& folder, uint32_t min_age_seconds) {
  std::vector<std::string> removed;
  if (!folder.IsOpen()) return removed;
  // A listing of its own: the caller's descriptor keeps its place, and the
  // folder listed is the one the caller reached.
  const int folder_fd = openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return removed;
  DIR* dir = fdopendir(folder_fd);
  if (!dir) {
    close(folder_fd);
    return removed;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // One pass over the folder's entries: the work is the folder's size.
  while (const dirent* entry = readdir(dir)) {
    if (!IsInterruptedWriteName(entry->d_name)) continue;
    struct stat st {};
    // Regular files only, never through a link, and only ones no writer can
    // still be busy with.
    if (fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now.tv_sec - st.st_mtim.tv_sec < static_cast<time_t>(min_age_seconds)) continue;
    if (unlinkat(folder_fd, entry->d_name, 0) == 0) removed.emplace_back(entry->d_name);
  }
  closedir(dir);
  return removed;
}

}  // namespace pf
