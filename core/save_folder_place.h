// Where the save folder lies, and the one way the engine reaches it.
//
// A game's save folder is named partly by the game (FOLDER/save in its
// startup.xml), so the engine never follows its name by path. The name is
// split where trust ends: the base, a folder of qvr's own (the root every
// game's save folder lies beneath) or of the player's (a folder chosen in the
// save-folder dialog), opened by its path; and the game's part below it,
// walked beneath the base by the rule of platform/os/fs_beneath.h, so that a
// link on its way that leads out of the base leads nowhere. Whatever the
// engine makes, cleans, reads or writes in the save folder goes this way.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/descriptor.h"

namespace qn {

// A save folder: the base's Linux path and the folder below it ('/' between
// components, as the name spells them; empty when the base itself is the
// save folder).
struct SaveFolderPlace {
  std::string base;
  std::string below;
};

// The base of this run's save folders, an engine text (Shift-JIS): the
// settings object sets qvr's root at start, and a folder the player chose in
// the save-folder dialog takes its place. Until one is set, every save folder
// is refused. Any thread may ask; the base is set before the game runs.
void SetSaveFolderBase(std::string_view engine_text);
std::string SaveFolderBase();

// The place of a save folder named as the engine keeps it (Shift-JIS, '\' or
// '/'): false when the name does not lie beneath the base, compared component
// by component, or climbs with "..".
bool FindSaveFolderPlace(const char* save_folder, SaveFolderPlace& out);

// A name a game gives inside its save folder (Shift-JIS, '\' or '/'),
// confined to the save folder itself (no absolute name, no drive, no ".."
// that climbs out of it; a name of the base's other save folders is not the
// game's) and found beneath the base by ResolveConfinedBelow's rule:
// `below` is the file's path below the base as it stands on disk, and
// `walk_error` what the walk on disk met (EXDEV: a link leads out).
bool FindInSaveFolder(const SaveFolderPlace& place, std::string_view game_name, std::string& below,
                      int* walk_error = nullptr);

// Makes the save folder with every missing folder on its way beneath the
// base (the base itself, qvr's or the player's, by its path when missing)
// and opens it. Not open when a link on the way leads out of the base
// (`error` EXDEV) or a folder cannot be made.
pf::Descriptor MakeSaveFolder(const SaveFolderPlace& place, int* error = nullptr);

}  // namespace qn
