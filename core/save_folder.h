// The save folder: where qvr keeps a game's player's settings (setup.xml),
// the game's saves, the task tree's state file and info.txt.
//
// Its root. Every game's save folder lies below qvr's own root of save
// folders, $XDG_DATA_HOME/qvr/saves (~/.local/share when XDG_DATA_HOME is
// unset): a Linux path of its own, whatever letters it holds and however long
// it is, found and made by its exact path. It is the player's own folder, so
// a link standing there or on its way is followed as the system follows it; a
// name that differs only in letter case (QVR) is never taken for it. Without
// a home folder, or where the root cannot be made or written (by its mode
// bits), this run keeps no saves, and the player is told in a box.
//
// Its engine name. The engine names the save folder in its own text
// (Shift-JIS, 260 bytes): the settings' folder_save, the task root's and each
// script task's copy, the UI scripts' save panels, and the full names a
// script builds from it. That text is the base's engine name, '\' and the
// game's part below the base. The base is qvr's root, or the player's own
// folder (below). Its engine name is the Shift-JIS form of its path where
// there is one that leaves room below it for the default save folder and a
// save's name; else the stand-in kSaveRootStandIn, which is rooted, so that a
// script's rooted name inside the save folder is taken as one, and names no
// folder. The engine never follows that text as a path: every use maps it
// onto the base's Linux path through FindSaveFolderPlace.
//
// What a game may name. startup.xml's FOLDER/save names the game's folder
// below the root (SaveFolderBelowRoot): a name through the folder tokens,
// which stand for the root, lies where it says, so two games that name the
// same such folder share it as they mean to; a relative name, "." and an
// empty one lie in this game's own folder (OwnSaveFolderBelowRoot), named by
// its APP/brand and APP/title, so no two games meet there and moving or
// copying the game folder keeps it. A game that names nothing saves in the
// folder every such game shares (kDefaultSaveFolderBelowRoot). Anything else
// is refused, said on the console and (at the start that makes its folder)
// in a box, and the game saves in its own folder. ChooseSaveFolder holds the
// order of these decisions.
//
// The player's own. In debug mode the player may choose a folder of their
// own (dialog 139, core/save_folder_dialog.h): kept in the registry, it is the
// base itself from the next start on, taken by its exact path and named by
// the text the player gave. Only the player sets it: a game's scripts may not
// write qvr's own keys (core/engine_registry_keys.h).
//
// The one way to reach it. Since the game names part of it, the engine never
// opens the save folder by its path: the base is reached by its path, and the
// game's part is walked beneath it by the rule of platform/os/fs_beneath.h,
// so a link on its way that leads out of the base leads nowhere. Whatever
// the engine makes, cleans, reads or writes in the save folder goes this way
// (FindSaveFolderPlace, FindInSaveFolder, MakeSaveFolder).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/descriptor.h"

