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

// Folders climbed from a link's end before the base must have been met:
// more than any path the system can name holds (each level takes at least
// two of PATH_MAX's bytes), so only a folder no path can reach is refused
// for its depth.
constexpr int kMaxClimb = PATH_MAX;

// A step looks at a component by O_PATH without following it: no FIFO or
// device on the way is ever opened for real, and a link is read where it
// stands.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Without blocking: a FIFO in place of the file must not stall the reader.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

bool IsSameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the folder open as `folder_fd` is the base or lies beneath it,
// climbing by ".." from it until it meets the base or the root. Two
// descriptors at a time, whatever the depth.
bool LiesBeneath(int folder_fd, const struct stat& base) {
  struct stat here {};
  if (fstat(folder_fd, &here) != 0) return false;
  Descriptor held;
  for (int climbed = 0; climbed <= kMaxClimb; ++climbed) {
    if (IsSameFolder(here, base)) return true;
    Descriptor up(openat(held.IsOpen() ? held.fd() : folder_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!up.IsOpen() || fstat(up.fd(), &above) != 0) return false;
    // The root is its own parent: there is nowhere higher to find the base.
    if (IsSameFolder(above, here)) return false;
    held = std::move(up);
    here = above;
  }
  return false;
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
  size_t pushed = 0;
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      pending.push_back(Step{std::string(part), false});
      ++pushed;
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return pushed;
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
  // Whether the folder the walk stands in is known to lie beneath the base:
  // outside a link's target it always is (it was confirmed where the last
  // link ended, and the walk has since only stepped into its folders).
  bool HereIsInside() const { return depth_ == 0 || LiesBeneath(here(), base_stat_); }
  // kFind, once a component matches nothing (or is no folder to go on in):
  // the rest of the name is kept as given. Inside a link's target the link
  // leads to nothing, and the name is refused.
  BeneathAnswer FindEndsAt(std::string_view part, std::vector<Step>& pending);
  // Reads the link and puts its target's components before the rest of the
  // name; false (errno set) for a link that cannot be followed.
  bool FollowLink(int link_fd, const std::string& part, std::vector<Step>& pending);

  Descriptor base_;
  struct stat base_stat_;
  BeneathGoal goal_;
  Descriptor here_;  // empty: the walk stands in the base
  int depth_ = 0;    // links whose target the walk is in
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
  if (depth_ == 0 && goal_ == BeneathGoal::kFind) AppendName(answer_.on_disk, part);
  const std::string_view rest(target, static_cast<size_t>(length));
  pending.push_back(Step{std::string(), true});
  ++depth_;
  names_left_ += PushComponents(rest, pending);
  if (rest.front() == '/') here_.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return here_.IsOpen() || rest.front() != '/';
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
      if (--depth_ == 0 && !LiesBeneath(here(), base_stat_)) return NothingFound(EXDEV);
      continue;
    }
    --names_left_;
    const bool last = names_left_ == 0;
    std::string& part = step.name;
    if (part == "..") {
      // The real parent, as the kernel takes it; outside a link's target it
      // must still be inside, as a link to ".." would have to be.
      if (depth_ == 0 && goal_ == BeneathGoal::kFind) DropLastName(answer_.on_disk);
      Descriptor up(openat(here(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up.IsOpen()) return NothingFound(errno);
      here_ = std::move(up);
      if (depth_ == 0 && !LiesBeneath(here(), base_stat_)) return NothingFound(EXDEV);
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
      continue;
    }
    // The last component, and no link: what it names is an entry of the
    // folder the walk stands in.
    if (goal_ == BeneathGoal::kFolder) {
      if (!S_ISDIR(st.st_mode)) return NothingFound(ENOTDIR);
      here_ = std::move(look);
      continue;  // judged where the link it ends, if any, ends
    }
    if (!HereIsInside()) return NothingFound(EXDEV);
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
