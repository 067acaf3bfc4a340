// Dialog 139 of debug mode: the player chooses a folder of their own as the
// save folder (core/save_folder.h, "The player's own"), taken from the next
// start on.
#pragma once

#include "platform/ui/dialog.h"

struct qnApplication;

namespace qn {

// Dialog 139 over the owner: 1 (OK) when a folder was stored, 2 (Cancel).
pf::INT_PTR RunSaveFolderDialog(qnApplication* app, pf::HWND owner);
pf::INT_PTR SaveFolderDialogProc(pf::HWND dialog, pf::WindowMessage message, pf::WPARAM wParam, pf::LPARAM lParam);

}  // namespace qn
