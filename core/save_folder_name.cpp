// What a game's FOLDER/save may name: a folder below qvr's root of save
// folders, whatever the game spells.
#include <cstddef>
#include <vector>

#include "core/save_folder.h"
#include "platform/os/fs_path.h"

namespace qn {

const char* SaveFolderRefusalText(SaveFolderRefusal refusal) {
  switch (refusal) {
    case SaveFolderRefusal::kNone: return "";
    case SaveFolderRefusal::kNotText: return "it holds a letter outside Shift-JIS";
    case SaveFolderRefusal::kNotAName: return "it is no folder name";
    case SaveFolderRefusal::kAbsolute: return "it is an absolute name";
    case SaveFolderRefusal::kClimbs: return "it climbs with \"..\"";
    case SaveFolderRefusal::kRootItself: return "it names the root of every game's save folders itself";
    case SaveFolderRefusal::kTooLong: return "it is too long below the root of save folders";
    case SaveFolderRefusal::kLinkOut: return "a link on its way leads out of the root of save folders";
  }
  return "";
}

const char* SaveFolderRefusalTextForPlayer(SaveFolderRefusal refusal) {
  switch (refusal) {
    case SaveFolderRefusal::kNone: return "";
    case SaveFolderRefusal::kNotText: return "Shift-JIS にない文字を含んでいます";
    case SaveFolderRefusal::kNotAName: return "フォルダ名として読めません";
    case SaveFolderRefusal::kAbsolute: return "セーブフォルダのルートの外を指す絶対パスです";
    case SaveFolderRefusal::kClimbs: return "「..」で上のフォルダを指しています";
    case SaveFolderRefusal::kRootItself: return "すべてのゲームのセーブフォルダのルートそのものです";
    case SaveFolderRefusal::kTooLong: return "長すぎます";
    case SaveFolderRefusal::kLinkOut: return "途中のリンクがセーブフォルダのルートの外を指しています";
  }
  return "";
}

SaveFolderRefusal SaveFolderBelowRoot(std::string_view name, std::string_view root, std::string& below) {
  below.clear();
  std::string name_linux, root_linux;
  if (!pf::GamePathToLinux(name, name_linux) || !pf::GamePathToLinux(root, root_linux) || root_linux.empty() ||
      root_linux.front() != '/')
    return SaveFolderRefusal::kNotAName;
  std::vector<std::string_view> parts = pf::LinuxPathComponents(name_linux);
  if (!name_linux.empty() && name_linux.front() == '/') {
    const std::vector<std::string_view> root_parts = pf::LinuxPathComponents(root_linux);
    bool beneath = parts.size() >= root_parts.size();
    for (size_t i = 0; beneath && i < root_parts.size(); ++i) beneath = parts[i] == root_parts[i];
    if (!beneath) return SaveFolderRefusal::kAbsolute;
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
  }
  std::string joined;
  for (std::string_view part : parts) {
    if (part == "..") return SaveFolderRefusal::kClimbs;
    if (!joined.empty()) joined += '/';
    joined.append(part);
  }
  if (joined.empty()) return SaveFolderRefusal::kRootItself;
  std::string sjis;
  if (!pf::LinuxPathToGame(joined, sjis)) return SaveFolderRefusal::kNotAName;
  for (char& c : sjis) {
    if (c == '/') c = '\\';
  }
  below = std::move(sjis);
  return SaveFolderRefusal::kNone;
}

}  // namespace qn
