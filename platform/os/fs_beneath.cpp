#include "platform/os/fs_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace pf {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

bool IsBeneath(const std::string& real, const std::string& base_real) {
  if (base_real == "/") return true;
  return real.compare(0, base_real.size(), base_real) == 0 &&
         (real.size() == base_real.size() || real[base_real.size()] == '/');
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

enum class KernelAnswer { kInside, kAskTheWalk };

// One call of the kernel's own: a path that opens under RESOLVE_BENEATH is
// inside. Any failure (a link that leads out, an absolute link that may yet
// land inside, a part not made yet, a kernel without the call) leaves the
// answer to the walk.
KernelAnswer AskTheKernel(const std::string& base, const std::string& relative) {
#ifdef SYS_openat2
  Descriptor folder(open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return KernelAnswer::kAskTheWalk;
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, folder.get(), relative.c_str(), &how, sizeof how);
  if (fd >= 0) {
    close(static_cast<int>(fd));
    return KernelAnswer::kInside;
  }
#else
  (void)base;
  (void)relative;
#endif
  return KernelAnswer::kAskTheWalk;
}

}  // namespace

bool StaysBeneathByWalk(const std::string& base, const std::string& relative) {
  const std::string base_real = RealPath(base.empty() ? "." : base);
  // Without the folder nothing below it exists, and nothing can be made there.
  if (base_real.empty()) return true;
  Descriptor at(open(base_real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (at.get() < 0) return true;
  std::string at_path = base_real;
  // The walk's length is the name's: one step per component.
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;  // the caller has taken these out
    const int fd = openat(at.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // Nothing there (or no folder to go on in): whatever is made later is
    // made in the real folder reached, which is inside.
    if (fd < 0) return true;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      close(fd);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      close(fd);
      const std::string target = RealPath(Join(at_path, part));
      if (target.empty() || !IsBeneath(target, base_real)) return false;
      at.Reset(open(target.c_str(), O_PATH | O_CLOEXEC));
      if (at.get() < 0) return false;
      at_path = target;
      continue;
    }
    at.Reset(fd);
    at_path = Join(at_path, part);
  }
  // The last check reads the real path of what was reached, whatever the
  // walk met on its way.
  const std::string reached = RealPath(at_path);
  return !reached.empty() && IsBeneath(reached, base_real);
}

bool StaysBeneath(const std::string& base, const std::string& relative) {
  if (AskTheKernel(base.empty() ? "." : base, relative) == KernelAnswer::kInside) return true;
  return StaysBeneathByWalk(base, relative);
}

}  // namespace pf
