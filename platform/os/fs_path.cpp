#include "platform/os/fs_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <optional>
#include <vector>

#include "platform/os/descriptor.h"
#include "platform/os/fs_beneath.h"
#include "platform/os/text_codec.h"

namespace pf {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string JoinLinux(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// Matches the parts of an absolute path one by one below the root.
std::string ResolveBelowRoot(const std::vector<std::string_view>& components) {
  std::string folder(1, '/');
  bool matching = true;
  for (std::string_view part : components) {
    std::string exact = JoinLinux(folder, part);
    if (matching && !Exists(exact)) {
      const Descriptor listing(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      std::string found = listing.IsOpen() ? FindFoldedEntry(listing.fd(), part) : std::string();
      if (!found.empty()) {
        folder = JoinLinux(folder, found);
        continue;
      }
      // Nothing below a missing component can exist: keep the rest as given.
      matching = false;
    }
    folder = std::move(exact);
  }
  return folder;
}

}  // namespace

std::string FindFoldedEntry(int folder_fd, std::string_view name) {
  const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return {};
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return {};
  }
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringAsciiCase(entry_name, name) && (best.empty() || entry_name < best)) best = entry_name;
  }
  closedir(dir);
  return best;
}

std::vector<std::string_view> LinuxPathComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool LinuxPathToGame(std::string_view linux_path, std::string& out) {
  if (linux_path.find('\0') != std::string_view::npos) {
    out.clear();
    return false;
  }
  return Utf8ToSjis(linux_path, out);
}

bool ResolveGamePath(const GameName& name, std::string& out) {
  out.clear();
  if (name.start() == GameNameStart::kRelative) {
    // A relative name lies in the working folder, the game's: it is matched
    // by the rule every open of it keeps (fs_beneath.h), so no folder that a
    // link leads to outside is ever listed, nor a name through one taken as
    // found. One that climbs out is refused before anything is looked at.
    if (name.climbs()) return false;
    if (name.parts().empty()) {
      out.assign(1, '.');
      return true;
    }
    BeneathAnswer found = GoBeneath(".", name.JoinedParts(), BeneathGoal::kFind);
    if (!found.found || found.on_disk.empty()) return false;
    out = std::move(found.on_disk);
  } else {
    std::string path;
    if (!LinuxPathOfRootedName(name, path)) return false;
    // The engine's own name, by its path: the exact path first.
    out = Exists(path) ? std::move(path) : ResolveBelowRoot(LinuxPathComponents(path));
  }
  if (name.ends_in_separator() && out.back() != '/') out += '/';
  return true;
}

bool ResolveGamePath(std::string_view game_path, std::string& out) {
  out.clear();
  const std::optional<GameName> name = SplitGameName(game_path);
  return name && ResolveGamePath(*name, out);
}

bool ResolveConfinedInFolder(std::string_view base_folder, std::string_view folder_below, const GameName& name,
                             std::string& below, int* walk_error) {
  below.clear();
  if (walk_error) *walk_error = 0;
  // The name on its own first, so that its ".." can never climb above its
  // folder, whatever the folders on the way are called on disk.
  if (!name.LiesBelowItsStart()) return false;
  std::string joined(folder_below);
  if (!joined.empty()) joined += '/';
  joined += name.JoinedParts();
  // Letter case and the links on the way, by the rule every open of the name
  // keeps later (fs_beneath.h).
  errno = 0;
  BeneathAnswer found = GoBeneath(std::string(base_folder), joined, BeneathGoal::kFind);
  if (!found.found) {
    if (walk_error) *walk_error = errno;
    return false;
  }
  if (found.on_disk.empty()) return false;
  below = std::move(found.on_disk);
  return true;
}

bool ResolveConfinedBelow(std::string_view base_folder, const GameName& name, std::string& below, int* walk_error) {
  return ResolveConfinedInFolder(base_folder, {}, name, below, walk_error);
}

bool ResolveConfinedBelow(std::string_view base_folder, std::string_view game_name, std::string& below,
                          int* walk_error) {
  below.clear();
  if (walk_error) *walk_error = 0;
  const std::optional<GameName> name = SplitGameName(game_name);
  return name && ResolveConfinedBelow(base_folder, *name, below, walk_error);
}

bool ResolveConfinedPath(std::string_view base_folder, std::string_view game_name, std::string& out) {
  out.clear();
  std::string below;
  if (!ResolveConfinedBelow(base_folder, game_name, below)) return false;
  out = base_folder.empty() ? below : JoinLinux(std::string(base_folder), below);
  return true;
}

}  // namespace pf
