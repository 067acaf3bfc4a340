#include "platform/os/fs_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <vector>

#include "platform/os/descriptor.h"
#include "platform/os/fs_beneath.h"
#include "platform/os/fs_drive.h"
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

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Resolves `components` one by one below `folder`, which is taken as it is.
std::string ResolveBelow(std::string folder, const std::vector<std::string_view>& components) {
  bool matching = true;
  for (std::string_view part : components) {
    if (part == ".") continue;
    std::string exact = JoinLinux(folder, part);
    if (matching && part != ".." && !Exists(exact)) {
      const Descriptor listing(open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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

std::string ToLinuxSeparators(std::string utf8) {
  // In UTF-8, 0x5C is never part of a multi-byte character, so after the
  // conversion every '\' is a separator and none is a trail byte.
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

bool HasDrivePrefix(std::string_view utf8) {
  return utf8.size() >= 2 && utf8[1] == ':' &&
         ((utf8[0] >= 'A' && utf8[0] <= 'Z') || (utf8[0] >= 'a' && utf8[0] <= 'z'));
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
  std::vector<std::string_view> parts = SplitComponents(path);
  std::erase(parts, std::string_view("."));
  return parts;
}

bool GamePathToLinux(std::string_view game_path, std::string& out) {
  out.clear();
  if (game_path.find('\0') != std::string_view::npos) return false;
  std::string utf8;
  if (!SjisToUtf8(game_path, utf8)) return false;
  utf8 = ToLinuxSeparators(std::move(utf8));
  if (HasDrivePrefix(utf8)) {
    const char letter = FoldAsciiLetter(utf8[0]);
    std::string folder;
    if (!GetDriveFolder(letter - 'a', folder)) return false;
    std::string_view rest = std::string_view(utf8).substr(2);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    out = rest.empty() ? folder : JoinLinux(folder, rest);
    return true;
  }
  out = std::move(utf8);
  return true;
}

bool LinuxPathToGame(std::string_view linux_path, std::string& out) {
  if (linux_path.find('\0') != std::string_view::npos) {
    out.clear();
    return false;
  }
  return Utf8ToSjis(linux_path, out);
}

namespace {

// A relative path whose ".." stays within the working folder, with its "."
// and ".." taken away ('/' between components); false when it climbs out.
bool NormaliseWithin(std::string_view path, std::string& out) {
  std::vector<std::string_view> kept;
  for (std::string_view part : SplitComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return false;
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  out.clear();
  for (std::string_view part : kept) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return true;
}

// ResolveCaseInsensitive; false when a relative name is refused beneath the
// working folder (`out` is then the path as given).
bool ResolveOnDisk(std::string_view linux_path, std::string& out) {
  out.assign(linux_path);
  if (out.empty()) return true;
  const bool absolute = out.front() == '/';
  const bool folder_named = out.size() > 1 && out.back() == '/';
  std::string within;
  if (!absolute && NormaliseWithin(out, within) && !within.empty()) {
    // A relative name lies in the working folder, the game's: it is matched
    // by the rule every open of it keeps (fs_beneath.h), so no folder that a
    // link leads to outside is ever listed, nor a name through one taken as
    // found.
    BeneathAnswer found = GoBeneath(".", within, BeneathGoal::kFind);
    if (!found.found || found.on_disk.empty()) return false;
    out = std::move(found.on_disk);
    if (folder_named) out += '/';
    return true;
  }
  if (Exists(out)) return true;
  std::string resolved = ResolveBelow(absolute ? "/" : "", SplitComponents(out));
  if (!absolute && resolved.empty()) resolved.assign(1, '.');
  if (folder_named) resolved += '/';
  out = std::move(resolved);
  return true;
}

}  // namespace

std::string ResolveCaseInsensitive(std::string_view linux_path) {
  std::string out;
  ResolveOnDisk(linux_path, out);
  return out;
}

bool ResolveGamePath(std::string_view game_path, std::string& out) {
  std::string linux_path;
  if (!GamePathToLinux(game_path, linux_path)) return false;
  if (ResolveOnDisk(linux_path, out)) return true;
  out.clear();
  return false;
}

bool ResolveConfinedBelow(std::string_view base_folder, std::string_view game_name, std::string& below,
                          int* walk_error) {
  below.clear();
  if (walk_error) *walk_error = 0;
  if (game_name.find('\0') != std::string_view::npos) return false;
  std::string utf8;
  if (!SjisToUtf8(game_name, utf8)) return false;
  utf8 = ToLinuxSeparators(std::move(utf8));
  if (utf8.empty() || utf8.front() == '/' || HasDrivePrefix(utf8)) return false;
  // Lexical normalisation first, so that ".." can never climb above the base,
  // whatever the folders on the way are called on disk.
  std::string joined;
  if (!NormaliseWithin(utf8, joined) || joined.empty()) return false;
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

bool ResolveConfinedPath(std::string_view base_folder, std::string_view game_name, std::string& out) {
  out.clear();
  std::string below;
  if (!ResolveConfinedBelow(base_folder, game_name, below)) return false;
  out = base_folder.empty() ? below : JoinLinux(std::string(base_folder), below);
  return true;
}

}  // namespace pf
