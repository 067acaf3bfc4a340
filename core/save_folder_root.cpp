// The root of the save folders and the base of a run's save folders: their
// Linux paths, their engine names, and their making by their exact paths.
#include <optional>
#include <string>

#include "core/save_folder.h"
#include "platform/os/by_path_files.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"

namespace qn {
namespace {

// An engine name with room below it in the settings' 260-byte folder field,
// and one that the one reading of a name takes for a folder from the root,
// else the stand-in: a longer one would leave a game no folder of its own,
// and a save folder's name is compared with its base's as the engine reads
// names.
std::string NameWithRoomOrStandIn(const std::optional<std::string>& sjis) {
  if (!sjis || sjis->empty() || sjis->size() + kRoomBelowSaveFolderBase > 260) return kSaveRootStandIn;
  const std::optional<pf::GameName> read = pf::SplitGameName(*sjis);
  if (!read || read->start() != pf::GameNameStart::kRooted || read->climbs()) return kSaveRootStandIn;
  return *sjis;
}

std::optional<std::string> SjisForm(const std::string& linux_path) {
  std::string sjis;
  if (!pf::LinuxPathToGame(linux_path, sjis)) return std::nullopt;
  return sjis;
}

}  // namespace

SaveFolderBase SaveRootIn(const std::string& data_folder) {
  if (data_folder.empty() || data_folder.front() != '/') return SaveFolderBase{};
  std::optional<std::string> name = SjisForm(data_folder);
  // The engine has always named the root so, and scripts and stored files may
  // hold the name.
  if (name) *name += "\\qvr\\saves";
  SaveFolderBase root;
  root.path = data_folder == "/" ? "/qvr/saves" : data_folder + "/qvr/saves";
  root.engine_name = NameWithRoomOrStandIn(name);
  return root;
}

SaveFolderBase QvrSaveFolderBase(const std::string& linux_path) {
  SaveFolderBase base;
  base.path = linux_path;
  base.engine_name = NameWithRoomOrStandIn(SjisForm(linux_path));
  return base;
}

bool IsWritableFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string probe = path;
  while (!probe.empty()) {
    // The nearest part of the path that exists decides: a folder made
    // later is made inside it.
    if (pf::GetPathKind(probe) != pf::PathKind::kMissing) return pf::FolderModeAllowsWrite(probe);
    const size_t slash = probe.find_last_of('/');
    if (slash == std::string::npos) {
      probe.assign(1, '.');  // not = ".": g++ 12 at -O3 warns of an overlap there (-Wrestrict)
    } else {
      probe.resize(slash == 0 ? 1 : slash);  // "/a" leaves "/", "a/b" leaves "a"
    }
  }
  return false;
}

bool MakeFolderWithParents(const std::string& path) {
  if (path.empty()) return false;
  // Each folder on the way, from the top: the root of the save folders and
  // a folder the player chose are the player's own, reached by their paths.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    if (!folder.empty() && folder.back() != '/' && pf::GetPathKind(folder) != pf::PathKind::kFolder) {
      if (!pf::by_path::MakeFolder(folder) && pf::GetPathKind(folder) != pf::PathKind::kFolder) return false;
    }
    if (end == std::string::npos) break;
  }
  return pf::GetPathKind(path) == pf::PathKind::kFolder;
}

}  // namespace qn
