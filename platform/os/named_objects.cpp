#include "platform/os/named_objects.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/fs_user_folders.h"

#include "platform/os/text_codec.h"

namespace pf {

namespace {

// Room for ".lock" and for glibc's "sem." prefix within one file name (255).
constexpr size_t kMaxEscapedName = 240;

sem_t* AsSem(void* p) { return static_cast<sem_t*>(p); }

}  // namespace

bool EscapeObjectName(std::string_view sjis_name, std::string& out) {
  out.clear();
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
    if (sjis_name.substr(0, prefix.size()) == prefix) {
      sjis_name.remove_prefix(prefix.size());
      break;
    }
  }
  if (sjis_name.empty()) return false;
  std::string utf8;
  if (!SjisToUtf8(sjis_name, utf8)) return false;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c == '%' || c == '/' || c == '\\' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.size() > kMaxEscapedName) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

// Makes one folder level (mode 0700) unless it is there.
bool MakePrivateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// The folder itself (not a link to one), this user's, closed to others.
bool IsPrivatelyOurs(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

enum class Made { kNoRoom, kRefused, kOurs };

// Makes the folders `levels` below `base` in turn; the last must then be
// privately ours. kNoRoom when one cannot be made or the last cannot be
// written in (the next root is tried), kRefused when the last is there but is not ours (none is tried).
Made MakeLockFolder(const std::string& base, std::initializer_list<std::string> levels, std::string& dir) {
  dir = base;
  for (const std::string& level : levels) {
    dir += level;
    if (!MakePrivateFolder(dir)) return Made::kNoRoom;
  }
  if (!IsPrivatelyOurs(dir)) return Made::kRefused;
  // Made on an earlier run, in a home that has since become read-only.
  return access(dir.c_str(), W_OK | X_OK) == 0 ? Made::kOurs : Made::kNoRoom;
}

// A lock file of a run that ended without releasing it (killed, crashed):
// nobody holds it, so taking its lock succeeds. It is removed while held, as
// a releasing holder removes its own, so no one can win the old file.
void RemoveIfStaleLock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat held {
  }, named{};
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
      lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
    unlink(path.c_str());
  }
  close(fd);
}

void RemoveStaleLocks(const std::string& dir) {
  DIR* folder = opendir(dir.c_str());
  if (!folder) return;
  constexpr std::string_view kSuffix = ".lock";
  std::vector<std::string> locks;
  // Bounded: a folder stuffed with names costs one pass over this many.
  for (int n = 0; n < 4096; ++n) {
    const dirent* e = readdir(folder);
    if (!e) break;
    const std::string_view name = e->d_name;
    if (name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix) {
      locks.push_back(dir + "/" + std::string(name));
    }
  }
  closedir(folder);
  for (const std::string& path : locks) RemoveIfStaleLock(path);
}

}  // namespace

NamedObjectRoots CurrentNamedObjectRoots() {
  NamedObjectRoots roots;
  if (!GetHomeFolder(roots.home)) roots.home.clear();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) roots.runtime = runtime;
  roots.shared_temp = "/tmp";
  return roots;
}

NamedObjectFolder FindNamedObjectFolder(const NamedObjectRoots& roots) {
  NamedObjectFolder found;
  Made made = Made::kNoRoom;
  if (!roots.home.empty() && roots.home.front() == '/') {
    made = MakeLockFolder(roots.home, {"/.local", "/state", "/qvr", "/run"}, found.path);
    found.place = NamedObjectPlace::kHome;
  }
  // The runtime folder is the session's own only when it is: one that is a
  // link or lets others in is no place for locks.
  if (made == Made::kNoRoom && !roots.runtime.empty() && roots.runtime.front() == '/' &&
      IsPrivatelyOurs(roots.runtime)) {
    made = MakeLockFolder(roots.runtime, {"/qvr"}, found.path);
    found.place = NamedObjectPlace::kRuntime;
  }
  if (made == Made::kNoRoom && !roots.shared_temp.empty()) {
    made = MakeLockFolder(roots.shared_temp, {"/qvr-" + std::to_string(getuid())}, found.path);
    found.place = NamedObjectPlace::kSharedTemp;
  }
  if (made != Made::kOurs) return {};
  return found;
}

std::string NamedObjectDirectory() { return FindNamedObjectFolder(CurrentNamedObjectRoots()).path; }

NamedMutex::NamedMutex(std::string_view sjis_name) {
  if (sjis_name.empty()) {
    result_ = Result::kCreated;  // unnamed: private to its holder, no instance check
    return;
  }
  std::string escaped;
  if (!EscapeObjectName(sjis_name, escaped)) return;
  const std::string dir = NamedObjectDirectory();
  if (dir.empty()) {
    result_ = Result::kNoPlace;
    return;
  }
  RemoveStaleLocks(dir);
  path_ = dir + "/" + escaped + ".lock";
  // A releasing holder removes the file while it still holds the lock; a lock
  // won on a file that is no longer at the path is worthless, so try again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) result_ = Result::kAlreadyExists;
      return;
    }
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      result_ = Result::kCreated;
      return;
    }
    close(fd);
  }
}

NamedMutex::~NamedMutex() {
  if (fd_ < 0) return;
  unlink(path_.c_str());  // while still held, so no one can win the old file
  close(fd_);
}

std::unique_ptr<NamedEvent> NamedEvent::Create(std::string_view sjis_name) {
  std::string escaped;
  if (!EscapeObjectName(sjis_name, escaped)) return nullptr;
  std::unique_ptr<NamedEvent> event(new NamedEvent());
  event->sem_name_ = "/qvr." + escaped;
  sem_t* sem = sem_open(event->sem_name_.c_str(), O_CREAT, 0600, 0);
  if (sem == SEM_FAILED) return nullptr;
  event->sem_ = sem;
  // Posts left by a run that died are not signals for this one.
  while (sem_trywait(sem) == 0) {}
  event->watcher_ = std::thread([raw = event.get()] { raw->Watch(); });
  return event;
}

bool NamedEvent::Post(std::string_view sjis_name) {
  std::string escaped;
  if (!EscapeObjectName(sjis_name, escaped)) return false;
  std::string name = "/qvr." + escaped;
  sem_t* sem = sem_open(name.c_str(), 0);
  if (sem == SEM_FAILED) return false;
  bool posted = sem_post(sem) == 0;
  sem_close(sem);
  return posted;
}

NamedEvent::~NamedEvent() {
  stop_.store(true);
  if (watcher_.joinable()) watcher_.join();
  if (sem_ != nullptr) {
    sem_close(AsSem(sem_));
    sem_unlink(sem_name_.c_str());
  }
}

void NamedEvent::Set() { sem_post(AsSem(sem_)); }

void NamedEvent::Reset() {
  auto lock = LockDispatcher();
  signalled_ = false;
}

void NamedEvent::Watch() {
  // The watcher looks at its stop flag every 100 ms: a post to wake it could be
  // taken by another process's watcher of the same name.
  while (!stop_.load()) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += 100'000'000;
    if (deadline.tv_nsec >= 1'000'000'000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000;
    }
    if (sem_clockwait(AsSem(sem_), CLOCK_MONOTONIC, &deadline) != 0) continue;  // time-out, interrupt
    uint64_t taken = 1;
    while (sem_trywait(AsSem(sem_)) == 0) ++taken;
    auto lock = LockDispatcher();
    signalled_ = true;
    posts_seen_.fetch_add(taken);
    WakeWaitersLocked();
  }
}

}  // namespace pf
