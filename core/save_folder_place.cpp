// The one way to the save folder: its engine name mapped onto the base's
// Linux path, and the game's part walked beneath the base.
#include <mutex>
#include <vector>

#include "core/save_folder.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_make_folder_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

std::mutex g_base_mutex;
SaveFolderBase g_base;  // guarded by g_base_mutex

// The components of a path, '/' (and, for a game's names, '\') between them,
// without empty and "." ones.
std::vector<std::string_view> PathParts(std::string_view path, bool backslash_too) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(backslash_too ? "/\\" : "/", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool IsAbsoluteLinuxPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

void SetSaveFolderBase(const SaveFolderBase& base) {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  g_base = base;
}

SaveFolderBase CurrentSaveFolderBase() {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  return g_base;
}

bool FindSaveFolderPlace(const char* save_folder, SaveFolderPlace& out) {
  out = SaveFolderPlace{};
  const SaveFolderBase base = CurrentSaveFolderBase();
  if (!save_folder || base.path.empty() || base.engine_name.empty()) return false;
  // The names are compared as the engine spells them; the base's name is
  // never followed, only its path.
  std::string name_linux, folder_linux;
  if (!pf::GamePathToLinux(base.engine_name, name_linux) || !pf::GamePathToLinux(save_folder, folder_linux) ||
      !IsAbsoluteLinuxPath(name_linux) || !IsAbsoluteLinuxPath(folder_linux))
    return false;
  const std::vector<std::string_view> name = PathParts(name_linux, false);
  const std::vector<std::string_view> folder = PathParts(folder_linux, false);
  if (folder.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (folder[i] != name[i]) return false;
  }
  std::string below;
  for (size_t i = name.size(); i < folder.size(); ++i) {
    if (folder[i] == "..") return false;
    if (!below.empty()) below += '/';
    below.append(folder[i]);
  }
  out.base = base.path;
  out.below = std::move(below);
  return true;
}

bool FindInSaveFolder(const SaveFolderPlace& place, std::string_view game_name, std::string& below, int* walk_error) {
  below.clear();
  if (walk_error) *walk_error = 0;
  std::string utf8;
  if (place.base.empty() || game_name.find('\0') != std::string_view::npos || !pf::SjisToUtf8(game_name, utf8) ||
      utf8.empty())
    return false;
  const bool drive =
      utf8.size() >= 2 && utf8[1] == ':' && ((utf8[0] >= 'A' && utf8[0] <= 'Z') || (utf8[0] >= 'a' && utf8[0] <= 'z'));
  if (drive || utf8.front() == '/' || utf8.front() == '\\') return false;
  // The name on its own first, so that ".." never climbs out of this save
  // folder into another beneath the same base.
  std::vector<std::string_view> kept;
  for (std::string_view part : PathParts(utf8, true)) {
    if (part != "..") {
      kept.push_back(part);
    } else if (kept.empty()) {
      return false;
    } else {
      kept.pop_back();
    }
  }
  if (kept.empty()) return false;
  std::string joined = place.below;
  for (std::string_view part : kept) {
    if (!joined.empty()) joined += '/';
    joined.append(part);
  }
  std::string sjis;
  return pf::LinuxPathToGame(joined, sjis) && pf::ResolveConfinedBelow(place.base, sjis, below, walk_error);
}

std::string SaveFolderPathForPlayer(const char* save_folder, const char* file_name) {
  SaveFolderPlace place;
  std::string below;
  if (!FindSaveFolderPlace(save_folder, place)) return std::string();
  if (file_name) {
    if (!FindInSaveFolder(place, file_name, below)) return std::string();
  } else {
    below = place.below;
  }
  if (below.empty()) return place.base;
  return place.base.back() == '/' ? place.base + below : place.base + "/" + below;
}

pf::Descriptor MakeSaveFolder(const SaveFolderPlace& place, int* error) {
  if (error) *error = 0;
  // The base is qvr's root or the player's own folder, never a name of a
  // game's: it alone is made by its path.
  if (!place.base.empty() && pf::GetPathKind(place.base) == pf::PathKind::kMissing) MakeFolderWithParents(place.base);
  return pf::MakeFolderBeneath(place.base, place.below, error);
}

}  // namespace qn
