// The order of decisions that gives a game its save folder: the root, the
// name, its length, the making beneath the root.
#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "core/save_folder.h"
#include "core/util_folders.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"
#include "platform/os/game_name_parts.h"

namespace qn {
namespace {

// Why the root cannot hold saves, judged by the nearest part of its path
// that exists (a folder made later is made inside it); kNone when it can.
// `at` is the path that decided.
SaveRootFault RootFault(const std::string& root, std::string& at) {
  at.clear();
  if (root.empty() || root.front() != '/') return SaveRootFault::kNoDataFolder;
  std::string probe = root;
  while (pf::GetPathKind(probe) == pf::PathKind::kMissing && probe != "/") {
    const size_t slash = probe.find_last_of('/');
    probe.resize(slash == 0 ? 1 : slash);  // "/a" leaves "/"
  }
  at = probe;
  if (pf::GetPathKind(probe) != pf::PathKind::kFolder) return SaveRootFault::kNotAFolder;
  if (!pf::FolderModeAllowsWrite(probe)) return SaveRootFault::kNotWritable;
  at = root;
  if (!MakeFolderWithParents(root)) {
    // Something stood in the way after all (a link to nothing is no folder
    // and cannot be made into one).
    return SaveRootFault::kNotMade;
  }
  return SaveRootFault::kNone;
}

// The root's name and `below` joined as the settings' field holds them.
std::string JoinedName(const std::string& root, const std::string& below) {
  std::string joined = pf::JoinGameName(root, below);
  return joined.size() < kMaxPathBytes ? joined : std::string();
}

}  // namespace

SaveFolderChoice ChooseSaveFolder(const SaveFolderBase& root, const SaveFolderRequest& request) {
  SaveFolderChoice choice;
  // 1. No root: nothing is saved this run.
  choice.root_fault = RootFault(root.path, choice.root_fault_at);
  if (choice.root_fault != SaveRootFault::kNone) return choice;

  // 2. The name. Every refusal falls back to the game's own folder.
  const std::string own = OwnSaveFolderBelowRoot(root.engine_name, request.brand, request.title);
  switch (request.named) {
    case SaveFolderNamed::kNothing:
      choice.kind = SaveFolderKind::kShared;
      choice.below = kDefaultSaveFolderBelowRoot;
      break;
    case SaveFolderNamed::kNotText: choice.refusal = SaveFolderRefusal::kNotText; break;
    case SaveFolderNamed::kTooLong: choice.refusal = SaveFolderRefusal::kTooLong; break;
    case SaveFolderNamed::kText:
      choice.refusal = SaveFolderBelowRoot(request.text, root.engine_name, own, choice.below);
      if (choice.refusal == SaveFolderRefusal::kNone) {
        // A relative name was taken below the game's own folder.
        const std::optional<pf::GameName> read = pf::SplitGameName(request.text);
        const bool relative = read && read->start() == pf::GameNameStart::kRelative;
        choice.kind = relative ? SaveFolderKind::kOwn : SaveFolderKind::kBeneathRoot;
        if (relative) choice.relative = choice.below.substr(std::min(choice.below.size(), own.size() + 1));
      }
      break;
  }
  // 3. Its length below the root: room for the name and a save's name.
  if (choice.refusal == SaveFolderRefusal::kNone && !FitsBelowRoot(root.engine_name, choice.below))
    choice.refusal = SaveFolderRefusal::kTooLong;
  if (choice.refusal != SaveFolderRefusal::kNone) {
    choice.kind = SaveFolderKind::kRefused;
    choice.below = own;
    choice.relative.clear();
  }

  // 4. Made beneath the root: a link on the way out of it refuses the name.
  for (;;) {
    choice.engine_name = JoinedName(root.engine_name, choice.below);
    std::string below;
    if (choice.engine_name.empty() || !SaveFolderNameBelow(root.engine_name, choice.engine_name, below)) {
      choice.engine_name.clear();
      choice.kind = SaveFolderKind::kNone;
      return choice;
    }
    choice.place = SaveFolderPlace{root.path, below};
    pf::EntryLook look;
    std::string found;
    // Whether it stands there already, looked at beneath the root as it is
    // then made: a start that makes it is the first of this folder's.
    const bool there = below.empty() || (pf::ResolveConfinedBelow(root.path, choice.below, found) &&
                                         pf::LookBeneath(root.path, found, look) && look.kind == pf::PathKind::kFolder);
    choice.folder = MakeSaveFolder(choice.place, &choice.error);
    choice.made = choice.folder.IsOpen() && !there;
    const bool link_out = choice.error == EXDEV || choice.error == ELOOP;
    if (choice.folder.IsOpen() || choice.kind == SaveFolderKind::kRefused || !link_out) break;
    choice.refusal = SaveFolderRefusal::kLinkOut;
    choice.kind = SaveFolderKind::kRefused;
    choice.below = own;
    choice.relative.clear();
  }
  if (!choice.folder.IsOpen()) choice.kind = SaveFolderKind::kNone;
  return choice;
}

}  // namespace qn
