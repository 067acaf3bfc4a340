#include "script/script_file_access.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "core/save_folder.h"
#include "platform/os/console_note.h"
#include "platform/os/fs_file_beneath.h"
#include "platform/os/fs_folder_beneath.h"
#include "platform/os/fs_info.h"
#include "platform/os/fs_path.h"
#include "platform/os/fs_whole_file.h"
#include "platform/os/game_name.h"
#include "platform/os/text_codec.h"

namespace qn {
namespace {

// A rooted name (or one with a drive) is taken when it names something
// inside the save folder, by the one comparison of two names: the rest is
// confined below that folder, and found beneath the save folder's base
// (core/save_folder.h).
bool ConfineUnderSaveFolder(const char* save_folder, const pf::GameName& name, ScriptFilePlace& out, int* walk_error) {
  if (!save_folder || !*save_folder) return false;
  const std::optional<pf::GameName> folder_name = pf::SplitGameName(save_folder);
  std::vector<std::string> parts;
  if (!folder_name || folder_name->start() == pf::GameNameStart::kRelative ||
      !pf::LiesAtOrBelow(*folder_name, name, &parts) || parts.empty())
    return false;
  std::string rest;
  for (const std::string& part : parts) {
    if (!rest.empty()) rest += '/';
    rest += part;
  }
  std::string rest_sjis;
  qn::SaveFolderPlace place;
  if (!pf::LinuxPathToGame(rest, rest_sjis) || !FindSaveFolderPlace(save_folder, place) ||
      !FindInSaveFolder(place, rest_sjis, out.below, walk_error))
    return false;
  out.base = place.base;
  return true;
}

// The console line for a refused name: a loop of links is told as one, since
// the name itself may well lie inside its folder.
void ReportRefusedScriptFile(const char* name, int walk_error) {
  const char* why = walk_error == ELOOP ? "its way meets a loop of links, or more links than the 40 the system follows"
                                        : "it is outside the game folder and the save folder";
  pf::ConsoleNote("script file \"%s\" refused: %s", pf::SjisToUtf8Lossy(name).c_str(), why);
}

}  // namespace

std::string ScriptFilePlace::Path() const {
  if (below.empty()) return {};
  std::string path = base;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(below);
  return path;
}

bool ConfineScriptFile(const char* save_folder, const char* name, ScriptFilePlace& out) {
  out = ScriptFilePlace{};
  if (!name || !*name) return false;
  bool ok = false;
  int walk_error = 0;
  if (const std::optional<pf::GameName> split = pf::SplitGameName(name)) {
    if (split->start() != pf::GameNameStart::kRelative) {
      out.folder = ScriptFileFolder::kSave;
      ok = ConfineUnderSaveFolder(save_folder, *split, out, &walk_error);
    } else {
      out.folder = ScriptFileFolder::kGame;
      out.base.assign(1, '.');  // the game folder: the current folder
      ok = pf::ResolveConfinedBelow(out.base, *split, out.below, &walk_error);
    }
  }
  if (!ok) {
    const ScriptFileFolder folder = out.folder;
    out = ScriptFilePlace{};
    out.folder = folder;
    ReportRefusedScriptFile(name, walk_error);
  }
  return ok;
}

bool ConfineScriptFileName(const char* save_folder, const char* name, std::string& out, ScriptFileFolder* folder) {
  ScriptFilePlace place;
  const bool ok = ConfineScriptFile(save_folder, name, place);
  if (folder) *folder = place.folder;
  out = place.Path();
  return ok;
}

ReplaceOnCloseFile::~ReplaceOnCloseFile() { Close(); }

bool ReplaceOnCloseFile::Prepare(const ScriptFilePlace& place, const char* name) {
  if (open_ || place.below.empty()) return false;
  const pf::FolderAndName parts = pf::SplitLastComponent(place.below);
  pf::Descriptor folder = pf::OpenFolderBeneath(place.base, parts.folder);
  if (!folder.IsOpen()) return false;
  std::string file_name = pf::MatchEntryName(folder, parts.name);
  // Looked at beneath the place's folder: a link in the file's place is
  // followed only where it leads inside, so no read-only bit outside decides.
  std::string matched(parts.folder);
  if (!matched.empty()) matched += '/';
  matched += file_name;
  pf::EntryLook look;
  if (pf::LookBeneath(place.base, matched, look) &&
      (look.attributes & (pf::kFileAttrFolder | pf::kFileAttrReadOnly)) != 0)
    return false;
  folder_ = std::move(folder);
  file_name_ = std::move(file_name);
  name_ = name ? name : "";
  bytes_.clear();
  open_ = true;
  return true;
}

int32_t ReplaceOnCloseFile::Write(const void* buffer, uint32_t count) {
  if (!open_ || (count > 0 && !buffer)) return -1;
  if (count > kMaxBytes - bytes_.size()) return -1;
  bytes_.append(static_cast<const char*>(buffer), count);
  return static_cast<int32_t>(count);
}

int32_t ReplaceOnCloseFile::Tell() { return open_ ? static_cast<int32_t>(bytes_.size()) : -1; }

const char* ReplaceOnCloseFile::GetName(char* buffer, size_t capacity) {
  if (!open_) return nullptr;
  CopyNameOut(name_, buffer, capacity);
  return name_.c_str();
}

int32_t ReplaceOnCloseFile::Close() {
  if (!open_) return 0;
  open_ = false;
  const bool ok = pf::WriteWholeFileInFolder(folder_, file_name_, bytes_) == pf::WholeFileResult::kOk;
  folder_ = pf::Descriptor();
  if (!ok) pf::ConsoleNote("script file \"%s\" could not be written", pf::SjisToUtf8Lossy(name_).c_str());
  bytes_.clear();
  bytes_.shrink_to_fit();
  return ok ? 1 : 0;
}

}  // namespace qn
