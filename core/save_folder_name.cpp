// What a game's FOLDER/save may name: a folder below qvr's root of save
// folders, whatever the game spells.
#include <optional>
#include <string>
#include <string_view>

#include "core/save_folder.h"
#include "platform/os/fs_path.h"
#include "platform/os/game_name.h"

namespace qn {

// Each text is a clause whose "it" is the refused name; kNone, or a value outside the enumeration,
// gives an empty text.
const char* SaveFolderRefusalText(SaveFolderRefusal refusal) {
  switch (refusal) {
    case SaveFolderRefusal::kNone: return "";
    case SaveFolderRefusal::kNotText: return "it holds a letter outside Shift-JIS";
    case SaveFolderRefusal::kNotAName: return "it is no folder name";
    case SaveFolderRefusal::kAbsolute: return "it is an absolute name outside the root of save folders";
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

// Tells through the result whether the name is accepted and builds the folder in `below`, which
// stays empty on every refusal. With own "games\A\B", the relative name "x/y" gives
// "games\A\B\x\y", while a name two folders beneath the root gives just those two, without `own`.
SaveFolderRefusal SaveFolderBelowRoot(std::string_view name, std::string_view root, std::string_view own,
                                      std::string& below) {
  below.clear();
  const std::optional<pf::GameName> read = pf::SplitGameName(name);
  if (!read) return SaveFolderRefusal::kNotAName;
  // Tested before the kind of start, so ".." is refused in relative and rooted names alike.
  if (read->climbs()) return SaveFolderRefusal::kClimbs;
  // A relative name lies in this game's own folder; any other only where it
  // names a folder beneath the root's own name.
  std::string joined;
  if (read->start() == pf::GameNameStart::kRelative) {
    joined = read->JoinedParts();
  } else if (!SaveFolderNameBelow(root, name, joined)) {
    return SaveFolderRefusal::kAbsolute;
  } else if (joined.empty()) {
    // SaveFolderNameBelow also accepts the root's own name and then leaves no parts; taking that
    // would make the root itself the save folder.
    return SaveFolderRefusal::kRootItself;
  }
  std::string sjis;
  if (!pf::LinuxPathToGame(joined, sjis)) return SaveFolderRefusal::kNotAName;
  // A Shift-JIS trail byte is 0x40 or above and '/' is 0x2F, so this bytewise exchange cannot
  // split a two-byte letter.
  for (char& c : sjis) {
    if (c == '/') c = '\\';
  }
  if (read->start() != pf::GameNameStart::kRelative) {
    below = std::move(sjis);
  } else {
    below.assign(own);
    // A relative name without parts stands for `own` itself, so no trailing backslash is added.
    if (!sjis.empty()) below += "\\" + sjis;
  }
  return SaveFolderRefusal::kNone;
}

}  // namespace qn
