// The one way to the save folder: its engine name mapped onto the base's
// Linux path, and the game's part walked beneath the base.
#include <mutex>
#include <optional>
#include <vector>

#include "core/save_folder.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_make_folder_beneath.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"

namespace qn {
namespace {

std::mutex g_base_mutex;
SaveFolderBase g_base;  // guarded by g_base_mutex

}  // namespace

void SetSaveFolderBase(const SaveFolderBase& base) {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  g_base = base;
}

SaveFolderBase CurrentSaveFolderBase() {
  std::lock_guard<std::mutex> lock(g_base_mutex);
  return g_base;
}

bool SaveFolderNameBelow(std::string_view base_name, std::string_view name, std::string& below) {
  below.clear();
  const std::optional<pf::GameName> base = pf::SplitGameName(base_name);
  const std::optional<pf::GameName> folder = pf::SplitGameName(name);
  std::vector<std::string> rest;
  if (!base || !folder || base->start() == pf::GameNameStart::kRelative || !pf::LiesAtOrBelow(*base, *folder, &rest))
    return false;
  for (const std::string& part : rest) {
    if (!below.empty()) below += '/';
    below += part;
  }
  return true;
}

bool FindSaveFolderPlace(const char* save_folder, SaveFolderPlace& out) {
  out = SaveFolderPlace{};
  const SaveFolderBase base = CurrentSaveFolderBase();
  // The names are compared as the engine spells them; the base's name is
  // never followed, only its path.
  std::string below;
  if (!save_folder || base.path.empty() || !SaveFolderNameBelow(base.engine_name, save_folder, below)) return false;
  out.base = base.path;
  out.below = std::move(below);
  return true;
}

bool FindInSaveFolder(const SaveFolderPlace& place, std::string_view game_name, std::string& below, int* walk_error) {
  below.clear();
  if (walk_error) *walk_error = 0;
  // The name on its own first, so that ".." never climbs out of this save
  // folder into another beneath the same base.
  const std::optional<pf::GameName> name = pf::SplitGameName(game_name);
  if (place.base.empty() || !name) return false;
  return pf::ResolveConfinedInFolder(place.base, place.below, *name, below, walk_error);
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
