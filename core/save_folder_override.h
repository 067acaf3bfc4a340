// The save folder of debug mode: a folder chosen in dialog 139 is kept in the
// current user's registry, key "Software\qvrdebug\<APP/title>", value "save",
// and takes the place of FOLDER/save from the next start on. It is the
// player's own choice and may be any folder the player names in full: it
// becomes the base of the save folder (core/save_folder_place.h) itself.
// Only the player sets it: a game's scripts may not write qvr's own keys
// (core/engine_registry_keys.h).
#pragma once

#include <string>

#include "platform/ui/dialog.h"

struct qnApplication;

namespace qn {

// 1 when the key could be read. A value that is empty, too long for the
// settings' folder field (260 bytes with its NUL) or no full folder name (a
// relative one would lie in the game folder, which is the game's) leaves
// FOLDER/save as it is.
int ReadSaveFolderOverride();
// 1 when the value was written (the registry file is replaced whole).
int WriteSaveFolderOverride(const char* text);

// Whether saves can be written in the folder (a Linux path): an existing
// folder whose mode bits let this user write, or a folder still to be made
// below the nearest existing folder that does.
bool IsWritableFolder(const std::string& path);

// Dialog 139 over the owner: 1 (OK) when a folder was stored, 2 (Cancel).
pf::INT_PTR RunSaveFolderDialog(qnApplication* app, pf::HWND owner);
pf::INT_PTR SaveFolderDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

}  // namespace qn
