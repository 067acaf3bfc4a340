#include "platform/os/fs_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/os/fs_path.h"

namespace pf {
namespace {

// As many links as the kernel itself follows in one name.
constexpr int kMaxLinksOnTheWay = 40;

// A step looks at a component by O_PATH without following it: no FIFO or
// device on the way is ever opened for real, and a link is read where it
// stands.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Without blocking: a FIFO in place of the file must not stall the reader.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

bool IsSameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the folder open as `folder_fd` is the base or lies beneath it by
// at most `levels` folders, climbing by ".." from it (each folder's parent as
// the disk holds it now) until it meets the base: the climb stops there, so
// it never opens a folder above the base. Two descriptors at a time.
bool LiesBeneath(int folder_fd, const struct stat& base, int levels) {
  struct stat here {};
  if (fstat(folder_fd, &here) != 0) return false;
  Descriptor held;
  for (int climbed = 0;; ++climbed) {
    if (IsSameFolder(here, base)) return true;
    if (climbed >= levels) return false;
    Descriptor up(openat(held.IsOpen() ? held.fd() : folder_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up.IsOpen() || fstat(up.fd(), &here) != 0) return false;
    held = std::move(up);
  }
}

// One entry of the walk's stack: a component still to take, or the end of a
// link's target (where the place the link leads to is judged).
struct Step {
  std::string name;
  bool link_end = false;
};

// Pushes the components of `path` so that the first comes off the back
// first; "." and empty components are left out. How many were pushed.
size_t PushComponents(std::string_view path, std::vector<Step>& pending) {
  const std::vector<std::string_view> parts = LinuxPathComponents(path);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.push_back(Step{std::string(*part), false});
  return parts.size();
}

void AppendName(std::string& path, std::string_view name) {
  if (!path.empty()) path += '/';
  path += name;
}

void DropLastName(std::string& path) {
  const size_t slash = path.rfind('/');
  path.erase(slash == std::string::npos ? 0 : slash);
}

// An answer without anything found, and errno saying why.
BeneathAnswer NothingFound(int error) {
  errno = error;
  return {};
}

class Walk {
 public:
  Walk(Descriptor base, const struct stat& base_stat, BeneathGoal goal)
      : base_(std::move(base)), base_stat_(base_stat), goal_(goal) {}

  BeneathAnswer Run(std::string_view below);

 private:
  int here() const { return here_.IsOpen() ? here_.fd() : base_.fd(); }
  // kFind, once a component matches nothing (or is no folder to go on in):
  // the rest of the name is kept as given. Inside a link's target the link
  // leads to nothing, and the name is refused.
  BeneathAnswer FindEndsAt(std::string_view part, std::vector<Step>& pending);
  // Reads the link and puts its target's components before the rest of the
  // name; false (errno set) for a link that cannot be followed.
  bool FollowLink(int link_fd, const std::string& part, std::vector<Step>& pending);
  // "..": the real parent of a folder below the base; at the base, and above
  // it, a step of a link's target on the base's own path, taken in words.
  bool StepUp();
  // A name while the walk stands above the base in words: only the next
  // folder of the base's own path leads on, towards the base.
  bool StepTowardsBase(std::string_view part);
  // Where the walk stands now, known below the base in words, is confirmed
  // there on disk: the folder meets the base within that many climbs.
  bool StandsInside() const { return level_ >= 0 && LiesBeneath(here(), base_stat_, level_); }
  // The base's own path (the system's record of the folder opened, so no
  // link on it), read once; false when the system does not tell it.
  bool KnowBasePath();

  Descriptor base_;
  struct stat base_stat_;
  BeneathGoal goal_;
  Descriptor here_;  // empty: the walk stands in the base (or above it)
  // How many folders below the base the walk stands, counted as the name and
  // the links' targets spell the way; below 0, how far above it a link's
  // target has climbed in words, where nothing is opened.
  int level_ = 0;
  std::vector<std::string> base_path_;
  bool base_path_read_ = false;
  bool base_path_known_ = false;
  int depth_ = 0;  // links whose target the walk is in
  int links_ = 0;
  size_t names_left_ = 0;
  BeneathAnswer answer_;
};

BeneathAnswer Walk::FindEndsAt(std::string_view part, std::vector<Step>& pending) {
  if (depth_ > 0) return NothingFound(ENOENT);
  AppendName(answer_.on_disk, part);
  // Outside a link's target the stack holds names alone.
  while (!pending.empty()) {
    AppendName(answer_.on_disk, pending.back().name);
    pending.pop_back();
  }
  answer_.found = true;
  return std::move(answer_);
}

bool Walk::KnowBasePath() {
  if (base_path_read_) return base_path_known_;
  base_path_read_ = true;
  const std::string record = "/proc/self/fd/" + std::to_string(base_.fd());
  char path[PATH_MAX];
  const ssize_t length = readlink(record.c_str(), path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path || path[0] != '/') return false;
  for (const std::string_view part : LinuxPathComponents(std::string_view(path, static_cast<size_t>(length))))
    base_path_.emplace_back(part);
  base_path_known_ = true;
  return true;
}

bool Walk::FollowLink(int link_fd, const std::string& part, std::vector<Step>& pending) {
  char target[PATH_MAX];
  const ssize_t length = readlinkat(link_fd, "", target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (++links_ > kMaxLinksOnTheWay) {
    errno = ELOOP;
    return false;
  }
  const std::string_view rest(target, static_cast<size_t>(length));
  if (rest.front() == '/') {
    // From the root: judged in words along the base's own path, so that no
    // folder above the base is opened.
    if (!KnowBasePath()) {
      errno = EXDEV;
      return false;
    }
    level_ = -static_cast<int>(base_path_.size());
    here_ = Descriptor();
  }
  if (depth_ == 0 && goal_ == BeneathGoal::kFind) AppendName(answer_.on_disk, part);
  pending.push_back(Step{std::string(), true});
  ++depth_;
  names_left_ += PushComponents(rest, pending);
  return true;
}

bool Walk::StepUp() {
  if (level_ > 0) {
    // The real parent, as the kernel takes it, of a folder below the base:
    // it is inside as well, unless the folder turned out to be the base
    // itself (moved meanwhile), whose parent is not.
    struct stat st {};
    if (fstat(here(), &st) != 0) return false;
    if (IsSameFolder(st, base_stat_)) {
      errno = EXDEV;
      return false;
    }
    Descriptor up(openat(here(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up.IsOpen()) return false;
    here_ = std::move(up);
    --level_;
    if (level_ == 0 && !StandsInside()) {
      errno = EXDEV;
      return false;
    }
    return true;
  }
  // Above the base the name itself never goes; a link's target may, in
  // words only, to come back in through the base's own name.
  if (depth_ == 0 || !KnowBasePath()) {
    errno = EXDEV;
    return false;
  }
  if (-level_ < static_cast<int>(base_path_.size())) --level_;  // the root is its own parent
  here_ = Descriptor();
  return true;
}

bool Walk::StepTowardsBase(std::string_view part) {
  const size_t next = base_path_.size() - static_cast<size_t>(-level_);
  if (part != base_path_[next]) return false;  // a folder outside: never looked at
  ++level_;
  return true;
}

BeneathAnswer Walk::Run(std::string_view below) {
  std::vector<Step> pending;
  names_left_ = PushComponents(below, pending);
  // Each step takes one entry; only a link adds entries, and links are
  // counted, so the work is bounded by the name and kMaxLinksOnTheWay.
  while (!pending.empty()) {
    Step step = std::move(pending.back());
    pending.pop_back();
    if (step.link_end) {
      // Where a link leads is judged before anything past it is taken.
      --depth_;
      if (!StandsInside()) return NothingFound(EXDEV);
      continue;
    }
    --names_left_;
    const bool last = names_left_ == 0;
    std::string& part = step.name;
    if (part == "..") {
      if (!StepUp()) return NothingFound(errno);
      if (depth_ == 0 && goal_ == BeneathGoal::kFind) DropLastName(answer_.on_disk);
      continue;
    }
    if (level_ < 0) {
      if (!StepTowardsBase(part)) return NothingFound(EXDEV);
      continue;
    }
    Descriptor look(openat(here(), part.c_str(), kLookFlags));
    int error = look.IsOpen() ? 0 : errno;
    // Letter case is the game's own matter: only the components of the name
    // as given are matched without regard to it, never a link's target.
    if (error == ENOENT && depth_ == 0 && goal_ != BeneathGoal::kFileForReading) {
      std::string folded = FindFoldedEntry(here(), part);
      if (!folded.empty()) {
        part = std::move(folded);
        look.Reset(openat(here(), part.c_str(), kLookFlags));
        error = look.IsOpen() ? 0 : errno;
      }
    }
    if (!look.IsOpen()) {
      if (goal_ == BeneathGoal::kFind) return FindEndsAt(part, pending);
      return NothingFound(error);
    }
    struct stat st {};
    if (fstat(look.fd(), &st) != 0) return NothingFound(errno);
    if (S_ISLNK(st.st_mode)) {
      if (!FollowLink(look.fd(), part, pending)) return NothingFound(errno);
      continue;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) {
        if (goal_ == BeneathGoal::kFind) return FindEndsAt(part, pending);
        return NothingFound(ENOTDIR);
      }
      if (depth_ == 0 && goal_ == BeneathGoal::kFind) AppendName(answer_.on_disk, part);
      here_ = std::move(look);
      ++level_;
      continue;
    }
    // The last component, and no link: what it names is an entry of the
    // folder the walk stands in.
    if (goal_ == BeneathGoal::kFolder) {
      if (!S_ISDIR(st.st_mode)) return NothingFound(ENOTDIR);
      here_ = std::move(look);
      ++level_;
      continue;  // judged where the link it ends, if any, ends
    }
    if (depth_ > 0 && !StandsInside()) return NothingFound(EXDEV);
    if (goal_ == BeneathGoal::kFind) {
      if (depth_ == 0) AppendName(answer_.on_disk, part);
      answer_.found = true;
      return std::move(answer_);
    }
    // Opened for real only now, in a folder known to be inside. Should a
    // link have been put in its place since it was looked at, the open
    // refuses it, and the name is refused as one that changed underway.
    answer_.opened.Reset(openat(here(), part.c_str(), kFileFlags | O_NOFOLLOW));
    answer_.found = answer_.opened.IsOpen();
    return std::move(answer_);
  }
  // The name ends in a folder: the one the walk stands in, inside.
  if (goal_ == BeneathGoal::kFolder || goal_ == BeneathGoal::kFileForReading) {
    answer_.opened.Reset(openat(here(), ".", goal_ == BeneathGoal::kFolder ? kFolderFlags : kFileFlags));
    answer_.found = answer_.opened.IsOpen();
    return std::move(answer_);
  }
  answer_.found = true;
  return std::move(answer_);
}

// The kernel's own resolution beneath the base: RESOLVE_BENEATH refuses any
// name that would leave the base at any step (".." above it, an absolute
// link, a magic link), so whatever it opens lies inside. Not found, a name
// it refuses or a kernel without the call: the walk decides.
int AskTheKernel(int base_fd, std::string_view below, int flags) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string name = below.empty() ? std::string(".") : std::string(below);
  const long fd = syscall(SYS_openat2, base_fd, name.c_str(), &how, sizeof how);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)base_fd;
  (void)below;
  (void)flags;
  errno = ENOSYS;
  return -1;
#endif
}

int KernelFlagsFor(BeneathGoal goal) {
  switch (goal) {
    case BeneathGoal::kFind: return O_PATH | O_CLOEXEC;
    case BeneathGoal::kFolder: return kFolderFlags;
    case BeneathGoal::kFileForReading: return kFileFlags;
  }
  return O_PATH | O_CLOEXEC;
}

}  // namespace

BeneathAnswer GoBeneath(const std::string& base, std::string_view below, BeneathGoal goal, BeneathWay way) {
  // The system ends a name at its first NUL, while the walk's checks see the
  // whole of it: "..\0x" would pass as a component that is not "..", and
  // then open the folder above the base.
  if (below.find('\0') != std::string_view::npos) return NothingFound(EINVAL);
  Descriptor base_folder(open(base.empty() ? "." : base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat base_stat {};
  if (!base_folder.IsOpen() || fstat(base_folder.fd(), &base_stat) != 0) {
    if (goal != BeneathGoal::kFind) return NothingFound(ENOENT);
    // Without the folder nothing below it exists, and nothing can be made
    // there: the name stays as given.
    BeneathAnswer answer;
    answer.found = true;
    answer.on_disk = std::string(below);
    return answer;
  }
  if (way == BeneathWay::kKernelFirst) {
    Descriptor opened(AskTheKernel(base_folder.fd(), below, KernelFlagsFor(goal)));
    BeneathAnswer answer;
    if (opened.IsOpen()) {
      // Every component matched exactly.
      answer.found = true;
      if (goal == BeneathGoal::kFind) {
        answer.on_disk = std::string(below);
      } else {
        answer.opened = std::move(opened);
      }
      return answer;
    }
    // A file that is not there is not there by the walk either, which would
    // take the same steps: only folders and the check match letter case.
    if (goal == BeneathGoal::kFileForReading && (errno == ENOENT || errno == ENOTDIR)) return answer;
  }
  return Walk(std::move(base_folder), base_stat, goal).Run(below);
}

}  // namespace pf
