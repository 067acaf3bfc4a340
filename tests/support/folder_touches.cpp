/*
 * Touches are caught in two ways that complement each other. An inotify descriptor collects events
 * from the moment of construction, and Take drains them into text. For looks that inotify does not
 * report, a link's access time is set to an old date and later compared with it, which works only
 * where LinkReadsShowIn holds.
 */
#include "tests/support/folder_touches.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qvrtest {
namespace {

// The close of a read-only opening is left out, as its IN_OPEN shows already.
constexpr uint32_t kEveryTouch = IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// 2001-01-01, long before any test runs.
constexpr time_t kSetBack = 978307200;

}  // namespace

FolderTouches::FolderTouches(const std::string& folder, bool subfolders_too)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // ok_ stays false here and Take returns nothing, so an empty result means something only when
  // ok() is true.
  if (fd_ < 0) return;
  // The folders are listed before any is watched, so that the listing is no
  // touch of its own.
  std::vector<std::pair<std::string, std::string>> folders = {{folder, ""}};
  std::error_code error;
  // A default-made iterator equals the end, so without subfolders the loop does not run.
  for (auto it = subfolders_too ? std::filesystem::recursive_directory_iterator(folder, error)
                                : std::filesystem::recursive_directory_iterator();
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error))
      folders.emplace_back(it->path().string(), std::filesystem::relative(it->path(), folder).string() + "/");
  }
  ok_ = !error;
  for (const auto& [path, below] : folders) {
    // A link standing at the path is watched itself, not what it points to.
    const int id = inotify_add_watch(fd_, path.c_str(), kEveryTouch | IN_DONT_FOLLOW);
    if (id < 0) ok_ = false;
    folders_[id] = below;
  }
}

FolderTouches::~FolderTouches() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::string> FolderTouches::Take() {
  std::vector<std::string> touched;
  alignas(inotify_event) char buffer[16384];
  ssize_t n = 0;
  // The descriptor does not block: read fails once no events are left, and that ends the loop.
  while (fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events vary in length: the header is followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // This is the system's notice that a watch is gone, not a touch.
      if (event->mask & IN_IGNORED) continue;
      const std::string name = event->len > 0 ? std::string(event->name) : std::string(".");
      // Opening the file f in the subfolder sub gives "sub/f:32", 32 being IN_OPEN.
      touched.push_back(folders_[event->wd] + name + ":" + std::to_string(event->mask));
    }
  }
  return touched;
}

void SetLinkAccessTimeBack(const std::string& link) {
  // The modification time is left alone. An access time older than it moves at the next read even
  // under relatime.
  const struct timespec times[2] = {{kSetBack, 0}, {0, UTIME_OMIT}};
  utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool LinkAccessTimeStillBack(const std::string& link) {
  struct stat st {};
  return lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_atim.tv_sec == kSetBack;
}

bool LinkReadsShowIn(const std::string& folder) {
  const std::string probe = folder + "/.link-read-probe";
  std::error_code error;
  std::filesystem::create_symlink("nowhere", probe, error);
  if (error) return false;
  SetLinkAccessTimeBack(probe);
  // Checked before the read, so a file system that does not keep the date set is not mistaken for
  // one that shows reads.
  const bool set_back = LinkAccessTimeStillBack(probe);
  char target[16];
  const bool read = readlink(probe.c_str(), target, sizeof target) > 0;
  const bool shows = set_back && read && !LinkAccessTimeStillBack(probe);
  std::filesystem::remove(probe, error);
  return shows;
}

}  // namespace qvrtest