namespace qn {

// The save folder of a game that names none, below the root: "ぬえかさとら\qvr".
inline constexpr char kDefaultSaveFolderBelowRoot[] = "\x82\xCA\x82\xA6\x82\xA9\x82\xB3\x82\xC6\x82\xE7\\qvr";
// The engine name of a base whose path has no Shift-JIS form, or one too long.
inline constexpr char kSaveRootStandIn[] = "\\qvr-saves";
// The bytes of the 260-byte field that a base's engine name leaves free: '\',
// the default save folder, '\', a save's name ("save0000.dat") and the NUL.
inline constexpr size_t kRoomBelowSaveFolderBase = 1 + (sizeof(kDefaultSaveFolderBelowRoot) - 1) + 1 + 12 + 1;

// ---- The base

struct SaveFolderBase {
  std::string path;          // the Linux path, taken as it stands; empty: none
  std::string engine_name;   // Shift-JIS
  bool players_own = false;  // the folder the player chose, not qvr's root
};

// qvr's root of save folders, data_folder/qvr/saves (the data folder a Linux
// path; without one, no root). Its engine name, where the data folder has a
// Shift-JIS form, is that form followed by "\qvr\saves".
SaveFolderBase SaveRootIn(const std::string& data_folder);
// A folder of qvr's own as the base (a test's or a benchmark's folder
// standing for the root), named by the Shift-JIS form of its path.
SaveFolderBase QvrSaveFolderBase(const std::string& linux_path);

// The base of this run's save folders: the settings object sets qvr's root at
// start, and a folder the player chose takes its place. Until one is set,
// every save folder is refused. Any thread may ask; the base is set before
// the game runs.
void SetSaveFolderBase(const SaveFolderBase& base);
SaveFolderBase CurrentSaveFolderBase();

// Whether saves can be written in the folder (a Linux path), by mode bits, as
// read-only rules are taken for every user: an existing folder whose bits let
// this user write, or a folder still to be made below the nearest existing
// folder that does.
bool IsWritableFolder(const std::string& path);

// Makes the folder and every missing folder on its way by its exact path (a
// link on the way is followed). False when something else stands in the way
// or a folder cannot be made.
bool MakeFolderWithParents(const std::string& path);

// ---- What a game may name

enum class SaveFolderRefusal {
  kNone,
  kNotText,     // it has a letter Shift-JIS lacks
  kNotAName,    // no folder name at all
  kAbsolute,    // an absolute name not beneath the root (a drive among them)
  kClimbs,      // ".." anywhere
  kRootItself,  // the root of every game's save folders itself
  kTooLong,     // no room for it below the root's engine name
  kLinkOut,     // a link on its way leads out of the root
};
// Why, in words for the console (English) and for a box (Japanese, UTF-8).
const char* SaveFolderRefusalText(SaveFolderRefusal refusal);
const char* SaveFolderRefusalTextForPlayer(SaveFolderRefusal refusal);

// The folder below the root that `name` names (engine texts, Shift-JIS, '\'
// or '/' between components, the folder tokens already expanded to `root`,
// the root's engine name): a relative name below `own` (this game's own
// folder below the root; "." and an empty name are `own` itself), a name
// beneath the root without the root. `below` has '\' between its components
// and no empty or "." one. kNone when taken; else why not.
SaveFolderRefusal SaveFolderBelowRoot(std::string_view name, std::string_view root, std::string_view own,
                                      std::string& below);

// This game's own folder below the root: "games\<brand>\<title>", each of
// APP/brand and APP/title (engine texts) one folder name, as the one reading
// of a name reads it where it is one part of a sane length; any other (empty,
// dots alone, separators, a start, a climb, no text, too long) is made one
// part of what it reads to, followed by '~' and eight hexadecimal digits of
// its bytes, so that no two texts share a folder. Where that leaves no room
// below `root` (the root's engine name) for a save's name, "games\~" and
// eight digits of the two texts. Never the folder of a game that names none,
// whatever the letter case.
std::string OwnSaveFolderBelowRoot(std::string_view root, std::string_view brand, std::string_view title);

// Whether a folder `below` the root (engine texts) leaves room in the
// settings' 260-byte folder field for the root's name, the folder and a
// save's name ("\save0000.dat").
bool FitsBelowRoot(std::string_view root, std::string_view below);

// ---- The player's own

// The player's folder named by `engine_text`: its Linux path exactly as the
// text spells it. None for a text that is no full folder name (a relative one
// would lie in the game folder, which is the game's) or one through the
// stand-in, which names no folder.
std::optional<SaveFolderBase> PlayersSaveFolderBase(std::string_view engine_text);

// 1 when the key "Software\qvrdebug\<APP/title>" could be read. Its value
// "save", when it is a folder of the player's that the settings' folder
// field holds whole, becomes this run's save folder and its base.
int ReadSaveFolderOverride();
// 1 when the value was written (the registry file is replaced whole).
int WriteSaveFolderOverride(const char* text);

// ---- The one way to reach it

// A save folder: the base's Linux path and the folder below it ('/' between
// components, as the name spells them; empty when the base itself is the
// save folder).
struct SaveFolderPlace {
  std::string base;
  std::string below;
};

// The parts of a save folder's engine name below a base's engine name, both
// read by the one reading of a game's name (platform/os/game_name.h) and
// compared part by part: '/' between them, empty for the base itself. False
// when the name does not lie at or beneath the base's name (another start or
// drive, other parts, a climb above its start) or either is no name.
bool SaveFolderNameBelow(std::string_view base_name, std::string_view name, std::string& below);

// The place of a save folder named as the engine keeps it (Shift-JIS, '\' or
// '/'): false when the name does not lie beneath the base's engine name
// (SaveFolderNameBelow).
bool FindSaveFolderPlace(const char* save_folder, SaveFolderPlace& out);

// A name a game gives inside its save folder (Shift-JIS, '\' or '/'),
// confined to the save folder itself (no absolute name, no drive, no ".."
// that climbs out of it; a name of the base's other save folders is not the
// game's) and found beneath the base by ResolveConfinedBelow's rule:
// `below` is the file's path below the base as it stands on disk, and
// `walk_error` what the walk on disk met (EXDEV: a link leads out).
bool FindInSaveFolder(const SaveFolderPlace& place, std::string_view game_name, std::string& below,
                      int* walk_error = nullptr);

// The Linux path of the save folder, or of a file in it, for the player's
// eyes and hands (the console, the desktop's opener): empty when the name has
// no place or the file is not the save folder's.
std::string SaveFolderPathForPlayer(const char* save_folder, const char* file_name = nullptr);

// Makes the save folder with every missing folder on its way beneath the
// base (the base itself, qvr's or the player's, by its exact path when
// missing) and opens it. Not open when a link on the way leads out of the
// base (`error` EXDEV) or a folder cannot be made.
pf::Descriptor MakeSaveFolder(const SaveFolderPlace& place, int* error = nullptr);

// ---- The order of decisions

// What startup.xml's FOLDER/save gave.
enum class SaveFolderNamed {
  kNothing,  // no FOLDER/save: the folder every game naming none shares
  kText,     // a name, its folder tokens expanded (SaveFolderRequest::text)
  kNotText,  // a letter Shift-JIS lacks
  kTooLong,  // too long once its tokens were expanded
};

struct SaveFolderRequest {
  SaveFolderNamed named = SaveFolderNamed::kNothing;
  std::string text;   // engine text, for kText
  std::string brand;  // APP/brand, engine text
  std::string title;  // APP/title, engine text
};

// Why there is no root to keep saves in.
enum class SaveRootFault {
  kNone,
  kNoDataFolder,  // no home or data folder
  kNotAFolder,    // something that is no folder stands at the root or on its way
  kNotWritable,   // the mode bits of the nearest folder forbid writing
  kNotMade,       // making it failed
};

// Which folder a game got.
enum class SaveFolderKind {
  kNone,         // none: no root, or its folder could not be made
  kShared,       // the folder every game naming none shares
  kBeneathRoot,  // a folder the game named through the folder tokens
  kOwn,          // its own folder, or a relative name below it
  kRefused,      // its own folder, in place of a refused name
};

struct SaveFolderChoice {
  SaveRootFault root_fault = SaveRootFault::kNone;
  std::string root_fault_at;  // the path that decided root_fault (Linux)
  SaveFolderRefusal refusal = SaveFolderRefusal::kNone;
  SaveFolderKind kind = SaveFolderKind::kNone;
  std::string below;  // the folder below the root (engine text, '\'); empty when none
  // For kOwn: the relative name below the game's own folder (engine text,
  // '\'; empty for "." and an empty name).
  std::string relative;
  std::string engine_name;  // the root's name, '\' and below: the settings' folder_save
  SaveFolderPlace place;    // its place beneath the root
  pf::Descriptor folder;    // the folder, made and open; not open when it could not be
  int error = 0;            // what making it met
  bool made = false;        // this start made it
};

// The one order of decisions for a game's save folder below `root` (qvr's
// root, by its path and engine name): no root first (no data folder, a
// non-folder in its way, mode bits, a failed making), in which case nothing
// more; then the name (nothing, a refusal, own folder or beneath the root);
// then the length below the root; then the making beneath the root, where a
// link on the way that leads out of the root refuses the name. Every refusal
// falls back to this game's own folder, never to the shared one. The root is
// made by its path; the save folder beneath it. Sets nothing: the caller
// makes `root` the base (SetSaveFolderBase) when the choice has a place.
SaveFolderChoice ChooseSaveFolder(const SaveFolderBase& root, const SaveFolderRequest& request);

}  // namespace qn
