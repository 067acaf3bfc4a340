#include "platform/os/fs_make_folder_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/os/fs_beneath.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_path.h"

namespace pf {
namespace {

Descriptor RefusedFolder(int* error, int why) {
  if (error) *error = why;
  return Descriptor();
}

}  // namespace

Descriptor MakeFolderBeneath(const std::string& base, std::string_view below, int* error) {
  if (error) *error = 0;
  errno = 0;
  Descriptor here = OpenFolderBeneath(base, "");
  if (!here.IsOpen()) return RefusedFolder(error, errno != 0 ? errno : ENOENT);
  if (below.empty()) return here;
  if (!IsEntryPath(below)) return RefusedFolder(error, EINVAL);
  // The check of the whole way first: a link that leads out, or a loop, is
  // refused before anything is made.
  errno = 0;
  const BeneathAnswer way = GoBeneath(base, below, BeneathGoal::kFind);
  if (!way.found) return RefusedFolder(error, errno != 0 ? errno : ENOENT);
  std::string reached;
  for (std::string_view part : LinuxPathComponents(way.on_disk)) {
    const std::string name(part);
    const std::string next = reached.empty() ? name : reached + "/" + name;
    Descriptor folder = OpenFolderBeneath(base, next);
    if (!folder.IsOpen()) {
      // Made in the folder reached last, which lies beneath the base: a link
      // swapped in anywhere on the way since cannot take it elsewhere.
      if (mkdirat(here.fd(), name.c_str(), 0777) != 0 && errno != EEXIST) return RefusedFolder(error, errno);
      errno = 0;
      folder = OpenFolderBeneath(base, next);
      if (!folder.IsOpen()) return RefusedFolder(error, errno != 0 ? errno : ENOTDIR);
    }
    here = std::move(folder);
    reached = next;
  }
  return here;
}

}  // namespace pf
